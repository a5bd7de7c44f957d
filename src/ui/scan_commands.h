#pragma once

#include <functional>

#include "link/port_scan.h"

class QWidget;

namespace orbilux {
class LinkController;
}

namespace orbilux::ui {

class CConnect;
class CGPSView;
class CScanGPSDlg;
class QtUserInterface;

// The window's three searches. Each closes a running link first (the View page's Close), runs
// the search on a worker behind the modal "Scan GPS" window and waits for it; a search that found
// nothing says so. Cancel, the window's close box, closing the main window and Ctrl-C end the
// search within one poll: no link starts, nothing is saved and no box is shown.
class ScanCommands {
public:
    ScanCommands(LinkController& link, QtUserInterface& ui, CGPSView& view, CConnect& page,
                 QWidget* dialogParent);
    // Cancels a search under way and waits for it.
    ~ScanCommands() = default;

    // Runs one search to its end (GUI thread), with the scan window modal meanwhile.
    ScanResult Run(ScanKind kind);
    // From the GUI thread, also while Run waits in the scan window (the main window closes):
    // ends the search and waits for its worker, so the link has no other user afterwards.
    void Cancel();
    // Tests: runs with the scan window once it is up.
    void SetWindowWatcher(std::function<void(CScanGPSDlg&)> watcher) {
        m_watcher = std::move(watcher);
    }

private:
    ScanRequest RequestFor(ScanKind kind) const;

    LinkController& m_link;
    QtUserInterface& m_ui;
    CGPSView& m_view;
    CConnect& m_page;
    QWidget* m_dialogParent;
    std::function<void(CScanGPSDlg&)> m_watcher;
    bool m_running = false;
    PortScan m_scan;
};

}  // namespace orbilux::ui
