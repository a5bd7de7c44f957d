/*
 * Builds a window-modal wait dialog and ties its life to a running command through a shared
 * signals object. Showing it starts a poll timer and reports Opened(). Each tick then hides the
 * window if the command asks for that, and deletes it once it is hidden and the command has
 * finished.
 */
#include "ui/wait_read_log.h"

#include <QLineEdit>
#include <QPushButton>

#include "ui/dialog_units.h"
#include "ui/qt_user_interface.h"

namespace orbilux::ui {

namespace {

constexpr QSize kWaitReadLogDlu{186, 58};

}  // namespace

CWaitReadLog::CWaitReadLog(std::shared_ptr<CommandWindowSignals> command, QWidget* parent)
    : QDialog(parent), m_signals(std::move(command)) {
    setObjectName(QStringLiteral("waitReadLog"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setFixedSize(DluSize(kWaitReadLogDlu.width(), kWaitReadLogDlu.height()));
    // Keeps the main window from starting another port command while the read runs.
    setWindowModality(Qt::WindowModal);

    m_text = new QLineEdit(QString::fromUtf8(kFirstText), this);
    m_text->setObjectName(QStringLiteral("waitText"));
    m_text->setReadOnly(true);
    m_text->setGeometry(DluRect(7, 10, 172, 14));

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setDefault(true);
    cancel->setGeometry(DluRect(68, 34, 50, 15));
    connect(cancel, &QPushButton::clicked, this, &CWaitReadLog::reject);

    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &CWaitReadLog::Poll);
}

void CWaitReadLog::SetText(const QString& text) {
    m_text->setText(text);
}

QString CWaitReadLog::Text() const {
    return m_text->text();
}

void CWaitReadLog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The running timer doubles as the "already opened" flag, so showing the window again does not
    // report Opened() twice.
    if (!m_poll.isActive()) {
        m_poll.start();
        m_signals->Opened();
    }
}

void CWaitReadLog::reject() {
    // If the command has already asked for the close there is nothing left to cancel, and the
    // window just hides.
    if (!m_signals->CloseRequested()) {
        m_signals->RequestCancel();
        emit CancelPressed();
    }
    QDialog::reject();
}

void CWaitReadLog::Poll() {
    if (m_signals->CloseRequested() && isVisible()) {
        hide();
    }
    // Polling goes on after Cancel has hidden the window, since the command may still be winding
    // down and writing here.
    if (m_signals->Finished() && !isVisible()) {
        m_poll.stop();
        deleteLater();
    }
}

CWaitReadLog* ShowWaitWindow(QtUserInterface& ui, QWidget* parent,
                             std::shared_ptr<CommandWindowSignals> command,
                             const QString& caption) {
    // This check has to come first, because the std::move below empties `command`.
    if (command->Finished()) {
        return nullptr;
    }
    auto* window = new CWaitReadLog(std::move(command), parent);
    window->SetCaption(caption);
    // Attached before it shows: the command writes to it from the moment it is up.
    ui.AttachProgress(ProgressSink::WaitWindow, window, window);
    window->show();
    return window;
}

}  // namespace orbilux::ui
