#include <algorithm>

#include "link/clock.h"
#include "link/link_controller.h"
#include "link/timing.h"

namespace orbilux {

namespace {

// Idle mode looks at its flags this often even when no wake-up comes (link milliseconds).
constexpr uint32_t kIdleCheckMs = 200;

}  // namespace

void LinkController::ReaderPause(uint32_t ms, bool untilInput) {
    const uint32_t start = GetClock().NowMs();
    while (m_readerRunning) {
        const uint32_t elapsed = ElapsedMs(start);
        if (elapsed >= ms) {
            return;
        }
        CSerialPort* port = m_pPort.get();
        if (!port) {
            GetClock().SleepMs(std::min(kPauseStepMs, ms - elapsed));
            continue;
        }
        if (untilInput && port->QueuedBytes() > 0) {
            return;
        }
        // StopReader wakes the wait; so does input, when the pause ends with it.
        port->WaitForWake(std::max<uint32_t>(GetClock().RealMs(ms - elapsed), 1), untilInput);
    }
}

void LinkController::ReaderIdle() {
    const uint32_t start = GetClock().NowMs();
    while (m_readerRunning && m_readerMode == ModeIdle) {
        const uint32_t elapsed = ElapsedMs(start);
        if (elapsed >= kIdleCheckMs) {
            return;
        }
        CSerialPort* port = m_pPort.get();
        if (!port) {
            GetClock().SleepMs(kPauseStepMs);
            return;
        }
        port->WaitForWake(std::max<uint32_t>(GetClock().RealMs(kIdleCheckMs - elapsed), 1), false);
    }
}

int LinkController::ReadPortLine(uint8_t* buffer, int maximum) {
    CSerialPort* port = m_pPort.get();
    if (!port || !port->IsOpen()) {
        // A closed port answers at once; pause like one poll so no wait loop spins.
        GetClock().SleepMs(1);
        return 0;
    }
    return port->ReadLine(buffer, maximum);
}

void LinkController::ReaderLoop() {
    int count = 0;
    while (m_readerRunning) {
        if (m_reconnect && ReceiverUnplugged()) {
            AwaitReceiver();
            continue;
        }
        m_lineBuffer.fill(0);
        const ReaderMode mode = m_readerMode;
        if (mode == ModeBinary) {
            count = ReadPortFrame(m_lineBuffer.data(), kLineBufferSize);
            if (count > 0) {
                ReportTraffic(TrafficDirection::FromReceiver, m_lineBuffer.data(), count);
            }
            if (m_binarySink && count > 0) {
                m_binarySink->OnBinaryFrame(m_lineBuffer.data(), count);
            }
            if (count == 0 && m_pPort && m_pPort->IsDisconnected()) {
                ReaderPause(kTiming.emptyReadPause);
            }
        } else if (mode == ModeNmea) {
            if (!m_readerRunning) {
                break;
            }
            count = ReadPortLine(m_lineBuffer.data(), kLineBufferSize);
            if (!m_readerRunning) {
                break;  // a line cut short by the stop is not parsed
            }
            if (count == 0) {
                // A change of mode woke the read: take it up at once, not after a pause.
                if (m_readerMode == mode) {
                    ReaderPause(kTiming.emptyReadPause, true);
                }
                continue;
            }
            m_dataReceived = true;
            ReportTraffic(TrafficDirection::FromReceiver, m_lineBuffer.data(), count);
            const bool parsed = m_nmeaSink ? m_nmeaSink->Parse(m_lineBuffer.data(), count) : true;
            if (!parsed && m_readerRunning) {
                ReopenPort();
                ReaderPause(kTiming.badChecksumPause);
            }
            if (m_nmeaSink) {
                std::lock_guard lock(m_statusLock);
                m_nmeaSink->CopyWorkingToSnapshot();
            }
        } else {
            // Idle: the bytes wait in the port's queue for the next exchange.
            ReaderIdle();
        }
    }
    m_readerRunning = false;
}

}  // namespace orbilux
