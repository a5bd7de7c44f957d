#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "datalog/log_commands.h"
#include "datalog/log_filter_settings.h"

class QWidget;

namespace orbilux {
class CommandWindowSignals;
class LinkController;
}  // namespace orbilux

namespace orbilux::ui {

class CBinary;
class CSetFilterDlg;
class CWaitReadLog;
class QtUserInterface;

// The window's data logger commands on the Binary page: "DataLog - log status", "- log
// configure" (CSetFilterDlg on the settings of this run), "- log clear" (after asking) and "- log
// read" (a save dialog for the file, then the read with the wait window). The read's worker only
// counts; this object's timer shows the counter in the wait window at most ten times a second,
// passes the window's Cancel on and closes the window when the read ends.
class DataLogCommands : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kClearQuestion =
        "Erase every fix the receiver's data logger holds?";
    static constexpr int kCounterMs = 100;

    DataLogCommands(LinkController& link, QtUserInterface& ui, QWidget* window);

    void WirePage(CBinary& page);

    void LogStatus();
    void LogConfigure();
    void LogClear();
    void LogRead();

    // The settings of this run; CSetFilterDlg opens on them and Set replaces them.
    const LogFilterSettings& Filter() const { return m_filter; }

    // For tests and scripted runs: what the settings dialog does instead of the user, and the
    // file the read's save dialog gives (empty: cancelled).
    void SetDialogHook(std::function<void(CSetFilterDlg&)> hook) { m_dialogHook = std::move(hook); }
    void SetSaveFileChooser(std::function<QString()> chooser) {
        m_chooseSaveFile = std::move(chooser);
    }

signals:
    void WaitWindowOpened(CWaitReadLog* window);
    // On the GUI thread once the read ended and the reader runs again.
    void ReadEnded(int end, int frames, qint64 bytes, int damaged);

private:
    QString ChooseSaveFileWithDialog();
    void ShowProgress();

    LinkController& m_link;
    QtUserInterface& m_ui;
    QWidget* m_window;
    LogFilterSettings m_filter;
    std::function<void(CSetFilterDlg&)> m_dialogHook;
    std::function<QString()> m_chooseSaveFile;
    // The read in progress and its wait window.
    std::shared_ptr<LogReadProgress> m_progress;
    std::shared_ptr<CommandWindowSignals> m_signals;
    QPointer<CWaitReadLog> m_waitWindow;
    QTimer m_counter;
    int m_shownFrame = -1;
};

}  // namespace orbilux::ui
