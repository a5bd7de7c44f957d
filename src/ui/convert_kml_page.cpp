/*
 * Turns a chosen NMEA text file into a KML document in the same folder while the window stays
 * usable. Browse puts an existing file's absolute path into the read-only edit, and Convert copies
 * that path and the icon setting on the GUI thread before it starts a worker. The worker picks a
 * message from the result and hands it back to the GUI thread, where Finished joins the thread and
 * enables the button before the message shows. A joinable m_worker marks a conversion in progress.
 */
#include "ui/convert_kml_page.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "tools/nmea_document.h"
#include "ui/dialog_units.h"
#include "ui/gui_thread.h"

namespace orbilux::ui {

CNMEATOKML::CNMEATOKML(IUserInterface& ui, const ISettingsStore& settings, QWidget* parent)
    : QWidget(parent), m_ui(ui), m_settings(settings) {
    setObjectName(QStringLiteral("convertKmlPage"));
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));

    auto* label = new QLabel(QStringLiteral("NMEA File Path"), this);
    label->setGeometry(DluRect(14, 20, 60, 10));

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("nmeaPath"));
    m_path->setReadOnly(true);
    m_path->setFrame(true);
    m_path->setGeometry(DluRect(14, 33, 230, 14));

    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("nmeaBrowse"));
    browse->setGeometry(DluRect(250, 33, 24, 14));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &CNMEATOKML::Browse);

    m_convert = new QPushButton(QStringLiteral("Convert"), this);
    m_convert->setObjectName(QStringLiteral("nmeaConvert"));
    m_convert->setGeometry(DluRect(14, 56, 60, 15));
    m_convert->setAutoDefault(false);
    connect(m_convert, &QPushButton::clicked, this, &CNMEATOKML::Convert);
}

CNMEATOKML::~CNMEATOKML() {
    // Raised before the join, so a conversion that sees the flag can end early instead of holding
    // up the destructor.
    m_cancel = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

QString CNMEATOKML::Path() const {
    return m_path->text();
}

void CNMEATOKML::Browse() {
    const QString path = m_chooseFile
                             ? m_chooseFile()
                             : QFileDialog::getOpenFileName(this, {}, QStringLiteral("nmea.txt"),
                                                            QStringLiteral("*.txt"));
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        // The absolute path gives Convert a real parent folder: /data/run1.txt leads to
        // /data/nmea.kml.
        m_path->setText(QFileInfo(path).absoluteFilePath());
    }
}

void CNMEATOKML::Convert() {
    // The thread stays joinable after its function returns, until Finished joins it. Assigning a
    // new thread to a joinable one would end the program.
    if (m_worker.joinable()) {
        return;
    }
    const std::string input = m_path->text().toStdString();
    // Beside the chosen file: a Linux file dialog leaves the working folder where it was.
    const std::string output =
        (std::filesystem::path(input).parent_path() / kNmeaDocumentName).string();
    const std::string icon = KmlIcon(m_settings);
    m_convert->setEnabled(false);
    m_cancel = false;
    m_worker = std::thread([this, input, output, icon] {
        const KmlConversionResult result = ConvertNmeaFile(input, output, icon, &m_cancel);
        std::string text;
        switch (result.status) {
            case KmlConversionStatus::Done:
                text = NmeaConversionSuccessText(kNmeaDocumentName);
                break;
            case KmlConversionStatus::InputUnreadable:
                text = kNmeaInputMissingText;
                break;
            case KmlConversionStatus::OutputFailed:
                text = result.message + ". Choose a file in a folder you may write to.";
                break;
            case KmlConversionStatus::Cancelled:
                break;
        }
        // A thread cannot join itself, so Finished has to run on the widget's thread. A cancelled
        // conversion leaves the text empty and shows no message.
        RunOnThreadOf(this, [this, text] {
            Finished();
            if (!text.empty()) {
                m_ui.ShowMessage(text);
            }
        });
    });
}

void CNMEATOKML::Finished() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_convert->setEnabled(true);
}

}  // namespace orbilux::ui
