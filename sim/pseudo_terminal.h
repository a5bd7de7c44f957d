#pragma once

#include <cstdint>
#include <string>

namespace orbilux::sim {

// The receiver's end of a pseudo-terminal. The host opens SlavePath() (or the stable link made
// by LinkTo) as its serial port; this side reads what the host writes and writes what a receiver
// would send.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens a new master; false with errno set on failure.
    bool Open();
    // Closes the master: the host sees the device vanish, as when a receiver is unplugged.
    void Close();
    bool IsOpen() const { return m_master >= 0; }

    const std::string& SlavePath() const { return m_slavePath; }
    // A symbolic link at `path` to the slave (replacing an old link); removed again by Close.
    bool LinkTo(const std::string& path);
    const std::string& LinkPath() const { return m_linkPath; }

    // The line rate the host has set on its side (bit/s), 0 when unknown.
    int HostLineRate() const;
    // Bytes the host has not read yet (0 when unknown).
    int HostUnread() const;

    // Writes all of `data` (retrying short writes); false when the master is gone.
    bool Write(const uint8_t* data, int length);
    bool Write(const std::string& text);
    // Reads what is there, waiting at most `timeoutMs`; returns the count, 0 on time-out, -1 on
    // error.
    int Read(uint8_t* buffer, int maximum, int timeoutMs);
    // Bytes the host wrote that are not read yet.
    int Pending() const;
    // Discards what the host wrote.
    void Drain();

    int MasterFd() const { return m_master; }

private:
    int m_master = -1;
    // Held open so the slave's termios (the host's rate) survives the host closing and reopening.
    int m_slaveKeeper = -1;
    std::string m_slavePath;
    std::string m_linkPath;
};

}  // namespace orbilux::sim
