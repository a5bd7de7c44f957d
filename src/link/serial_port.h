#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace orbilux {

class IUserInterface;

// Set while an FTP transfer is being cancelled; every read checks it and returns 0.
extern std::atomic<bool> g_abortTransfer;

// Why the last Open failed, for the caller's message.
enum class OpenError { None, NoDevice, PermissionDenied, Busy, Settings, Other };

// The one path between the tool and the receiver: a serial device opened by port number at a baud
// index, read with 1 ms polls so that no read blocks for more than about 200 ms and a cancel takes
// effect within one poll.
class CSerialPort {
public:
    CSerialPort() = default;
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
    // A read in progress (or the next one) returns 0 within one poll.
    void CancelRead() { m_cancelRequest = true; }

    // Discards the input queue (PurgeInput).
    void PurgeInput();
    // Bytes waiting in the driver's input queue.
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
    bool HungUp() const;
    // Records the hang-up and pauses one poll; returns the read's 0.
    int MarkDisconnected();

    std::atomic<bool> m_cancelRequest{false};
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
