/*
 * Runs a search on a worker while a modal dialog keeps the GUI responsive. Run closes a link in
 * use, builds the request from the connect page, starts the scan and sits in the dialog's event
 * loop until the scan finishes or the user leaves; either way it waits for the worker before
 * returning.
 */
#include "ui/scan_commands.h"

#include <QTimer>

#include "link/link_controller.h"
#include "ui/connect_page.h"
#include "ui/qt_user_interface.h"
#include "ui/scan_dialog.h"
#include "ui/view_page.h"

namespace orbilux::ui {

ScanCommands::ScanCommands(LinkController& link, QtUserInterface& ui, CGPSView& view,
                           CConnect& page, QWidget* dialogParent)
    : m_link(link),
      m_ui(ui),
      m_view(view),
      m_page(page),
      m_dialogParent(dialogParent),
      m_scan(link) {}

ScanRequest ScanCommands::RequestFor(ScanKind kind) const {
    switch (kind) {
        case ScanKind::Ports:
            return PortScanRequest(m_page.SelectedBaud());
        case ScanKind::Rates:
            return RateScanRequest(m_page.SelectedPort());
        case ScanKind::Auto:
            break;
    }
    return AutoScanRequest();
}

void ScanCommands::Cancel() {
    const auto wait = m_ui.WaitingForWorkers();
    m_scan.Cancel();
    m_scan.Wait();
}

ScanResult ScanCommands::Run(ScanKind kind) {
    // exec below runs a nested event loop, so a second Run can arrive while this one waits; it
    // gets a default result and leaves the first search alone.
    if (m_running) {
        return {};
    }
    if (m_link.ReaderRunning() || m_link.CommandRunning() || m_link.IsConnected()) {
        m_view.Close();
    }
    const ScanRequest request = RequestFor(kind);
    CScanGPSDlg dialog([this] { return m_scan.Finished(); }, m_dialogParent);
    m_ui.AttachProgress(ProgressSink::ScanWindow, &dialog, &dialog);
    if (m_watcher) {
        QTimer::singleShot(0, &dialog, [this, &dialog] { m_watcher(dialog); });
    }
    m_running = true;
    // Comes after AttachProgress, so early status texts have a window, and before exec, whose
    // ticks poll Finished.
    m_scan.Start(request);
    const bool closedByItself = dialog.exec() == QDialog::Accepted;
    ScanResult result;
    {
        // The worker may be inside a probe: end it within one poll and wait for it.
        const auto wait = m_ui.WaitingForWorkers();
        if (!closedByItself) {
            m_scan.Cancel();
        }
        result = m_scan.Wait();
    }
    m_running = false;
    if (result.outcome == ScanResult::Outcome::NotFound) {
        m_ui.ShowMessage(NotFoundMessage(result));
    }
    return result;
}

}  // namespace orbilux::ui
