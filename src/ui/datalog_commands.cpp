/*
 * Runs the four data logger commands for the Binary page and follows a log read while it is in
 * progress. Status, configure and clear pass straight to the link's command functions, with a
 * dialog or a question where the user has a say. LogRead shares a progress record with the read's
 * worker and a signals object with the wait window; the m_counter timer then polls both on the GUI
 * thread. ShowProgress carries Cancel one way and the frame count the other, and drops the shared
 * state once the read is done.
 */
#include "ui/datalog_commands.h"

#include <QFile>
#include <QFileDialog>
#include <cstdio>

#include "link/command_window.h"
#include "link/link_controller.h"
#include "ui/binary_page.h"
#include "ui/gui_thread.h"
#include "ui/qt_user_interface.h"
#include "ui/set_filter_dialog.h"
#include "ui/wait_read_log.h"

namespace orbilux::ui {

DataLogCommands::DataLogCommands(LinkController& link, QtUserInterface& ui, QWidget* window)
    : QObject(window), m_link(link), m_ui(ui), m_window(window) {
    m_counter.setInterval(kCounterMs);
    connect(&m_counter, &QTimer::timeout, this, &DataLogCommands::ShowProgress);
}

void DataLogCommands::WirePage(CBinary& page) {
    page.SetAction(QStringLiteral("DataLog - log status"), [this] { LogStatus(); });
    page.SetAction(QStringLiteral("DataLog - log configure"), [this] { LogConfigure(); });
    page.SetAction(QStringLiteral("DataLog - log clear"), [this] { LogClear(); });
    page.SetAction(QStringLiteral("DataLog - log read"), [this] { LogRead(); });
}

void DataLogCommands::LogStatus() {
    RunLogStatus(m_link);
}

void DataLogCommands::LogConfigure() {
    RunLogConfigure(m_link, [this](const SendRecord<LogFilterSettings>& send) {
        // The dialog lives inside this callback, so capturing send by reference holds for as long
        // as its button can be pressed. Each press stores the settings before sending them, so the
        // next dialog opens on the last values sent, even if this one is then cancelled.
        CSetFilterDlg dialog(m_ui, m_filter, m_window);
        dialog.SetSend([this, &send](const LogFilterSettings& filter) {
            m_filter = filter;
            send(filter);
        });
        // A hook replaces exec, so the result returned below is whatever the hook left in the
        // dialog.
        if (m_dialogHook) {
            m_dialogHook(dialog);
        } else {
            dialog.exec();
        }
        // The settings as they stand after the dialog, whichever button closed it.
        std::printf("%d %d %d %d %d %d %d %d\n", m_filter.minTime, m_filter.maxTime,
                    m_filter.minDistance, m_filter.maxDistance, m_filter.minSpeed,
                    m_filter.maxSpeed, m_filter.dataLogEnable, m_filter.fifoMode);
        std::fflush(stdout);
        return dialog.result() == QDialog::Accepted;
    });
}

void DataLogCommands::LogClear() {
    // Asked only where the command could run: without a link it refuses at once.
    if (m_link.ReaderRunning() && m_ui.AskYesNoCancel(kClearQuestion) != Answer::Yes) {
        return;
    }
    RunLogClear(m_link);
}

QString DataLogCommands::ChooseSaveFileWithDialog() {
    QFileDialog dialog(m_window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilter(QStringLiteral("ALL Files (*.*)"));
    dialog.selectFile(QStringLiteral("Data.log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

void DataLogCommands::LogRead() {
    auto progress = std::make_shared<LogReadProgress>();
    // An empty LogFile means there is nothing to write to: silently after a cancelled choice,
    // after a message when the file could not be created. The path goes back through the
    // reference.
    const auto chooseFile = [this](std::string& path) -> LogFile {
        const QString chosen = m_chooseSaveFile ? m_chooseSaveFile() : ChooseSaveFileWithDialog();
        if (chosen.isEmpty()) {
            return {};
        }
        path = QFile::encodeName(chosen).toStdString();
        std::string error;
        LogFile file = CreateLogFile(path, error);
        if (!file) {
            m_ui.ShowMessage(error);
        }
        return file;
    };
    // The result can arrive after this object is gone, so the pointer is tested when the read ends
    // and again once the call reaches the GUI thread.
    QPointer<DataLogCommands> self(this);
    const bool started =
        RunLogRead(m_link, chooseFile, progress, [self](const LogReadResult& result) {
            if (!self) {
                return;
            }
            RunOnThreadOf(self, [self, result] {
                if (self) {
                    emit self->ReadEnded(static_cast<int>(result.end), result.frames, result.bytes,
                                         result.damaged);
                }
            });
        });
    // A command that has already ended gets no wait window and no timer.
    if (!started || !m_link.CommandRunning()) {
        return;
    }
    m_progress = progress;
    m_signals = std::make_shared<CommandWindowSignals>();
    // Frame numbers count from 1 for display, so -1 differs from whichever frame comes first.
    m_shownFrame = -1;
    m_waitWindow =
        ShowWaitWindow(m_ui, m_window, m_signals, QString::fromUtf8(CWaitReadLog::kCaption));
    if (m_waitWindow != nullptr) {
        emit WaitWindowOpened(m_waitWindow);
    }
    m_counter.start();
}

void DataLogCommands::ShowProgress() {
    if (!m_progress) {
        m_counter.stop();
        return;
    }
    if (m_signals->CancelRequested()) {
        m_progress->cancel = true;
    }
    QString text;
    if (m_progress->completed) {
        text = QString::fromUtf8(kLogReadDoneText);
    } else if (const int frame = m_progress->frame; frame > 0 && frame != m_shownFrame) {
        m_shownFrame = frame;
        text = QStringLiteral("Retrieve Log data #%1 entry").arg(frame);
    }
    // The window opens and closes on its own schedule, so text goes only to one that exists, has
    // opened and is not finished.
    if (!text.isEmpty() && m_waitWindow != nullptr && m_signals->IsOpened() &&
        !m_signals->Finished()) {
        m_waitWindow->SetText(text);
    }
    // Tested last, so the closing text is set before the window is asked to close. Resetting
    // m_progress makes a late tick stop at the top of this method.
    if (m_progress->done) {
        m_signals->RequestClose();
        m_signals->Finish();
        m_counter.stop();
        m_progress.reset();
        m_waitWindow = nullptr;
    }
}

}  // namespace orbilux::ui
