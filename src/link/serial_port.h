#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace orbilux {

class IUserInterface;

// A process-wide flag that also wakes every read waiting on a port when it is set.
class AbortFlag {
public:
    AbortFlag();
    AbortFlag(const AbortFlag&) = delete;
    AbortFlag& operator=(const AbortFlag&) = delete;
    AbortFlag& operator=(bool on);
    operator bool() const { return m_on.load(); }
    // Readable while the flag is set (-1 when no descriptor could be made).
    int WakeFd() const { return m_wakeFd; }

private:
    std::atomic<bool> m_on{false};
    int m_wakeFd = -1;
};

// Set while an FTP transfer is being cancelled; every read checks it and returns 0.
extern AbortFlag g_abortTransfer;

// Why the last Open failed, for the caller's message.
enum class OpenError { None, NoDevice, PermissionDenied, Busy, Settings, Other };

// The one path between the tool and the receiver: a serial device opened by port number at a baud
// index. Reads serve from a receive buffer that one `read` fills with whatever the driver holds;
// an empty buffer waits in poll() on the device and a wake-up descriptor, so that no read blocks
// for more than about 200 ms of silence and a cancel ends a wait at once.
class CSerialPort {
public:
    CSerialPort();
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // 1 on success (and at once when already open), 0 on failure, silently.
    int Open(int portNumber, int baudIndex);
    void Close();
    bool IsOpen() const { return m_open; }

    // Writes in pieces of at most 512 bytes; returns `length` when open, 0 when not.
    int Write(const uint8_t* data, int length);

    // Bytes delivered, 0 (cancel, abort, overrun purge, not open) or -1 (about 200 polls, no data).
    // `purgeOverrun` false keeps a long queue (a bulk transfer that reads what is queued).
    int ReadBytes(uint8_t* buffer, int count, bool purgeOverrun = true);
    // Up to CR LF: counts bytes including CR, stores the LF behind them uncounted.
    int ReadLine(uint8_t* buffer, int maximum);
    // Up to a NUL (stored, not counted).
    int ReadString(uint8_t* buffer, int maximum);
    // One ephemeris reply frame (93 bytes + LF) or the ACK of message 0x30.
    int ReadEphemerisReply(uint8_t* buffer, int maximum);

    // 8N1 at kBaudRates[baudIndex], then an 800 ms settle; 0 after a message on failure.
    int SetBaudRate(uint8_t baudIndex);
    // A read in progress (or the next one) returns 0 at once.
    void CancelRead();
    // Forgets a cancel request that no read took up (the reader stopped before its next read).
    void ClearCancel() { m_cancelRequest = false; }
    // Ends a wait in progress (a read's or WaitForWake's) so that its thread looks at its flags
    // again; a read goes on waiting unless it was cancelled. Safe from any thread.
    void Wake();
    // Blocks until Wake or CancelRead, until `realMs` real milliseconds passed, or with
    // `untilInput` until input is queued. The reader's pauses and idle mode wait here.
    void WaitForWake(uint32_t realMs, bool untilInput);

    // Discards the input queue and the receive buffer (PurgeInput).
    void PurgeInput();
    // Bytes waiting: the driver's input queue plus the receive buffer.
    int QueuedBytes() const;

    OpenError LastOpenError() const { return m_lastError; }
    // A user-facing explanation of the last Open failure ("" when none).
    std::string LastOpenErrorText() const { return m_lastErrorText; }
    // The device vanished while open (unplugged); reads return 0.
    bool IsDisconnected() const { return m_disconnected; }
    const std::string& DevicePath() const { return m_path; }
    // Where SetBaudRate reports its failures; none by default.
    void SetUserInterface(IUserInterface* ui) { m_ui = ui; }
    // Tests watch the piece lengths of Write.
    void SetWriteObserver(std::function<void(int)> observer) {
        m_writeObserver = std::move(observer);
    }
    int BaudIndex() const { return m_baudIndex; }

private:
    void FailOpen(OpenError error, std::string text);
    // Sets the error and its text for an errno of open or of the calls that follow it.
    void FailOpenErrno(int error);
    // One piece, written fully unless the line stays blocked for a second.
    void WritePiece(const uint8_t* data, int length);
    // FIONREAD; false when the device no longer answers (unplugged).
    bool ReadQueue(int& queued) const;
    // Records the hang-up and pauses one poll; returns the read's 0.
    int MarkDisconnected();
    // One byte as ReadBytes(byte, 1) would give it, straight from the buffer while it holds any.
    int ReadOne(uint8_t* byte);
    // Refills the empty buffer from the driver, waiting in poll() while nothing is queued: the
    // count now buffered, 0 (cancel, abort, overrun purge, hang-up) or -1 (the silence budget,
    // in microseconds and shared by one read call, ran out).
    int Fill(int64_t& silenceLeftUs, bool purgeOverrun);
    void EmptyBuffer();
    void DrainWake();

    static constexpr int kReceiveBufferSize = 4096;

    std::atomic<bool> m_cancelRequest{false};
    // An eventfd that Wake and CancelRead make readable; it lives as long as the object.
    int m_wakeFd = -1;
    // Used by the one thread that reads; m_buffered mirrors m_end - m_head for QueuedBytes.
    uint8_t m_buffer[kReceiveBufferSize];
    int m_head = 0;
    int m_end = 0;
    std::atomic<int> m_buffered{0};
    int m_fd = -1;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_disconnected{false};
    int m_baudIndex = -1;
    std::string m_path;
    OpenError m_lastError = OpenError::None;
    std::string m_lastErrorText;
    IUserInterface* m_ui = nullptr;
    std::function<void(int)> m_writeObserver;
};

}  // namespace orbilux
