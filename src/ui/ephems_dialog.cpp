/*
 * Asks which SV to fetch ephemeris data for and which file to write it to. ChooseFile remembers a
 * path and shows it, and Set creates the file and closes the dialog as accepted. The caller then
 * reads Selector and takes the open writer over. Because the file is created while the dialog is
 * still up, a bad path can be corrected on the spot.
 */
#include "ui/ephems_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ephemeris/ephemeris_transfer.h"
#include "ui/dialog_units.h"
#include "ui/qt_user_interface.h"

namespace orbilux::ui {

namespace {

// In dialog units, which makes 345 by 178 pixels.
constexpr QSize kDialogDlu{230, 110};

}  // namespace

CEphems::CEphems(QtUserInterface& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {
    setObjectName(QStringLiteral("ephemsDialog"));
    setWindowTitle(QStringLiteral("Get Ephemeris"));
    setFixedSize(DluSize(kDialogDlu.width(), kDialogDlu.height()));

    auto* text = new QLabel(QStringLiteral("      This is a request message which is issued from "
                                           "GPS receiver to the host  to retrieve Ephemeris data."),
                            this);
    text->setWordWrap(true);
    text->setGeometry(DluRect(7, 7, 216, 24));

    auto* fileLabel = new QLabel(QStringLiteral("File"), this);
    fileLabel->setGeometry(DluRect(7, 40, 30, 10));
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("ephemerisFile"));
    m_pathEdit->setReadOnly(true);
    m_pathEdit->setGeometry(DluRect(40, 38, 160, 13));
    auto* choose = new QPushButton(QStringLiteral("..."), this);
    choose->setObjectName(QStringLiteral("chooseFile"));
    choose->setAutoDefault(false);
    choose->setGeometry(DluRect(204, 38, 19, 13));
    connect(choose, &QPushButton::clicked, this, &CEphems::ChooseFile);

    auto* svLabel = new QLabel(QStringLiteral("SV#"), this);
    svLabel->setGeometry(DluRect(7, 60, 30, 10));
    m_svList = new QComboBox(this);
    m_svList->setObjectName(QStringLiteral("svList"));
    // This entry holds index 0, so the SVs added below sit at the index equal to their number.
    // Selector depends on that order.
    m_svList->addItem(QStringLiteral("All SVs"));
    for (int sv = 1; sv <= kEphemerisSvCount; ++sv) {
        m_svList->addItem(QStringLiteral("SV #%1").arg(sv));
    }
    m_svList->setCurrentIndex(0);
    m_svList->setGeometry(DluRect(40, 58, 80, 13));

    auto* set = new QPushButton(QStringLiteral("Set"), this);
    set->setObjectName(QStringLiteral("set"));
    // Enter presses Set. The other buttons have autoDefault off, so they do not take over as
    // default when they get the focus.
    set->setDefault(true);
    set->setGeometry(DluRect(112, 88, 50, 15));
    connect(set, &QPushButton::clicked, this, &CEphems::Set);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(DluRect(173, 88, 50, 15));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CEphems::Selector() const {
    return m_svList->currentIndex();
}

QString CEphems::ChooseFileWithDialog(const QString& initial) {
    QFileDialog dialog(this);
    // Save mode with AnyFile accepts a name that does not exist yet. The default suffix is added
    // to a name without one, so "night" becomes "night.log".
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilter(QStringLiteral("ALL Files (*.*)"));
    dialog.selectFile(initial);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

void CEphems::ChooseFile() {
    const QString initial = QString::fromUtf8(kDefaultEphemerisFile);
    const QString chosen = m_chooseFile ? m_chooseFile(initial) : ChooseFileWithDialog(initial);
    // A cancelled choice keeps the path the edit shows.
    if (chosen.isEmpty()) {
        return;
    }
    // Set works from m_path, so it changes together with the text in the edit.
    m_path = chosen;
    m_pathEdit->setText(chosen);
}

void CEphems::Set() {
    // Without a path the dialog stays open after the message, and so it does when the file cannot
    // be created.
    if (m_path.isEmpty()) {
        m_ui.ShowMessage(kNoEphemerisFileMessage);
        return;
    }
    auto file = std::make_unique<EphemerisFileWriter>();
    std::string why;
    // On failure, why completes the message and the local writer is destroyed on return, leaving
    // m_file as it was.
    if (!file->Begin(m_path.toStdString(), why)) {
        m_ui.ShowMessage("Cannot create " + why + ". Choose another file or folder.");
        return;
    }
    // Stored before accept, so the writer is in place by the time the caller sees the accepted
    // result.
    m_file = std::move(file);
    accept();
}

}  // namespace orbilux::ui
