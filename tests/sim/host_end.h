#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/termios_speed.h"

namespace orbilux::sim::testing {

// The host's side of the line, opened the plain POSIX way: raw 8N1 at one rate, non-blocking.
class HostEnd {
public:
    HostEnd() = default;
    ~HostEnd() { Close(); }
    HostEnd(const HostEnd&) = delete;
    HostEnd& operator=(const HostEnd&) = delete;

    bool Open(const std::string& path, int rate) {
        Close();
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            return false;
        }
        termios tio{};
        if (tcgetattr(m_fd, &tio) != 0) {
            Close();
            return false;
        }
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        if (tcsetattr(m_fd, TCSANOW, &tio) != 0 || !SetRate(rate)) {
            Close();
            return false;
        }
        return true;
    }

    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    bool SetRate(int rate) {
        termios tio{};
        const speed_t speed = TermiosSpeedFor(rate);
        if (m_fd < 0 || speed == B0 || tcgetattr(m_fd, &tio) != 0) {
            return false;
        }
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        return tcsetattr(m_fd, TCSANOW, &tio) == 0;
    }

    // Drops what arrived so far (read or not), as a host does before it sends a command.
    void Purge() {
        tcflush(m_fd, TCIFLUSH);
        received.clear();
        chunks.clear();
    }

    bool Write(const std::vector<uint8_t>& bytes) {
        return ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Reads into `received` until `done(received)` holds or `limitMs` passes; true if it held.
    bool ReadUntil(const std::function<bool(const std::string&)>& done, int limitMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done(received)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
                return done(received);
            }
        }
        return true;
    }

    // Reads for `ms` and returns all received so far.
    std::string ReadFor(int ms) {
        ReadUntil([](const std::string&) { return false; }, ms);
        return received;
    }

    // Waits up to `ms` for data; false once the device is gone (read gave 0 or failed).
    bool ReadSome(int ms) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, ms) <= 0) {
            return true;
        }
        char chunk[1024];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            received.append(chunk, static_cast<size_t>(n));
            chunks.push_back(static_cast<int>(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return true;
        }
        gone = true;
        goneErrno = n < 0 ? errno : 0;
        return false;
    }

    std::string received;
    // Sizes of the reads that made up `received`.
    std::vector<int> chunks;
    bool gone = false;
    int goneErrno = 0;

private:
    int m_fd = -1;
};

inline std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace orbilux::sim::testing
