/*
 * Builds a fixed-size dialog and ties it to a running update through a shared signal object
 * instead of direct calls. The first show starts a timer and reports the window as opened; from
 * then on each tick reads the signals, hides the window on request and deletes it once it is both
 * hidden and finished with. Status text and percent come in separately through the two setters.
 */
#include "ui/progress_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "firmware/download_sequences.h"
#include "ui/dialog_units.h"

namespace orbilux::ui {

namespace {

constexpr QSize kProgressWindowDlu{200, 80};

QLineEdit* AddReadOnlyEdit(QWidget* parent, const char* name, const QString& text,
                           const QRect& place) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setGeometry(place);
    return edit;
}

void AddLabel(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
}

}  // namespace

CSIDowload::CSIDowload(std::shared_ptr<CommandWindowSignals> update, QWidget* parent)
    : QDialog(parent), m_signals(std::move(update)) {
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(QStringLiteral("Download"));
    setFixedSize(DluSize(kProgressWindowDlu.width(), kProgressWindowDlu.height()));
    // It keeps the main window's buttons from starting another port operation while it shows.
    setWindowModality(Qt::WindowModal);

    m_status =
        AddReadOnlyEdit(this, "progressStatus", QString::fromUtf8(kProgressWindowFirstStatus),
                        DluRect(7, 7, 186, 12));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(DluRect(7, 24, 186, 10));
    AddLabel(this, QStringLiteral("Progress:"), DluRect(7, 42, 40, 9));
    m_percent =
        AddReadOnlyEdit(this, "progressPercent", QStringLiteral("0"), DluRect(48, 40, 24, 12));
    AddLabel(this, QStringLiteral("%"), DluRect(75, 42, 8, 9));

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(DluRect(143, 58, 50, 15));
    // Cancel, Escape and the close box all end in reject(), which only hides the window.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &CSIDowload::Poll);
}

void CSIDowload::SetStatusText(const QString& text) {
    m_status->setText(text);
}

void CSIDowload::SetPercent(int percent) {
    // The bar gets a clamped value because QProgressBar ignores one outside its range; the box
    // shows the number as given. A percent of 120 fills the bar and reads "120".
    m_progress->setValue(std::clamp(percent, 0, 100));
    m_percent->setText(QString::number(percent));
}

void CSIDowload::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The running timer marks that the window has been shown before, so showing it again does not
    // report Opened() twice.
    if (!m_poll.isActive()) {
        m_poll.start();
        m_signals->Opened();
    }
}

void CSIDowload::Poll() {
    if (m_signals->CloseRequested() && isVisible()) {
        hide();
    }
    // The end of the update alone does not take the window down: while it is visible the polling
    // goes on. If the block above has just hidden it, this test already succeeds in the same tick.
    if (m_signals->Finished() && !isVisible()) {
        m_poll.stop();
        deleteLater();
    }
}

}  // namespace orbilux::ui
