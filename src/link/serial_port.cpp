#include "link/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "link/baud_rates.h"
#include "link/clock.h"
#include "link/port_map.h"
#include "link/termios_speed.h"
#include "link/timing.h"
#include "link/user_interface.h"

namespace orbilux {

std::atomic<bool> g_abortTransfer{false};

namespace {

constexpr int kWritePiece = 512;
constexpr int kWritePieceWaitMs = 1000;
constexpr int kOverrunLimit = 1000;
constexpr int kPollLimit = 200;
constexpr int kEphemerisFrameCounted = 93;
constexpr uint8_t kEphemerisAck[] = {0xA0, 0xA1, 0x00, 0x02, 0x83, 0x30, 0xB3, 0x0D, 0x0A};
constexpr int kEphemerisAckLength = static_cast<int>(sizeof kEphemerisAck);

// The 1 ms poll is real time on purpose: a scaled link clock must not turn reads into a busy loop.
void SleepOnePoll() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The name of the group that owns `path`, empty when it is root's or cannot be found.
std::string OwningGroup(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_gid == 0) {
        return {};
    }
    group entry{};
    group* found = nullptr;
    std::vector<char> scratch(4096);
    while (::getgrgid_r(info.st_gid, &entry, scratch.data(), scratch.size(), &found) == ERANGE &&
           scratch.size() < 1 << 20) {
        scratch.resize(scratch.size() * 2);
    }
    return found ? std::string(found->gr_name) : std::string{};
}

// Releases a descriptor this class opened; the exclusive flag belongs to the tty, not the
// descriptor, so it must be cleared or the device stays locked while anyone else holds it.
void ReleaseFd(int fd) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

}  // namespace

CSerialPort::~CSerialPort() {
    Close();
}

void CSerialPort::FailOpen(OpenError error, std::string text) {
    m_lastError = error;
    m_lastErrorText = std::move(text);
}

void CSerialPort::FailOpenErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            FailOpen(OpenError::NoDevice,
                     m_path +
                         " does not exist. Check that the receiver is plugged in, or pick another "
                         "port.");
            break;
        case EACCES:
        case EPERM: {
            const std::string group = OwningGroup(m_path);
            if (group.empty()) {
                FailOpen(OpenError::PermissionDenied,
                         "Permission denied on " + m_path +
                             ". Ask the administrator to give you access to it.");
            } else {
                FailOpen(OpenError::PermissionDenied, "Permission denied on " + m_path +
                                                          ". Add yourself to the group '" + group +
                                                          "' (sudo usermod -aG " + group +
                                                          " $USER), then log in again.");
            }
            break;
        }
        case EBUSY:
        case EWOULDBLOCK:
            FailOpen(OpenError::Busy,
                     m_path + " is in use by another program. Close it and try again.");
            break;
        case ENOTTY:
            FailOpen(OpenError::Other, m_path + " is not a serial port.");
            break;
        default:
            FailOpen(OpenError::Other, "Cannot open " + m_path + ": " + std::strerror(error) + ".");
            break;
    }
}

int CSerialPort::Open(int portNumber, int baudIndex) {
    if (m_open) {
        return 1;
    }
    m_lastError = OpenError::None;
    m_lastErrorText.clear();
    m_path = GlobalPortMap().DevicePath(portNumber);
    if (m_path.empty()) {
        FailOpen(OpenError::NoDevice, "COM" + std::to_string(portNumber) +
                                          " has no device. Pick another port, or assign a "
                                          "device to it in the settings.");
        return 0;
    }
    if (!IsValidBaudIndex(baudIndex)) {
        FailOpen(OpenError::Settings,
                 "Baud index " + std::to_string(baudIndex) + " is not a line rate of the port.");
        return 0;
    }

    const int fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FailOpenErrno(errno);
        return 0;
    }
    // The advisory lock also keeps a second instance out when root ignores TIOCEXCL.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        FailOpenErrno(EBUSY);
        return 0;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int error = errno;
        ::close(fd);
        FailOpenErrno(error);
        return 0;
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        const int error = errno;
        ReleaseFd(fd);
        FailOpenErrno(error);
        return 0;
    }
    // Raw 8 data bits at the rate; parity and stop bits stay as the driver has them.
    const tcflag_t kept = tio.c_cflag & (PARENB | PARODD | CSTOPB);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    tio.c_cflag |= CS8 | CREAD | CLOCAL | kept;
    const speed_t speed = TermiosSpeedFor(kBaudRates[baudIndex]);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    termios applied{};
    // tcsetattr succeeds when any change took, so read the rate back; a rate the driver kept
    // leaves errno untouched, so it gets its own reason.
    std::string reason;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0 || ::tcgetattr(fd, &applied) != 0) {
        reason = std::strerror(errno);
    } else if (::cfgetospeed(&applied) != speed) {
        const int kept = RateForTermiosSpeed(::cfgetospeed(&applied));
        reason = kept > 0 ? "the driver kept " + std::to_string(kept) + " bit/s"
                          : "the driver kept another rate";
    }
    if (!reason.empty()) {
        ReleaseFd(fd);
        FailOpen(OpenError::Settings, m_path + " refused the line settings (" +
                                          std::to_string(kBaudRates[baudIndex]) +
                                          " bit/s, 8 data bits): " + reason + ".");
        return 0;
    }

    m_fd = fd;
    m_baudIndex = baudIndex;
    m_disconnected = false;
    m_open = true;
    return 1;
}

void CSerialPort::Close() {
    if (!m_open) {
        return;
    }
    if (m_fd >= 0) {
        ReleaseFd(m_fd);
        m_fd = -1;
    }
    m_open = false;
    m_baudIndex = -1;
}

int CSerialPort::Write(const uint8_t* data, int length) {
    if (!m_open || m_fd < 0) {
        return 0;
    }
    for (int offset = 0; offset < length; offset += kWritePiece) {
        const int piece = std::min(kWritePiece, length - offset);
        WritePiece(data + offset, piece);
        if (m_writeObserver) {
            m_writeObserver(piece);
        }
    }
    return length;
}

void CSerialPort::WritePiece(const uint8_t* data, int length) {
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::milliseconds(kWritePieceWaitMs);
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(length - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now())
                    .count();
            pollfd pfd{m_fd, POLLOUT, 0};
            if (left > 0 && ::poll(&pfd, 1, static_cast<int>(left)) > 0 &&
                !(pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                continue;
            }
            if (pfd.revents & (POLLHUP | POLLERR)) {
                m_disconnected = true;
            }
            return;  // the line did not drain in time: this piece is lost, as on a wire
        }
        if (n < 0 && errno == EIO) {
            m_disconnected = true;
        }
        return;
    }
}

bool CSerialPort::ReadQueue(int& queued) const {
    queued = 0;
    if (::ioctl(m_fd, FIONREAD, &queued) != 0) {
        queued = 0;
        return false;
    }
    return true;
}

bool CSerialPort::HungUp() const {
    pollfd pfd{m_fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int CSerialPort::MarkDisconnected() {
    m_disconnected = true;
    SleepOnePoll();
    return 0;
}

int CSerialPort::ReadBytes(uint8_t* buffer, int count, bool purgeOverrun) {
    if (!m_open || m_fd < 0) {
        return 0;
    }
    if (m_disconnected) {
        // One poll's pause, so a reader that keeps asking never spins a core.
        SleepOnePoll();
        return 0;
    }
    int queued = 0;
    if (!ReadQueue(queued)) {
        return MarkDisconnected();
    }
    if (purgeOverrun && queued > kOverrunLimit) {
        PurgeInput();
        return 0;
    }
    if (count <= 0) {
        return 0;
    }

    int polls = 0;
    int total = 0;
    bool hangUpChecked = false;
    for (;;) {
        while (queued == 0) {
            if (g_abortTransfer) {
                return 0;
            }
            if (++polls >= kPollLimit) {
                return -1;
            }
            // A vanished device has an empty queue too; look once per call, not once per poll.
            if (!hangUpChecked) {
                hangUpChecked = true;
                if (HungUp()) {
                    return MarkDisconnected();
                }
            }
            SleepOnePoll();
            if (m_cancelRequest.exchange(false)) {
                return 0;
            }
            if (!ReadQueue(queued)) {
                return MarkDisconnected();
            }
        }

        const int wanted = std::min(count - total, queued);
        const ssize_t n = ::read(m_fd, buffer + total, static_cast<size_t>(wanted));
        if (n == 0 || (n < 0 && errno == EIO)) {
            return MarkDisconnected();
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                queued = 0;  // the driver took it back; wait on, within the same poll budget
                continue;
            }
            return 0;
        }
        total += static_cast<int>(n);
        if (total == count) {
            return total;
        }
        if (!ReadQueue(queued)) {
            return MarkDisconnected();
        }
        if (purgeOverrun && queued > kOverrunLimit) {
            PurgeInput();
            return 0;
        }
    }
}

int CSerialPort::ReadLine(uint8_t* buffer, int maximum) {
    int count = 0;
    if (maximum <= 0) {
        return 0;
    }
    while (!g_abortTransfer) {
        if (ReadBytes(buffer + count, 1) <= 0) {
            break;
        }
        if (buffer[count] == '\n' && count > 0 && buffer[count - 1] == '\r') {
            break;
        }
        if (++count >= maximum) {
            break;
        }
    }
    return count;
}

int CSerialPort::ReadString(uint8_t* buffer, int maximum) {
    int count = 0;
    if (maximum <= 0) {
        return 0;
    }
    for (;;) {
        if (ReadBytes(buffer + count, 1) <= 0 || buffer[count] == 0) {
            break;
        }
        if (++count >= maximum) {
            break;
        }
    }
    return count;
}

int CSerialPort::ReadEphemerisReply(uint8_t* buffer, int maximum) {
    int count = 0;
    if (maximum <= 0) {
        return 0;
    }
    for (;;) {
        if (ReadBytes(buffer + count, 1) <= 0) {
            break;
        }
        const int stored = count + 1;
        if (stored >= kEphemerisAckLength &&
            std::equal(kEphemerisAck, kEphemerisAck + kEphemerisAckLength,
                       buffer + stored - kEphemerisAckLength)) {
            break;
        }
        if (count == kEphemerisFrameCounted && buffer[count] == '\n' && buffer[count - 1] == '\r') {
            break;
        }
        if (++count >= maximum) {
            break;
        }
    }
    return count;
}

int CSerialPort::SetBaudRate(uint8_t baudIndex) {
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        const int error = errno;
        if (m_ui) {
            m_ui->ShowMessage("GetCommState failed with error " + std::to_string(error));
        }
        return 0;
    }
    int error = EINVAL;
    bool applied = false;
    if (IsValidBaudIndex(baudIndex)) {
        const speed_t speed = TermiosSpeedFor(kBaudRates[baudIndex]);
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
        tio.c_cflag |= CS8;
        termios check{};
        if (::tcsetattr(m_fd, TCSANOW, &tio) != 0 || ::tcgetattr(m_fd, &check) != 0) {
            error = errno;
        } else if (::cfgetospeed(&check) == speed) {
            applied = true;
        }
    }
    if (!applied) {
        if (m_ui) {
            m_ui->ShowMessage("SetCommState Failed with error  " + std::to_string(error));
        }
        return 0;
    }
    m_baudIndex = baudIndex;
    GetClock().SleepMs(kTiming.setBaudSettle);
    return 1;
}

void CSerialPort::PurgeInput() {
    if (m_open && m_fd >= 0) {
        ::tcflush(m_fd, TCIFLUSH);
    }
}

int CSerialPort::QueuedBytes() const {
    int queued = 0;
    if (!m_open || m_fd < 0 || !ReadQueue(queued)) {
        return 0;
    }
    return queued;
}

}  // namespace orbilux
