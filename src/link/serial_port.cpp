/*
 * Moves bytes between a serial device and its callers through a non-blocking descriptor and one
 * receive buffer. Open must succeed before reads and writes do anything. The line, string and
 * ephemeris readers fetch single bytes through ReadOne, which falls back to ReadBytes, and that
 * has Fill refill the buffer once it is empty. Waits sit in poll() on the device together with
 * eventfds, so another thread can end them. A hang-up noticed by a read, a write or a wait sets
 * m_disconnected, and reads then return 0 until the port is closed and opened again.
 */
#include "link/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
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

AbortFlag g_abortTransfer;

namespace {

constexpr int kWritePiece = 512;
// Each piece has its own budget, so a blocked write of 1300 bytes (512, 512 and 276) can take
// about three seconds.
constexpr int kWritePieceWaitMs = 1000;
// The limit itself is still accepted: 1000 waiting bytes are read, 1001 are purged.
constexpr int kOverrunLimit = 1000;
// 199 polls of 1 ms without data end a read, as they always have; poll() waits them out at once.
constexpr int64_t kSilenceLimitUs = 199'000;
constexpr int kEphemerisFrameCounted = 93;
constexpr uint8_t kEphemerisAck[] = {0xA0, 0xA1, 0x00, 0x02, 0x83, 0x30, 0xB3, 0x0D, 0x0A};
constexpr int kEphemerisAckLength = static_cast<int>(sizeof kEphemerisAck);

// The silence limit and this pause are real time on purpose: a sped-up link clock must not cut a
// line that a loaded machine delivers in pieces.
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
    // ERANGE means the buffer was too small for the group's entry, so it doubles from 4096 up to 1
    // MiB; if even that is too small, `found` stays null and the result is empty.
    while (::getgrgid_r(info.st_gid, &entry, scratch.data(), scratch.size(), &found) == ERANGE &&
           scratch.size() < 1 << 20) {
        scratch.resize(scratch.size() * 2);
    }
    // The name lies inside `scratch`, so it has to be copied before that buffer goes away.
    return found ? std::string(found->gr_name) : std::string{};
}

// Releases a descriptor this class opened; the exclusive flag belongs to the tty, not the
// descriptor, so it must be cleared or the device stays locked while anyone else holds it.
void ReleaseFd(int fd) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

// One read takes the whole eventfd counter and resets it to zero, so a single drain clears several
// signals. With the counter already at zero the non-blocking read fails with EAGAIN, which ends
// the loop; a descriptor of -1 is skipped.
void DrainEventFd(int fd) {
    uint64_t count = 0;
    while (fd >= 0 && ::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void SignalEventFd(int fd) {
    const uint64_t one = 1;
    while (fd >= 0 && ::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

using Steady = std::chrono::steady_clock;

int64_t MicrosBetween(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

// A poll() time-out in whole milliseconds that never cuts a wait short.
int PollTimeoutMs(int64_t micros) {
    // Rounds up, so 1 us gives 1 ms and 1500 us give 2 ms. Rounding down would turn the last
    // fraction into a time-out of 0 and make the caller's loop spin.
    return micros <= 0 ? 0 : static_cast<int>(std::min<int64_t>((micros + 999) / 1000, 60'000));
}

}  // namespace

AbortFlag::AbortFlag() : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

AbortFlag& AbortFlag::operator=(bool on) {
    // The descriptor stays readable exactly while the flag is set.
    if (on && !m_on.exchange(true)) {
        // The exchange lets only the change from false to true signal, so setting the flag twice
        // writes once. Fill polls this descriptor without draining it; otherwise the first reader
        // to wake would hide the abort from the others.
        SignalEventFd(m_wakeFd);
    } else if (!on && m_on.exchange(false)) {
        DrainEventFd(m_wakeFd);
    }
    return *this;
}

CSerialPort::CSerialPort() : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CSerialPort::~CSerialPort() {
    // Close does nothing on a port that is not open, so the wake-up descriptor, which exists from
    // construction on, is released separately.
    Close();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

void CSerialPort::CancelRead() {
    // The flag is set before the signal, so that a reader woken by the descriptor already finds
    // it.
    m_cancelRequest = true;
    SignalEventFd(m_wakeFd);
}

void CSerialPort::Wake() {
    SignalEventFd(m_wakeFd);
}

void CSerialPort::DrainWake() {
    DrainEventFd(m_wakeFd);
}

void CSerialPort::EmptyBuffer() {
    m_head = m_end = 0;
    m_buffered.store(0, std::memory_order_release);
}

void CSerialPort::WaitForWake(uint32_t realMs, bool untilInput) {
    // A closed or hung-up device is left out of the poll, and the call is then a plain pause that
    // a wake can end.
    bool watchInput = untilInput && m_open && !m_disconnected && m_fd >= 0;
    // Bytes in the receive buffer have already left the driver, so poll() would not report them
    // and the wait would run on with input at hand.
    if (watchInput && m_buffered.load(std::memory_order_acquire) > 0) {
        return;
    }
    // Without a wake-up descriptor the caller looks at its flags after a short slice instead.
    const int64_t limitUs = int64_t{realMs} * 1000;
    const auto deadline =
        Steady::now() +
        std::chrono::microseconds(m_wakeFd >= 0 ? limitUs : std::min<int64_t>(limitUs, 10'000));
    for (;;) {
        const int64_t left = MicrosBetween(Steady::now(), deadline);
        if (left <= 0) {
            return;
        }
        // poll() ignores entries with a negative descriptor and leaves their revents at 0, so one
        // array serves with or without the device or the wake-up descriptor.
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {watchInput ? m_fd : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, PollTimeoutMs(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return;
        }
        if (fds[0].revents & POLLIN) {
            // The signal is used up here; left in place, it would end the next wait at once.
            DrainWake();
            return;
        }
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // A device that hung up is readable for ever; the reads report it, the pause goes on.
            m_disconnected = true;
            watchInput = false;
            continue;
        }
        if (fds[1].revents & POLLIN) {
            return;
        }
    }
}

void CSerialPort::FailOpen(OpenError error, std::string text) {
    m_lastError = error;
    m_lastErrorText = std::move(text);
}

// The texts name m_path, so Open fills that in before anything can fail with an errno.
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
        // A path that opens but is no terminal, such as a plain file, ends here when the first
        // terminal ioctl refuses it.
        case ENOTTY:
            FailOpen(OpenError::Other, m_path + " is not a serial port.");
            break;
        default:
            FailOpen(OpenError::Other, "Cannot open " + m_path + ": " + std::strerror(error) + ".");
            break;
    }
}

// Works on a local descriptor and sets the port's state only after every step has succeeded. Each
// failure path releases the descriptor and leaves the port closed, with the reason in m_lastError
// and m_lastErrorText.
int CSerialPort::Open(int portNumber, int baudIndex) {
    // The arguments are not looked at here: to change the device, the port has to be closed first.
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
    // The index is checked before it is used to look up kBaudRates below.
    if (!IsValidBaudIndex(baudIndex)) {
        FailOpen(OpenError::Settings,
                 "Baud index " + std::to_string(baudIndex) + " is not a line rate of the port.");
        return 0;
    }

    // O_NONBLOCK keeps the open from waiting for a carrier and makes an empty queue answer EAGAIN,
    // on which Fill and WritePiece rely. O_NOCTTY keeps the device from becoming the controlling
    // terminal, and O_CLOEXEC keeps it out of programs started later.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FailOpenErrno(errno);
        return 0;
    }
    // The advisory lock also keeps a second instance out when root ignores TIOCEXCL.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        // Only a lock held elsewhere ends the open; if flock fails for another reason, the
        // exclusive flag below still applies.
        FailOpenErrno(EBUSY);
        return 0;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        // errno is saved first because close may overwrite it. The exclusive flag was not set, so
        // a plain close is enough; from here on ReleaseFd is needed.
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
    // CREAD turns the receiver on. CLOCAL ignores the modem control lines, so a cable without a
    // carrier signal does not look like a hang-up.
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

    // m_open is set last, so a thread that sees it true also sees the descriptor and the cleared
    // hang-up flag.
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
    // Bytes left from this connection must not be handed out after the next Open. m_disconnected
    // keeps its value until then.
    EmptyBuffer();
    m_open = false;
    m_baudIndex = -1;
}

int CSerialPort::Write(const uint8_t* data, int length) {
    if (!m_open || m_fd < 0) {
        return 0;
    }
    // 1300 bytes go out as 512, 512 and 276. The observer hears of each piece after its attempt,
    // and a piece given up on changes neither the later pieces nor the returned length.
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
    // The deadline covers the whole piece, so partial writes do not renew it.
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
            // revents starts at 0 and stays so when the time is already up and poll() is not
            // called, which keeps the hang-up test below from reading a stale value.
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

int CSerialPort::MarkDisconnected() {
    m_disconnected = true;
    SleepOnePoll();
    return 0;
}

// Returns `count` only when all the bytes have arrived. If the wait ends earlier the result is 0
// or -1, although the bytes taken so far have left the receive buffer and lie in `buffer`.
int CSerialPort::ReadBytes(uint8_t* buffer, int count, bool purgeOverrun) {
    if (!m_open || m_fd < 0) {
        return 0;
    }
    if (m_disconnected) {
        // One poll's pause, so a reader that keeps asking never spins a core.
        SleepOnePoll();
        return 0;
    }
    if (purgeOverrun) {
        int queued = 0;
        if (!ReadQueue(queued)) {
            return MarkDisconnected();
        }
        // Both places count: 600 bytes in the driver and 401 in the buffer make 1001, and
        // everything is dropped.
        if (queued + m_buffered.load(std::memory_order_relaxed) > kOverrunLimit) {
            PurgeInput();
            return 0;
        }
    }
    if (count <= 0) {
        return 0;
    }

    // One budget serves all refills of this call: if the first bytes take 150 ms to come, about 49
    // ms of silence remain for the rest.
    int64_t silenceLeftUs = kSilenceLimitUs;
    int total = 0;
    for (;;) {
        if (m_head == m_end) {
            // The overrun check of a refill looks at what the driver hands over.
            const int filled = Fill(silenceLeftUs, purgeOverrun);
            if (filled <= 0) {
                return filled;
            }
        }
        // With 10 bytes wanted and 4 buffered, this takes 4, goes round to refill, then takes up
        // to 6 more; what is left over stays for the next read.
        const int taken = std::min(count - total, m_end - m_head);
        std::memcpy(buffer + total, m_buffer + m_head, static_cast<size_t>(taken));
        m_head += taken;
        m_buffered.store(m_end - m_head, std::memory_order_release);
        total += taken;
        if (total == count) {
            return total;
        }
    }
}

int CSerialPort::Fill(int64_t& silenceLeftUs, bool purgeOverrun) {
    bool hungUp = false;
    for (;;) {
        // Reading comes before waiting, so bytes already queued need no poll(), and they are
        // delivered even when a cancel or an abort is pending.
        const ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
        if (n > 0) {
            // The buffer was empty, so all that was queued came in this read (or more than fits).
            if (purgeOverrun && n > kOverrunLimit) {
                PurgeInput();
                return 0;
            }
            m_head = 0;
            m_end = static_cast<int>(n);
            m_buffered.store(m_end, std::memory_order_release);
            return m_end;
        }
        // End of file and EIO are how a terminal reports a hang-up. After poll() has reported one,
        // any failed read counts as the end too, as no more bytes are left to take.
        if (n == 0 || errno == EIO || hungUp) {
            return MarkDisconnected();
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return 0;
        }
        // Nothing queued.
        if (g_abortTransfer) {
            return 0;
        }
        // The exchange uses up the request, so one cancel ends one read and not the next as well.
        if (m_cancelRequest.exchange(false)) {
            return 0;
        }
        if (silenceLeftUs <= 0) {
            return -1;
        }
        // If either eventfd is missing, nothing would end a long poll(), so the wait is cut into 1
        // ms slices and the flags are looked at between them.
        const bool sliced = m_wakeFd < 0 || g_abortTransfer.WakeFd() < 0;
        const int64_t waitUs = sliced ? std::min<int64_t>(silenceLeftUs, 1000) : silenceLeftUs;
        pollfd fds[3] = {
            {m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}, {g_abortTransfer.WakeFd(), POLLIN, 0}};
        const auto before = Steady::now();
        const int ready = ::poll(fds, 3, PollTimeoutMs(waitUs));
        // At least 1 us is taken off each time, so the budget runs down even when the clock shows
        // no time passed.
        silenceLeftUs -= std::max<int64_t>(MicrosBetween(before, Steady::now()), 1);
        if (ready < 0 && errno != EINTR) {
            return 0;
        }
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            DrainWake();
        }
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // The next read tells whether bytes are still there to take before the hang-up.
            hungUp = true;
        }
        // Looked at before the next read, so a cancel that came during the wait wins over bytes
        // that arrived with it; those stay queued in the driver.
        if (m_cancelRequest.exchange(false)) {
            return 0;
        }
    }
}

int CSerialPort::ReadOne(uint8_t* byte) {
    // While bytes are buffered this spares each one the FIONREAD call and overrun check of
    // ReadBytes. After a close or hang-up it steps aside, so that ReadBytes gives the answer.
    if (m_head < m_end && m_open.load(std::memory_order_relaxed) &&
        !m_disconnected.load(std::memory_order_relaxed)) {
        *byte = m_buffer[m_head++];
        m_buffered.store(m_end - m_head, std::memory_order_release);
        return 1;
    }
    return ReadBytes(byte, 1);
}

// Each byte has its own silence budget, so a slow line may take longer than 199 ms in all. When a
// read gives nothing, the bytes so far are returned as they are.
int CSerialPort::ReadLine(uint8_t* buffer, int maximum) {
    int count = 0;
    if (maximum <= 0) {
        return 0;
    }
    while (!g_abortTransfer) {
        if (ReadOne(buffer + count) <= 0) {
            break;
        }
        // For "AB" CR LF the count is 3 when the LF is stored at index 3, and 3 is returned. An LF
        // without a CR before it is an ordinary byte.
        if (buffer[count] == '\n' && count > 0 && buffer[count - 1] == '\r') {
            break;
        }
        // With `maximum` 3 the same line stops after the CR, and its LF is left for the next read.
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
        // "OK" and a NUL return 2 with the NUL at index 2. A text that reaches `maximum` first has
        // no NUL behind it, so callers must go by the count.
        if (ReadOne(buffer + count) <= 0 || buffer[count] == 0) {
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
        if (ReadOne(buffer + count) <= 0) {
            break;
        }
        // `count` leaves out the byte just read, `stored` includes it. The last nine bytes are
        // compared after each read, so the ACK is also found behind other bytes; alone it returns
        // 8.
        const int stored = count + 1;
        if (stored >= kEphemerisAckLength &&
            std::equal(kEphemerisAck, kEphemerisAck + kEphemerisAckLength,
                       buffer + stored - kEphemerisAckLength)) {
            break;
        }
        // A frame ends only with CR at index 92 and LF at index 93, giving 93. A CR LF earlier in
        // the data is passed over.
        if (count == kEphemerisFrameCounted && buffer[count] == '\n' && buffer[count - 1] == '\r') {
            break;
        }
        if (++count >= maximum) {
            break;
        }
    }
    return count;
}

// Needs an open port: without one tcgetattr fails and the first message is shown. Unlike Open, it
// also clears parity and sets one stop bit.
int CSerialPort::SetBaudRate(uint8_t baudIndex) {
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        const int error = errno;
        if (m_ui) {
            m_ui->ShowMessage("GetCommState failed with error " + std::to_string(error));
        }
        return 0;
    }
    // Stands for the cases that set no errno: an invalid index, or a driver that accepted the call
    // but kept another rate.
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
    // Changed only after the rate was read back, so a failed call leaves the index of the last
    // successful setting.
    m_baudIndex = baudIndex;
    // The settle time runs on the link clock, unlike the silence limit of the reads.
    GetClock().SleepMs(kTiming.setBaudSettle);
    return 1;
}

void CSerialPort::PurgeInput() {
    // Both stores are emptied, since a flush of the driver alone would leave older bytes to be
    // read first. Output still being sent is not touched.
    EmptyBuffer();
    if (m_open && m_fd >= 0) {
        ::tcflush(m_fd, TCIFLUSH);
    }
}

int CSerialPort::QueuedBytes() const {
    int queued = 0;
    // Gives 0 when the device no longer answers, even with bytes still buffered. Otherwise 120 in
    // the driver and 30 in the buffer give 150.
    if (!m_open || m_fd < 0 || !ReadQueue(queued)) {
        return 0;
    }
    return queued + m_buffered.load(std::memory_order_acquire);
}

}  // namespace orbilux
