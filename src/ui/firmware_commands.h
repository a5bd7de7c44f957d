#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>

namespace orbilux {
class LinkController;
class ISettingsStore;
class CommandWindowSignals;
}  // namespace orbilux

namespace orbilux::ui {

class CGPSView;
class CSIDowload;
class QtUserInterface;

// The window's three ways into a firmware update, on the GUI thread: the View page's Download,
// the Download page's Download and the software image download with its progress window. The
// updates run on the link's command worker; whatever they change in a widget is posted back to
// the GUI thread here or through QtUserInterface.
class FirmwareCommands : public QObject {
    Q_OBJECT

public:
    // `window` parents the progress windows; all four must outlive the link's worker.
    FirmwareCommands(LinkController& link, ISettingsStore& settings, QtUserInterface& ui,
                     QWidget* window);

    // The image the View page shows (which "..." may have changed without storing it), with the
    // "loader" setting or else the built-in loader. The page's five command buttons are off
    // while it runs.
    bool StartViewPageUpdate(CGPSView& view);
    // "flash.srec" and "prom.bin" from the download directory, reported on the Download page.
    bool StartPageDownload();
    // The same files through the receiver's binary request, reported in a progress window.
    bool StartSoftwareImageDownload();

    // Where the Download page and the progress window find their files: the start-up directory
    // unless set.
    void SetDownloadDirectory(std::filesystem::path directory) {
        m_downloadDirectory = std::move(directory);
    }
    const std::filesystem::path& DownloadDirectory() const { return m_downloadDirectory; }

signals:
    // On the GUI thread, once the progress window shows (and before any update reaches it).
    void ProgressWindowOpened(orbilux::ui::CSIDowload* window);
    // On the GUI thread, after an update ended and the link runs again.
    void CommandEnded(bool succeeded);

private:
    void ShowProgressWindow(std::shared_ptr<CommandWindowSignals> update);
    // `done` for the core: posts CommandEnded to the GUI thread.
    std::function<void(bool)> PostEnd();

    LinkController& m_link;
    ISettingsStore& m_settings;
    QtUserInterface& m_ui;
    QPointer<QWidget> m_window;
    std::filesystem::path m_downloadDirectory;
};

}  // namespace orbilux::ui
