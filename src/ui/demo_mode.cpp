#include "ui/demo_mode.h"

#include <QPixmap>
#include <QWidget>
#include <cerrno>
#include <cstring>

#include "link/baud_rates.h"
#include "link/port_map.h"
#include "ui/main_window.h"
#include "ui/view_page.h"

namespace orbilux::ui {

bool SaveScreenshot(QWidget& window, const QString& file) {
    return window.grab().save(file, "PNG");
}

DemoMode::~DemoMode() {
    m_receiver.Stop();
}

bool DemoMode::Start(CGPSDlg& window, std::string& error) {
    sim::SimOptions options;
    options.lineRate = kLineRate;
    if (!m_receiver.Start(options)) {
        error = std::string("cannot start the simulated receiver: ") + std::strerror(errno);
        return false;
    }
    m_slot = GlobalPortMap().SlotForPath(m_receiver.DevicePath());
    if (m_slot == 0) {
        error = "no free COM slot for the simulated receiver";
        m_receiver.Stop();
        return false;
    }
    CGPSView& view = window.View();
    view.RefreshPortList();
    view.SelectPort(m_slot);
    view.SelectBaud(BaudIndexOf(kLineRate));
    view.Connect();
    return true;
}

}  // namespace orbilux::ui
