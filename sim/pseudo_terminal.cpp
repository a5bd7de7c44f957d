/*
 * Creates a pseudo-terminal pair and passes bytes through its master, while a descriptor kept on
 * the slave lets this side see the host's line rate and unread bytes and flush them. Open comes
 * first and may be repeated, as it closes the earlier pair. A descriptor of -1 means closed, and
 * the methods test for it before use. If the slave alone cannot be opened, data still flows, but
 * what depends on that descriptor is missing.
 */
#include "sim/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "link/termios_speed.h"

namespace orbilux::sim {

namespace {

// What the host's line discipline holds unread before a real port would overrun.
constexpr int kHostQueueBytes = 4096;

}  // namespace

PseudoTerminal::~PseudoTerminal() {
    Close();
}

bool PseudoTerminal::Open() {
    Close();
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        return false;
    }
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        // Closing may overwrite errno, and the caller is to see why the set-up failed.
        const int saved = errno;
        ::close(master);
        errno = saved;
        return false;
    }
    char name[PATH_MAX] = {};
    if (ptsname_r(master, name, sizeof name) != 0) {
        const int saved = errno;
        ::close(master);
        errno = saved;
        return false;
    }
    // Non-blocking: when no host drains the line, what the receiver says is lost, as on a wire.
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The members are set once the steps that can fail the call are past, so a failed Open leaves
    // the object closed.
    m_master = master;
    m_slavePath = name;
    m_slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeeper >= 0) {
        // Raw from the start, so nothing the receiver sends is echoed or translated.
        termios tio{};
        if (tcgetattr(m_slaveKeeper, &tio) == 0) {
            cfmakeraw(&tio);
            // 9600 bit/s stands until the host sets a rate of its own.
            cfsetispeed(&tio, B9600);
            cfsetospeed(&tio, B9600);
            tcsetattr(m_slaveKeeper, TCSANOW, &tio);
        }
    }
    return true;
}

// Resets whatever it releases, so calling it again, as Open and the destructor may, does nothing.
// SlavePath keeps the old name until the next Open.
void PseudoTerminal::Close() {
    if (!m_linkPath.empty()) {
        ::unlink(m_linkPath.c_str());
        m_linkPath.clear();
    }
    if (m_slaveKeeper >= 0) {
        ::close(m_slaveKeeper);
        m_slaveKeeper = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

// The old link goes first because symlink fails on an existing path. The path is remembered on
// success alone, since Close deletes whatever it names.
bool PseudoTerminal::LinkTo(const std::string& path) {
    if (m_master < 0) {
        return false;
    }
    ::unlink(path.c_str());
    if (::symlink(m_slavePath.c_str(), path.c_str()) != 0) {
        return false;
    }
    m_linkPath = path;
    return true;
}

int PseudoTerminal::HostLineRate() const {
    if (m_slaveKeeper < 0) {
        return 0;
    }
    termios tio{};
    // Terminal settings belong to the device, not to a descriptor, so this one shows what the host
    // has set through its own.
    if (tcgetattr(m_slaveKeeper, &tio) != 0) {
        return 0;
    }
    return RateForTermiosSpeed(cfgetospeed(&tio));
}

bool PseudoTerminal::Write(const uint8_t* data, int length) {
    // A host that does not read lets the line fill up; a UART then overruns and drops what it
    // cannot hold instead of stalling the sender.
    if (m_slaveKeeper >= 0) {
        int unread = 0;
        // With 4000 bytes unread, 200 more would pass the limit: the 4000 old ones are thrown away
        // and the new ones kept.
        if (::ioctl(m_slaveKeeper, FIONREAD, &unread) == 0 && unread + length > kHostQueueBytes) {
            tcflush(m_slaveKeeper, TCIFLUSH);
        }
    }
    int done = 0;
    int stalls = 0;
    while (done < length && m_master >= 0) {
        const ssize_t n = ::write(m_master, data + done, static_cast<size_t>(length - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A full line is flushed and waited for up to ten times in one call, 100 ms at most each,
        // so a stuck host holds the sender for about a second. Progress in between does not reset
        // the count, and part of the data may be out when the call fails.
        if (n < 0 && errno == EAGAIN && ++stalls <= 10) {
            if (m_slaveKeeper >= 0) {
                tcflush(m_slaveKeeper, TCIFLUSH);
            }
            pollfd pfd{m_master, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
            continue;
        }
        return false;
    }
    return done == length;
}

int PseudoTerminal::HostUnread() const {
    int unread = 0;
    if (m_slaveKeeper < 0 || ::ioctl(m_slaveKeeper, FIONREAD, &unread) != 0) {
        return 0;
    }
    return unread;
}

bool PseudoTerminal::Write(const std::string& text) {
    return Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

int PseudoTerminal::Read(uint8_t* buffer, int maximum, int timeoutMs) {
    if (m_master < 0) {
        return -1;
    }
    pollfd pfd{m_master, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, timeoutMs);
    if (ready <= 0) {
        // A wait interrupted by a signal counts as a time-out, so it may return early.
        return ready < 0 && errno != EINTR ? -1 : 0;
    }
    if (!(pfd.revents & POLLIN)) {
        // POLLHUP without data: no host has the slave open.
        return 0;
    }
    const ssize_t n = ::read(m_master, buffer, static_cast<size_t>(maximum));
    if (n < 0) {
        // Linux reports EIO on a master whose slave nobody has open; that means no data yet, not a
        // broken terminal.
        return errno == EAGAIN || errno == EINTR || errno == EIO ? 0 : -1;
    }
    return static_cast<int>(n);
}

// Also 0 when the terminal is closed or the query fails, so 0 does not prove that it is open.
int PseudoTerminal::Pending() const {
    int queued = 0;
    if (m_master < 0 || ::ioctl(m_master, FIONREAD, &queued) != 0) {
        return 0;
    }
    return queued;
}

void PseudoTerminal::Drain() {
    if (m_master >= 0) {
        tcflush(m_master, TCIFLUSH);
    }
}

}  // namespace orbilux::sim
