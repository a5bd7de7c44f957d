#include "link/link_controller.h"

#include <pthread.h>

#include <cstdio>
#include <ctime>

#include "link/clock.h"
#include "link/frame.h"
#include "link/port_map.h"
#include "link/timing.h"

namespace orbilux {

namespace {

double ThreadCpuSeconds(clockid_t clock) {
    timespec used{};
    if (::clock_gettime(clock, &used) != 0) {
        return 0;
    }
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// Message 0x09 with body 01: "send NMEA". Its ACK (or NACK) proves a receiver is listening.
const std::vector<uint8_t> kProbeFrame = BuildFrame({0x09, 0x01});

}  // namespace

std::string ReceiverGoneMessage(const std::string& device) {
    return "Receiver disconnected: " + device +
           " went away. Plug the receiver in again, then connect.";
}

LinkController::LinkController(IUserInterface& ui, ISettingsStore& settings)
    : m_ui(ui), m_settings(settings) {}

LinkController::~LinkController() {
    Disconnect();
    JoinReader();
}

std::unique_ptr<CSerialPort> LinkController::NewPort() {
    auto port = std::make_unique<CSerialPort>();
    port->SetUserInterface(&m_ui);
    return port;
}

bool LinkController::Connect(int portNumber, int baudIndex) {
    if (m_readerRunning || m_commandRunning) {
        Disconnect();
        m_ui.LinkStateChanged(false);
    }
    ClearStatus();
    m_portNumber = portNumber;
    m_baudIndex = baudIndex;
    {
        std::lock_guard lock(m_portSwapLock);
        m_pPort = NewPort();
    }
    m_frameReader.Clear();
    m_stopRequested = false;
    m_commandCancelled = false;
    m_receiverGone = false;
    m_connectRow = m_binaryRow = m_thirdRow = 0;
    m_dataReceived = false;
    m_connectedAtMs = GetClock().NowMs();
    if (!m_pPort->Open(m_portNumber, m_baudIndex)) {
        char text[64];
        std::snprintf(text, sizeof text, "Failed to open port %d!", m_portNumber);
        std::string message = text;
        if (!m_pPort->LastOpenErrorText().empty()) {
            message += "\n" + m_pPort->LastOpenErrorText();
        }
        m_ui.ShowMessage(message);
        return false;
    }
    SaveLinkSettings();
    // Before the reader starts: once it runs, it owns the sink (a reconnect resets it there).
    if (m_nmeaSink) {
        m_nmeaSink->ClearHistory();
    }
    ResetTtff();
    m_disconnectReported = false;
    StartReader();
    SetReaderMode(ModeNmea);
    m_outputMode = ModeNmea;
    m_linkClosed = false;
    return true;
}

uint32_t LinkController::ElapsedSinceConnectMs() const {
    return ElapsedMs(m_connectedAtMs);
}

bool LinkController::OpenCandidate(int portNumber, int baudIndex) {
    if (m_readerRunning || m_commandRunning) {
        Disconnect();
    }
    std::lock_guard lock(m_portSwapLock);
    m_pPort = NewPort();
    m_frameReader.Clear();
    m_stopRequested = false;
    m_commandCancelled = false;
    m_receiverGone = false;
    m_connectedAtMs = GetClock().NowMs();
    return m_pPort->Open(portNumber, baudIndex) == 1;
}

bool LinkController::ConnectAndProbe(int portNumber, int baudIndex) {
    m_readerMode = ModeIdle;
    m_outputMode = ModeNmea;
    PurgeInput();
    m_ui.ClearList(LogList::Connect);
    m_connectRow = m_binaryRow = m_thirdRow = 0;
    // An answer that comes with a stop (a cancelled search) starts no link and saves nothing.
    if (!SendAndWaitAnswer(kProbeFrame.data(), static_cast<int>(kProbeFrame.size()),
                           "Find Norvane GPS Device") ||
        m_stopRequested) {
        return false;
    }
    // A link still reading would share the candidate port; stop it but keep the port we probed.
    if (m_readerRunning) {
        StopReader();
    }
    m_disconnectReported = false;
    StartReader();
    SetReaderMode(ModeNmea);
    m_linkClosed = false;
    m_portNumber = portNumber;
    m_baudIndex = baudIndex;
    SaveLinkSettings();
    m_ui.LinkStateChanged(true);
    if (m_onConnect) {
        m_onConnect();
    }
    ResetTtff();
    return true;
}

void LinkController::Disconnect() {
    m_linkClosed = true;
    RequestStop();
    WaitForCommand();
    StopReader();
    m_waitingForReceiver = false;
    std::lock_guard lock(m_portSwapLock);
    if (m_pPort) {
        m_pPort->Close();
        m_pPort.reset();
    }
}

void LinkController::RequestStop() {
    m_stopRequested = true;
    {
        std::lock_guard lock(m_portSwapLock);
        if (m_pPort) {
            m_pPort->CancelRead();
        }
    }
    // Waits out a write under way; every later one sees the flag.
    std::lock_guard lock(m_writeLock);
}

bool LinkController::ReceiverGone() const {
    if (m_receiverGone) {
        return true;
    }
    std::lock_guard lock(m_portSwapLock);
    return m_pPort && m_pPort->IsDisconnected();
}

void LinkController::StartReader() {
    std::lock_guard lock(m_threadLock);
    m_timerRunning = true;
    if (m_readerRunning && m_readerThread.joinable()) {
        return;
    }
    if (m_readerThread.joinable()) {
        m_readerThread.join();
    }
    m_readerRunning = true;
    {
        std::lock_guard cpuLock(m_readerCpuLock);
        m_readerCpuBanked = false;
    }
    m_readerThread = std::thread([this] {
        ReaderLoop();
        // The thread's clock vanishes with it, so it leaves its total behind.
        std::lock_guard cpuLock(m_readerCpuLock);
        m_endedReadersCpu += ThreadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        m_readerCpuBanked = true;
    });
}

double LinkController::ReaderCpuSeconds() {
    std::lock_guard lock(m_threadLock);
    std::lock_guard cpuLock(m_readerCpuLock);
    double total = m_endedReadersCpu;
    clockid_t clock{};
    if (m_readerThread.joinable() && !m_readerCpuBanked &&
        ::pthread_getcpuclockid(m_readerThread.native_handle(), &clock) == 0) {
        total += ThreadCpuSeconds(clock);
    }
    return total;
}

void LinkController::StopReader() {
    m_dataReceived = false;
    m_readerRunning = false;
    m_timerRunning = false;
    // The reader's read or pause ends at once instead of waiting out its silence.
    {
        std::lock_guard lock(m_portSwapLock);
        if (m_pPort) {
            m_pPort->CancelRead();
        }
    }
    JoinReader();
    // A reader that stopped between two reads left the request for the command's first read.
    std::lock_guard lock(m_portSwapLock);
    if (m_pPort) {
        m_pPort->ClearCancel();
    }
}

void LinkController::SetReaderMode(ReaderMode mode) {
    m_readerMode = mode;
    if (m_readerRunning) {
        WakeReader();
    }
}

void LinkController::WakeReader() {
    std::lock_guard lock(m_portSwapLock);
    if (m_pPort) {
        m_pPort->Wake();
    }
}

void LinkController::JoinReader() {
    std::lock_guard lock(m_threadLock);
    // The loop checks m_readerRunning after every line, every poll time-out and every pause
    // step, so this join is bounded; the port never has two users.
    if (m_readerThread.joinable() && m_readerThread.get_id() != std::this_thread::get_id()) {
        m_readerThread.join();
    }
}

bool LinkController::ReopenPort() {
    // A stopped link stays as it is, and a device that hung up is not reopened in a loop.
    if (Halted()) {
        return false;
    }
    {
        std::lock_guard lock(m_portSwapLock);
        if (m_pPort) {
            m_pPort->Close();
        }
        m_pPort = NewPort();
    }
    // Bytes of the old port are not continued by the new one.
    m_frameReader.Clear();
    if (!Pause(kTiming.reopenPause)) {
        return false;
    }
    if (!m_pPort->Open(m_portNumber, m_baudIndex)) {
        if (m_pPort->LastOpenError() == OpenError::NoDevice) {
            m_receiverGone = true;
        } else {
            m_ui.ShowMessage("Open uart Failed!");
        }
        return false;
    }
    return true;
}

void LinkController::PurgeInput() {
    m_frameReader.Clear();
    if (m_pPort) {
        m_pPort->PurgeInput();
    }
}

bool LinkController::BeginCommand() {
    bool noLink = false;
    {
        // The refusals' messages come after the lock: a message box on the window's thread
        // runs its own event loop.
        std::lock_guard lock(m_beginLock);
        m_commandCancelled = false;
        noLink = !m_readerRunning || m_stopRequested;
        if (!noLink && !m_waitingForReceiver) {
            StopReader();
            // The reader may have found the receiver gone just now.
            if (!m_waitingForReceiver) {
                return true;
            }
            StartReader();
        }
    }
    if (noLink) {
        m_ui.ShowMessage(kNoLinkMessage);
    } else {
        m_ui.ShowMessage(ReceiverWaitingMessage(GlobalPortMap().DevicePath(m_portNumber)));
    }
    return false;
}

void LinkController::RestoreReaderMode() {
    const ReaderMode mode = m_outputMode;
    if (mode == ModeIdle || mode == ModeBinary || mode == ModeNmea) {
        SetReaderMode(mode);
    }
}

void LinkController::EndCommand() {
    m_commandCancelled = false;
    if (m_stopRequested || m_linkClosed) {
        return;
    }
    if (ReceiverGone()) {
        ReportReceiverGone();
        return;
    }
    RestoreReaderMode();
    StartReader();
}

void LinkController::ReportReceiverGone() {
    if (m_disconnectReported.exchange(true)) {
        return;
    }
    std::string device;
    {
        std::lock_guard lock(m_portSwapLock);
        device = m_pPort ? m_pPort->DevicePath() : std::string{};
    }
    if (device.empty()) {
        device = GlobalPortMap().DevicePath(m_portNumber);
    }
    m_linkClosed = true;
    m_ui.LinkStateChanged(false);
    m_ui.ShowMessage(ReceiverGoneMessage(device));
}

void LinkController::RunCommand(std::function<void()> body, std::function<void()> afterResume) {
    WaitForCommand();
    m_commandRunning = true;
    m_worker = std::thread([this, body = std::move(body), afterResume = std::move(afterResume)] {
        // The reader comes back on every path, unless the link was closed under the command.
        struct Resume {
            LinkController& link;
            const std::function<void()>& after;
            ~Resume() {
                link.EndCommand();
                if (after) {
                    after();
                }
                link.m_commandRunning = false;
            }
        } resume{*this, afterResume};
        body();
    });
}

void LinkController::WaitForCommand() {
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) {
        m_worker.join();
    }
}

int LinkController::SendCommandAndResume(const std::vector<uint8_t>& frame) {
    const int result = SendWithRetry(frame.data(), static_cast<int>(frame.size()));
    ClearStatus();
    EndCommand();
    return result;
}

void LinkController::ResetTtff() {
    if (m_nmeaSink) {
        std::lock_guard lock(m_statusLock);
        m_nmeaSink->ResetTtff();
    }
}

void LinkController::ClearStatus() {
    if (m_nmeaSink) {
        std::lock_guard lock(m_statusLock);
        m_nmeaSink->ClearStatus();
    }
}

void LinkController::OnTimer(bool viewPageActive) {
    if (!m_timerRunning) {
        return;
    }
    std::string device;
    {
        std::lock_guard lock(m_portSwapLock);
        if (m_pPort && m_pPort->IsDisconnected()) {
            device = m_pPort->DevicePath();
        }
    }
    // With reconnecting on, the running reader waits for the receiver itself.
    const bool readerWaits = m_reconnect && m_readerRunning;
    if (!device.empty() && !readerWaits && !m_disconnectReported.exchange(true)) {
        Disconnect();
        m_ui.LinkStateChanged(false);
        m_ui.ShowMessage(ReceiverGoneMessage(device));
        return;
    }
    if (m_readerMode != ModeNmea || !m_dataReceived || !m_nmeaSink) {
        return;
    }
    {
        // A restart resets the TTFF from the thread that starts it.
        std::lock_guard lock(m_statusLock);
        m_nmeaSink->UpdateTtff();
        m_nmeaSink->CopySnapshotToDisplay();
    }
    if (viewPageActive) {
        m_ui.RefreshSkyView();
        std::lock_guard lock(m_statusLock);
        m_nmeaSink->ShowStatusTexts(m_ui);
    }
    m_dataReceived = false;
}

}  // namespace orbilux
