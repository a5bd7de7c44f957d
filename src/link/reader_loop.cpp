#include "link/clock.h"
#include "link/link_controller.h"
#include "link/timing.h"

namespace orbilux {

void LinkController::ReaderPause(uint32_t ms, bool untilInput) {
    const uint32_t start = GetClock().NowMs();
    while (m_readerRunning && ElapsedMs(start) < ms) {
        if (untilInput && m_pPort && m_pPort->QueuedBytes() > 0) {
            return;
        }
        GetClock().SleepMs(kPauseStepMs);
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
            if (count == 0) {
                ReaderPause(kTiming.emptyReadPause, true);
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
            // Idle: the bytes wait in the driver's queue for the next exchange; don't spin a core.
            GetClock().SleepMs(kPauseStepMs);
        }
    }
    m_readerRunning = false;
}

}  // namespace orbilux
