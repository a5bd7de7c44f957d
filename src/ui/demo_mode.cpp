/*
 * Connects the window to a simulated receiver as if it were a device on a COM port. Start launches
 * the receiver, maps its device path to a free slot and then works the View page: refresh, select
 * port and speed, connect. Replay options have to be set before Start, which hands them to the
 * receiver.
 */
#include "ui/demo_mode.h"

#include <QPixmap>
#include <QWidget>
#include <cerrno>
#include <cstring>

#include "link/baud_rates.h"
#include "link/port_map.h"
#include "link/port_scan.h"
#include "nmea/live_status.h"
#include "nmea/talkers.h"
#include "ui/main_window.h"
#include "ui/view_page.h"

namespace orbilux::ui {

bool SaveScreenshot(QWidget& window, const QString& file) {
    return window.grab().save(file, "PNG");
}

DemoMode::~DemoMode() {
    m_receiver.Stop();
}

void DemoMode::SetReplay(std::shared_ptr<const sim::ReplayRecording> recording, double speed,
                         bool loop) {
    m_options.replay = std::move(recording);
    m_options.replaySpeed = speed;
    m_options.replayLoop = loop;
}

bool DemoMode::Start(CGPSDlg& window, std::string& error) {
    m_options.lineRate = kLineRate;
    // A window that reads every talker gets a receiver that sends two systems.
    m_options.gpsAndGlonass = window.Status().TakenTalkers() == Talkers::All;
    if (!m_receiver.Start(m_options)) {
        // errno is read at once, before another call can overwrite it.
        error = std::string("cannot start the simulated receiver: ") + std::strerror(errno);
        return false;
    }
    // Among the ports "Auto Scan" tries, so a search finds the demo receiver too.
    m_slot = GlobalPortMap().AssignFreeSlot(m_receiver.DevicePath(), 1, kScanPortCount);
    if (m_slot == 0) {
        error = "no free COM slot among COM1-COM20 for the simulated receiver";
        // Without a slot the window could not reach the receiver, so it is stopped again and the
        // window stays untouched.
        m_receiver.Stop();
        return false;
    }
    CGPSView& view = window.View();
    // The slot is new, so the list is refreshed before it is selected.
    view.RefreshPortList();
    view.SelectPort(m_slot);
    view.SelectBaud(BaudIndexOf(kLineRate));
    view.Connect();
    return true;
}

}  // namespace orbilux::ui
