#include "sim/link_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orbilux::sim {

namespace {

// A lock file replaced between our open and our lock is retried this often before giving up.
constexpr int kAttempts = 5;

// The descriptor still names the file at `path`, not one its owner removed meanwhile.
bool StillAt(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

LinkLock::~LinkLock() {
    Release();
}

bool LinkLock::Acquire(const std::string& linkPath) {
    const std::string lockPath = linkPath + ".lock";
    if (m_fd >= 0 && lockPath == m_lockPath) {
        return true;
    }
    Release();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error == EWOULDBLOCK ? EBUSY : error;
            return false;
        }
        if (StillAt(fd, lockPath)) {
            m_fd = fd;
            m_lockPath = lockPath;
            return true;
        }
        ::close(fd);
    }
    errno = EBUSY;
    return false;
}

void LinkLock::Release() {
    if (m_fd < 0) {
        return;
    }
    // Removed while still locked, so nobody can lock the old file and think the link is theirs.
    ::unlink(m_lockPath.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_lockPath.clear();
}

}  // namespace orbilux::sim
