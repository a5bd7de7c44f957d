#include "link/clock.h"
#include "link/link_controller.h"
#include "link/port_map.h"
#include "link/timing.h"

// Reconnecting after an unplug. A USB adapter that is pulled and plugged in again gets its old
// name back only when nobody holds the old device open, so the port is closed the moment the
// hang-up is seen; then the reader thread tries the same port and rate once a second (a device
// that is missing, busy or not yet accessible while udev sets it up is simply tried again). Once
// it opens, the link runs as after Connect: status cleared, NMEA mode, nothing sent.

namespace orbilux {

namespace {

// Stopped readers leave the wait within one step.
constexpr uint32_t kWaitStepMs = 10;

}  // namespace

std::string ReceiverWaitingMessage(const std::string& device) {
    return "Receiver disconnected: " + device + " went away. Waiting for it to come back.";
}

std::string ReceiverBackMessage(const std::string& device) {
    return "Receiver back on " + device + ".";
}

bool LinkController::ReceiverUnplugged() const {
    return m_waitingForReceiver || m_receiverGone || (m_pPort && m_pPort->IsDisconnected());
}

void LinkController::AwaitReceiver() {
    const std::string device = GlobalPortMap().DevicePath(m_portNumber);
    if (!m_waitingForReceiver) {
        {
            std::lock_guard lock(m_portSwapLock);
            if (m_pPort) {
                m_pPort->Close();
            }
            m_pPort = NewPort();
        }
        m_receiverGone = false;
        m_dataReceived = false;
        m_waitingForReceiver = true;
        m_ui.ShowReconnectState(ReceiverWaitingMessage(device), true);
    }
    while (m_readerRunning) {
        // A stopped link is not reopened: the reader only idles until it is ended.
        if (m_stopRequested) {
            ReaderPause(kWaitStepMs);
            continue;
        }
        ReaderPause(kTiming.reconnectRetry);
        if (!m_readerRunning || m_stopRequested) {
            continue;
        }
        auto port = NewPort();
        if (port->Open(m_portNumber, m_baudIndex) != 1) {
            continue;
        }
        {
            std::lock_guard lock(m_portSwapLock);
            m_pPort = std::move(port);
        }
        ClearStatus();
        if (m_nmeaSink) {
            m_nmeaSink->ClearHistory();
        }
        ResetTtff();
        m_readerMode = ModeNmea;
        m_outputMode = ModeNmea;
        m_disconnectReported = false;
        m_waitingForReceiver = false;
        m_ui.ShowReconnectState(ReceiverBackMessage(device), false);
        return;
    }
}

}  // namespace orbilux
