#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

#include "link/command_window.h"
#include "ui/progress_display.h"

class QLineEdit;
class QProgressBar;

namespace orbilux::ui {

// The small "Download" window of the software image download: status line, progress bar and
// percent box. It tells the update when it is up, closes itself when the update asks, and only
// hides on Cancel (the transfer goes on). It deletes itself once it is hidden and the update has
// ended, so the update never writes into a window that is gone. Controls carry object names
// ("progressStatus", "progressBar", "progressPercent", "cancel").
class CSIDowload : public QDialog, public IProgressDisplay {
    Q_OBJECT

public:
    // How often the window looks at the update's signals.
    static constexpr int kPollMs = 20;

    explicit CSIDowload(std::shared_ptr<CommandWindowSignals> update, QWidget* parent = nullptr);

    void SetStatusText(const QString& text) override;
    void SetPercent(int percent) override;
    const std::shared_ptr<CommandWindowSignals>& Signals() const { return m_signals; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Poll();

    std::shared_ptr<CommandWindowSignals> m_signals;
    QLineEdit* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_percent = nullptr;
    QTimer m_poll;
};

}  // namespace orbilux::ui
