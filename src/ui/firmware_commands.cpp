#include "ui/firmware_commands.h"

#include "firmware/download_sequences.h"
#include "firmware/firmware_update.h"
#include "link/link_controller.h"
#include "ui/gui_thread.h"
#include "ui/progress_window.h"
#include "ui/qt_user_interface.h"
#include "ui/view_page.h"

namespace orbilux::ui {

FirmwareCommands::FirmwareCommands(LinkController& link, ISettingsStore& settings,
                                   QtUserInterface& ui, QWidget* window)
    : QObject(window),
      m_link(link),
      m_settings(settings),
      m_ui(ui),
      m_window(window),
      m_downloadDirectory(StartupDirectory()) {}

std::function<void(bool)> FirmwareCommands::PostEnd() {
    return [this](bool succeeded) {
        RunOnThreadOf(this, [this, succeeded] { emit CommandEnded(succeeded); });
    };
}

bool FirmwareCommands::StartViewPageUpdate(CGPSView& view) {
    const FirmwareUpdateOptions options{view.FirmwarePath(), LoaderSetting(m_settings)};
    QPointer<CGPSView> page(&view);
    // The buttons go off here on the GUI thread and come back from the worker, which only posts.
    auto setButtonsEnabled = [this, page](bool enabled) {
        RunOnThreadOf(this, [page, enabled] {
            if (page) {
                page->SetCommandButtonsEnabled(enabled);
            }
        });
    };
    return RunFirmwareUpdate(m_link, options, std::move(setButtonsEnabled), PostEnd());
}

bool FirmwareCommands::StartPageDownload() {
    return StartDownloadFromPage(m_link, DownloadFilesIn(m_downloadDirectory), PostEnd());
}

bool FirmwareCommands::StartSoftwareImageDownload() {
    orbilux::OpenProgressWindow open = [this](std::shared_ptr<CommandWindowSignals> update) {
        RunOnThreadOf(this, [this, update] { ShowProgressWindow(update); });
    };
    return StartDownloadWithProgress(m_link, DownloadFilesIn(m_downloadDirectory), std::move(open),
                                     PostEnd());
}

void FirmwareCommands::ShowProgressWindow(std::shared_ptr<CommandWindowSignals> update) {
    // An update that ended before its window could come up (the link closed) needs none.
    if (update->Finished()) {
        return;
    }
    auto* window = new CSIDowload(std::move(update), m_window);
    // Attached before it shows: the update writes to it from the moment it is up.
    m_ui.AttachProgress(ProgressSink::ProgressWindow, window, window);
    window->show();
    emit ProgressWindowOpened(window);
}

}  // namespace orbilux::ui
