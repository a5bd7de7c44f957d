#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <memory>

#include "link/command_window.h"
#include "ui/progress_display.h"

class QLineEdit;
class QWidget;

namespace orbilux::ui {

class QtUserInterface;

// The small wait window of long reads (the data log read, the ephemeris read): one read-only
// status line and Cancel. The command on the worker writes its texts to ProgressSink::WaitWindow
// (attach it with ShowWaitWindow) and asks it to close through the shared signals; it calls
// Opened() once it shows. Cancel (also Escape and the close box) calls RequestCancel() on the
// signals, emits CancelPressed and hides the window; the command decides what Cancel stops. The
// window deletes itself once it is hidden and the command has ended (Finish()), so the worker
// never writes into a window that is gone. Object names: "waitText", "cancel".
class CWaitReadLog : public QDialog, public IProgressDisplay {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "Wait for Log Read";
    static constexpr const char* kFirstText = "Wait several minutes for log read!";
    // How often the window looks at the command's signals.
    static constexpr int kPollMs = 100;

    explicit CWaitReadLog(std::shared_ptr<CommandWindowSignals> command, QWidget* parent = nullptr);

    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    void SetText(const QString& text);
    QString Text() const;
    const std::shared_ptr<CommandWindowSignals>& Signals() const { return m_signals; }

    // IProgressDisplay: the text goes to the status line; a wait window has no bar.
    void SetStatusText(const QString& text) override { SetText(text); }
    void SetPercent(int) override {}

signals:
    void CancelPressed();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Poll();

    std::shared_ptr<CommandWindowSignals> m_signals;
    QLineEdit* m_text = nullptr;
    QTimer m_poll;
};

// Creates the wait window over `parent` with `caption`, attaches it to ProgressSink::WaitWindow of
// `ui` and shows it; GUI thread only. A command that ended before its window could come up gets
// none (nullptr).
CWaitReadLog* ShowWaitWindow(QtUserInterface& ui, QWidget* parent,
                             std::shared_ptr<CommandWindowSignals> command, const QString& caption);

}  // namespace orbilux::ui
