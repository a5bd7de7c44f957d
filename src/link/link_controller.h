#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/frame_assembler.h"
#include "link/line_sinks.h"
#include "link/reader_mode.h"
#include "link/reply_wait.h"
#include "link/serial_port.h"
#include "link/settings_store.h"
#include "link/traffic_observer.h"
#include "link/user_interface.h"

namespace orbilux {

inline constexpr const char* kNoLinkMessage = "Please connect to Norvane GPS";
inline constexpr const char* kTimeoutMessage = "Timeout: GPS device no response.";
inline constexpr int kReplyBufferSize = 100;
inline constexpr int kLineBufferSize = 300;
// The longest payload a frame read from the receiver may declare: a whole frame fills the line
// buffer. A larger length is no frame start.
inline constexpr int kMaxFramePayload =
    kLineBufferSize - static_cast<int>(FrameAssembler::kFrameOverhead);

// What the user is told when the port hangs up under the link.
std::string ReceiverGoneMessage(const std::string& device);
// The same with reconnecting on: the link waits for the receiver, and has it back.
std::string ReceiverWaitingMessage(const std::string& device);
std::string ReceiverBackMessage(const std::string& device);

// Results of SendWithRetry.
inline constexpr int kRetryAck = 1;
inline constexpr int kRetryNack = 2;
inline constexpr int kRetryNoAnswer = 9;

// How a request was answered: acknowledged, refused, or nothing within the wait (or the link
// halted).
enum class AckResult : uint8_t { Ack, Nack, NoAnswer };

// The link to one receiver: the port, the reader thread and its modes, the command convention,
// the exchange primitives and the saved link settings. No GUI: the window and the CLI drive it
// and it reaches the user through IUserInterface.
class LinkController {
public:
    LinkController(IUserInterface& ui, ISettingsStore& settings);
    ~LinkController();
    LinkController(const LinkController&) = delete;
    LinkController& operator=(const LinkController&) = delete;

    void SetNmeaSink(INmeaSink* sink) { m_nmeaSink = sink; }
    void SetBinarySink(IBinarySink* sink) { m_binarySink = sink; }
    INmeaSink* NmeaSink() const { return m_nmeaSink; }
    // Every line and frame that passes the link goes to `observer` too (nullptr: to nobody). It
    // may be set at any time; it must stay alive until the link is disconnected.
    void SetTrafficObserver(ITrafficObserver* observer) { m_trafficObserver = observer; }
    IUserInterface& Ui() { return m_ui; }

    // --- settings ---
    void LoadLinkSettings();
    void SaveLinkSettings();
    int PortNumber() const { return m_portNumber; }
    int BaudIndex() const { return m_baudIndex; }
    const std::string& FirmwarePath() const { return m_firmwarePath; }
    void SetFirmwarePath(const std::string& path);
    // Whether an unplugged receiver is waited for (setting "reconnect", missing = on).
    bool ReconnectEnabled() const { return m_reconnect; }
    // For this run only (orbilux-cli --no-reconnect).
    void SetReconnect(bool on) { m_reconnect = on; }
    // Sets it and saves it (the Connect page's check box).
    void SaveReconnectSetting(bool on);

    // --- link ---
    // Opens the port and rate chosen on the View page and starts the link.
    bool Connect(int portNumber, int baudIndex);
    // Opens a candidate port for a scan or probe; false (silently) when it cannot be opened.
    bool OpenCandidate(int portNumber, int baudIndex);
    // With a candidate open: asks for NMEA output and starts the link if the receiver answers.
    bool ConnectAndProbe(int portNumber, int baudIndex);
    // RequestStop, then waits for the command and the reader and closes the port.
    void Disconnect();
    // From any thread: every wait ends within one poll, and from now until the next Connect no
    // byte goes to the receiver and the port is not reopened. A write in progress ends first.
    void RequestStop();
    bool StopRequested() const { return m_stopRequested; }
    // The port hung up under the link (the receiver was unplugged or its end went away).
    bool ReceiverGone() const;
    // A running command unwinds: the user stopped the link or the receiver went away.
    bool Halted() const { return StopRequested() || ReceiverGone(); }
    // From any thread: the running command's waits and writes end at once, the link stays up
    // (the command ends as unanswered and the reader comes back). The next command clears it.
    void CancelCommand() { m_commandCancelled = true; }
    bool IsConnected() const { return !m_linkClosed; }
    // The receiver was unplugged and the link tries its port once a second (reconnect on); the
    // port is closed meanwhile and commands are refused.
    bool WaitingForReceiver() const { return m_waitingForReceiver; }
    void StartReader();
    void StopReader();
    bool ReopenPort();
    // Discards the port's input queue and any half-read frame.
    void PurgeInput();

    // --- commands ---
    // Stops the reader; refuses with "Please connect to Norvane GPS" when no link runs.
    bool BeginCommand();
    void RestoreReaderMode();
    // The tail of every command: RestoreReaderMode and StartReader, unless the link was closed or
    // stopped. When the receiver went away under the command, says so once and closes the link.
    void EndCommand();
    // After BeginCommand: runs `body` on a worker thread, then EndCommand on every path, then
    // `afterResume` (still on the worker), so whoever it tells finds the reader running.
    void RunCommand(std::function<void()> body, std::function<void()> afterResume = {});
    // Waits for the running command to end.
    void WaitForCommand();
    bool CommandRunning() const { return m_commandRunning; }
    // SendWithRetry, clear the status, restore and restart the reader. Returns SendWithRetry's
    // code.
    int SendCommandAndResume(const std::vector<uint8_t>& frame);
    // Zeroes the live status (under the status lock, so a paint never sees half of it).
    void ClearStatus();
    // Starts the time to first fix over, under the status lock: from any thread.
    void ResetTtff();

    // The one-second timer; `viewPageActive` says whether the View page is showing.
    void OnTimer(bool viewPageActive);
    bool TimerRunning() const { return m_timerRunning; }
    // CPU time the reader threads of this link have used, the running one included, in seconds.
    double ReaderCpuSeconds();

    // --- exchange primitives (worker threads, reader stopped) ---
    // The one way bytes go to the receiver: nothing once the link halted; returns bytes written.
    int WriteBytes(const uint8_t* data, int length);
    // A pause of the link clock that ends early, false, when the link halts.
    bool Pause(uint32_t ms);
    // The one reply wait (reply_wait.h).
    WaitEnd AwaitReply(const ReplyWait& wait);
    int WriteFrame(const uint8_t* data, int length);
    bool SendAndWaitAck(const uint8_t* data, int length);
    // SendAndWaitAck that tells a NACK from silence; the time-out has the same message, a halted
    // link none.
    AckResult SendAndWaitAckResult(const uint8_t* data, int length);
    bool SendAndLog(const uint8_t* data, int length, const std::string& text);
    // Reads answer lines for up to `limitMs`: ACK, NACK, or NoAnswer (silence, or the link
    // halted), without a message of its own.
    AckResult ReadAck(uint32_t limitMs);
    bool SendAndWaitAnswer(const uint8_t* data, int length, const std::string& text);
    int SendWithRetry(const uint8_t* data, int length);
    bool WaitLoaderReply(const std::string& expected);
    bool SendAndWaitLoaderReply(const uint8_t* data, int length, const std::string& expected);
    void ChangeReceiverBaud(int baudIndex);
    void ChangeReceiverBaudTo115200() { ChangeReceiverBaud(5); }
    int ConfigureReceiverBaud(int lineRate, uint8_t attribute);
    void ReopenAtBaud(int baudIndex);
    void SelectRateAndConfigure(int lineRate, uint8_t attribute);
    void SwitchHostBaud(int lineRate);
    // The query pattern: read reply frames into m_replyBuffer until `decoder` accepts one or the
    // ack wait runs out ("Timeout: GPS device no response."). Frames come whole, A0 to the CR
    // counted and the LF behind them; NMEA between them is skipped.
    bool ReadReply(const std::function<bool(const uint8_t* frame, int count)>& decoder);

    // Tells the traffic observer, if one is set, about bytes that passed the link: the exchange
    // primitives and the reader call it; so does a reader of its own (the log transfer). With no
    // observer it costs a load and a branch.
    void ReportTraffic(TrafficDirection direction, const uint8_t* data, int count) {
        if (ITrafficObserver* observer = m_trafficObserver.load(std::memory_order_acquire))
            [[unlikely]] {
            observer->OnTraffic(ElapsedSinceConnectMs(), direction, data, count);
        }
    }
    // Link clock milliseconds since the port was opened.
    uint32_t ElapsedSinceConnectMs() const;

    // --- state shared with other parts ---
    CSerialPort* Port() { return m_pPort.get(); }
    ReaderMode readerMode() const { return m_readerMode; }
    // A running reader wakes from its idle wait to take up the new mode.
    void SetReaderMode(ReaderMode mode);
    ReaderMode outputMode() const { return m_outputMode; }
    void SetOutputMode(ReaderMode mode) { m_outputMode = mode; }
    bool ReaderRunning() const { return m_readerRunning; }
    bool LinkClosed() const { return m_linkClosed; }
    const uint8_t* ReplyBuffer() const { return m_replyBuffer.data(); }
    uint32_t ElapsedWaitMs() const { return m_elapsedMs; }
    int ConnectRow() const { return m_connectRow; }
    int BinaryRow() const { return m_binaryRow; }
    // A row of the Binary page's response list (command results, query replies).
    void AddBinaryRow(const std::string& text) { AddLogRow(LogList::Binary, m_binaryRow, text); }
    // A row of the Connect page's list (the binary output's hex rows).
    void AddConnectRow(const std::string& text) { AddLogRow(LogList::Connect, m_connectRow, text); }
    // A row of the Register page's response list (register values and writes).
    void AddRegisterRow(const std::string& text) { AddLogRow(LogList::Register, m_thirdRow, text); }

    std::mutex& StatusLock() { return m_statusLock; }

    // Runs each time ConnectAndProbe establishes a link, on its thread: what a feature must
    // reset then (the scatter page's point lists) registers here.
    void SetOnConnect(std::function<void()> onConnect) { m_onConnect = std::move(onConnect); }

private:
    void ReaderLoop();
    // Sleeps in short steps while the reader should keep running.
    // With `untilInput`, it also ends as soon as input is queued, so a burst that follows the
    // silence is read before it can overrun the queue.
    void ReaderPause(uint32_t ms, bool untilInput = false);
    // Idle mode: waits on the port's wake-up until the mode changes or the reader is stopped.
    void ReaderIdle();
    // Ends the reader's wait on the port at once (its mode or running flag changed).
    void WakeReader();
    // Reconnect on: the reader found the port hung up (or reopening found no device).
    bool ReceiverUnplugged() const;
    // On the reader thread: closes the port, says so, and tries the same port and rate once a
    // second until the receiver is back (the link then runs as after Connect, nothing sent) or
    // the reader is stopped.
    void AwaitReceiver();
    // The running command unwinds: Halted, or cancelled by CancelCommand.
    bool CommandHalted() const { return Halted() || m_commandCancelled; }
    void AddLogRow(LogList list, std::atomic<int>& counter, const std::string& text);
    void JoinReader();
    // A line from the port into `buffer`; pauses one poll when there is no port.
    int ReadPortLine(uint8_t* buffer, int maximum);
    // The next good frame from the port into `buffer`, counted through its CR with the LF stored
    // behind (as ReadPortLine counts a line); 0 when a read ran dry or a line buffer's worth of
    // bytes completed none. A half-read frame waits in m_frameReader for the next call.
    int ReadPortFrame(uint8_t* buffer, int maximum);
    // Says once that the receiver went away, and closes the link for the window.
    void ReportReceiverGone();
    std::unique_ptr<CSerialPort> NewPort();

    IUserInterface& m_ui;
    ISettingsStore& m_settings;
    INmeaSink* m_nmeaSink = nullptr;
    IBinarySink* m_binarySink = nullptr;
    std::atomic<ITrafficObserver*> m_trafficObserver{nullptr};
    // The link clock's time when the port was opened (the traffic rows count from it).
    std::atomic<uint32_t> m_connectedAtMs{0};

    std::unique_ptr<CSerialPort> m_pPort;
    int m_portNumber = 1;
    int m_baudIndex = 0;
    std::string m_firmwarePath;

    std::atomic<ReaderMode> m_readerMode{ModeIdle};
    std::atomic<ReaderMode> m_outputMode{ModeNmea};
    std::atomic<bool> m_readerRunning{false};
    std::atomic<bool> m_dataReceived{false};
    std::atomic<bool> m_linkClosed{true};
    std::atomic<bool> m_timerRunning{false};
    std::atomic<bool> m_commandRunning{false};
    std::atomic<bool> m_commandCancelled{false};
    // Set by RequestStop: waits end, writes and reopening stop, until the next Connect.
    std::atomic<bool> m_stopRequested{false};
    // Set when reopening found the device gone; the port object itself says so otherwise.
    std::atomic<bool> m_receiverGone{false};
    std::atomic<bool> m_disconnectReported{false};
    std::atomic<bool> m_reconnect{true};
    std::atomic<bool> m_waitingForReceiver{false};

    // One spare byte: the LF behind a full line is readable there (it is 0 when none came).
    std::array<uint8_t, kLineBufferSize + 1> m_lineBuffer{};
    // ACK waits read lines into its first kReplyBufferSize bytes; replies come as whole frames.
    std::array<uint8_t, kLineBufferSize> m_replyBuffer{};
    // Frames for ReadPortFrame; used by the reader or by the one command, never both at once.
    FrameAssembler m_frameReader{kMaxFramePayload};
    std::vector<uint8_t> m_frame;
    uint32_t m_elapsedMs = 0;
    // Rows added by the reader or a command's worker, read by the front end.
    std::atomic<int> m_connectRow{0};
    std::atomic<int> m_binaryRow{0};
    std::atomic<int> m_thirdRow{0};

    std::mutex m_statusLock;
    // BeginCommand's check and claim in one step: a TTFF series starts its restarts from its own
    // thread while the front end may start a command.
    std::mutex m_beginLock;
    // Guards starting and joining the reader and worker threads (not one of the data locks).
    std::mutex m_threadLock;
    // Held while m_pPort is replaced, so CancelRead from another thread never sees a dead port.
    mutable std::mutex m_portSwapLock;
    // Held for each write, so that once RequestStop returns no write is under way.
    std::mutex m_writeLock;
    std::thread m_readerThread;
    // CPU seconds of the reader threads that ended; the running one adds its own when it ends.
    std::mutex m_readerCpuLock;
    double m_endedReadersCpu = 0;
    bool m_readerCpuBanked = false;
    std::thread m_worker;
    std::function<void()> m_onConnect;
};

}  // namespace orbilux
