/*
 * Shows a looping bar and polls for the end of a search. Showing the window starts the timer, each
 * timeout runs Tick, and the tick that finds the finished callback true stops the timer and
 * accepts the dialog; Cancel rejects it without telling the search.
 */
#include "ui/scan_dialog.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "ui/dialog_units.h"

namespace orbilux::ui {

namespace {

constexpr QSize kScanDialogDlu{186, 70};

}  // namespace

CScanGPSDlg::CScanGPSDlg(std::function<bool()> finished, QWidget* parent)
    : QDialog(parent), m_finished(std::move(finished)) {
    setObjectName(QStringLiteral("scanWindow"));
    setWindowTitle(QStringLiteral("Scan GPS"));
    setFixedSize(DluSize(kScanDialogDlu.width(), kScanDialogDlu.height()));

    m_status = new QLineEdit(QStringLiteral("Start to Scan GPS"), this);
    m_status->setObjectName(QStringLiteral("scanStatus"));
    m_status->setReadOnly(true);
    m_status->setGeometry(DluRect(7, 7, 172, 13));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(DluRect(7, 26, 172, 10));

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(DluRect(68, 46, 50, 15));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CScanGPSDlg::Tick);
}

void CScanGPSDlg::SetStatusText(const QString& text) {
    m_status->setText(text);
}

QString CScanGPSDlg::StatusText() const {
    return m_status->text();
}

int CScanGPSDlg::Position() const {
    return m_progress->value();
}

void CScanGPSDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event; a timer already running is not
    // restarted.
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

void CScanGPSDlg::Tick() {
    // The counter takes the 20 values 0, 5, ..., 95, so at 50 ms a tick one sweep lasts about a
    // second; 95 goes back to 0 and the bar never looks complete.
    m_counter = m_counter == kLastPosition ? 0 : m_counter + kStep;
    m_progress->setValue(m_counter);
    if (m_finished && m_finished()) {
        m_timer.stop();
        accept();
    }
}

}  // namespace orbilux::ui
