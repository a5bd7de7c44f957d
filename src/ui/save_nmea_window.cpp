/*
 * Lays out the recording window and keeps its Stop and Continue buttons in step with the
 * recording. ShowRecording sets the running state, Stop and Continue swap the two buttons after
 * calling their handlers, and ShowEnded turns both off. The Close button, Escape and the window's
 * close box all meet in reject.
 */
#include "ui/save_nmea_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialog_units.h"

namespace orbilux::ui {

CSavenmea::CSavenmea(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Save nmea file"));
    setModal(false);
    // In dialog units. The fields end at 35 + 144 = 179 and the last button at 129 + 50 = 179,
    // which leaves the same margin of 7 as at the left.
    setFixedSize(DluSize(186, 74));

    auto* fileLabel = new QLabel(QStringLiteral("File:"), this);
    fileLabel->setGeometry(DluRect(7, 9, 26, 8));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("file"));
    m_file->setReadOnly(true);
    m_file->setGeometry(DluRect(35, 7, 144, 12));

    auto* sizeLabel = new QLabel(QStringLiteral("size:"), this);
    sizeLabel->setGeometry(DluRect(7, 27, 26, 8));
    m_size = new QLineEdit(this);
    m_size->setObjectName(QStringLiteral("size"));
    m_size->setReadOnly(true);
    m_size->setGeometry(DluRect(35, 25, 144, 12));

    m_continueButton = new QPushButton(QStringLiteral("Continue"), this);
    m_continueButton->setObjectName(QStringLiteral("continue"));
    m_continueButton->setGeometry(DluRect(7, 50, 50, 14));
    connect(m_continueButton, &QPushButton::clicked, this, &CSavenmea::Continue);

    m_stopButton = new QPushButton(QStringLiteral("Stop"), this);
    m_stopButton->setObjectName(QStringLiteral("stop"));
    m_stopButton->setGeometry(DluRect(68, 50, 50, 14));
    connect(m_stopButton, &QPushButton::clicked, this, &CSavenmea::Stop);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setGeometry(DluRect(129, 50, 50, 14));
    connect(close, &QPushButton::clicked, this, &CSavenmea::reject);

    ShowRecording({});
}

void CSavenmea::ShowRecording(const QString& fileTitle) {
    m_file->setText(fileTitle);
    m_size->setText(QStringLiteral("0 Bytes"));
    m_stopButton->setEnabled(true);
    m_continueButton->setEnabled(false);
}

void CSavenmea::SetSize(const QString& text) {
    m_size->setText(text);
}

void CSavenmea::ShowEnded() {
    m_stopButton->setEnabled(false);
    m_continueButton->setEnabled(false);
}

QString CSavenmea::FileText() const {
    return m_file->text();
}

QString CSavenmea::SizeText() const {
    return m_size->text();
}

// The handler runs before the buttons change, and they change whether or not one is set.
void CSavenmea::Stop() {
    if (m_pause) {
        m_pause();
    }
    m_continueButton->setEnabled(true);
    m_stopButton->setEnabled(false);
}

void CSavenmea::Continue() {
    if (m_continue) {
        m_continue();
    }
    m_continueButton->setEnabled(false);
    m_stopButton->setEnabled(true);
}

void CSavenmea::reject() {
    // The handler ends the recording and lets the window go.
    if (m_close) {
        m_close();
    }
    // Still runs on this object after the handler, so the handler must not delete the window
    // outright; deleteLater is fine.
    QDialog::reject();
}

void CSavenmea::closeEvent(QCloseEvent* event) {
    // Ignored so that Qt does not carry out its own close as well; reject calls the handler and
    // hides the window.
    event->ignore();
    reject();
}

}  // namespace orbilux::ui
