#pragma once

#include <QString>
#include <memory>
#include <string>

#include "sim/sim_receiver.h"

class QWidget;

namespace orbilux::ui {

class CGPSDlg;

// Saves what `window` shows (without the desktop's frame) as a PNG.
bool SaveScreenshot(QWidget& window, const QString& file);

// A live receiver without hardware: the simulated receiver on a pseudo-terminal, given a free
// COM slot among COM1-COM20, selected on the View page and connected, as a newcomer would do by
// hand.
class DemoMode {
public:
    static constexpr int kLineRate = 9600;

    DemoMode() = default;
    // Stops the receiver; the window must have closed its link by then.
    ~DemoMode();
    DemoMode(const DemoMode&) = delete;
    DemoMode& operator=(const DemoMode&) = delete;

    // The receiver plays `recording` (at `speed` times its pace, over again with `loop`) instead
    // of its built-in drive; call before Start.
    void SetReplay(std::shared_ptr<const sim::ReplayRecording> recording, double speed = 1.0,
                   bool loop = false);

    // False with `error` set when the receiver cannot start or no slot is free; the window then
    // stays as it is. A failed connect is reported by the window itself.
    bool Start(CGPSDlg& window, std::string& error);

    int Slot() const { return m_slot; }
    sim::SimReceiver& Receiver() { return m_receiver; }

private:
    sim::SimReceiver m_receiver;
    sim::SimOptions m_options;
    int m_slot = 0;
};

}  // namespace orbilux::ui
