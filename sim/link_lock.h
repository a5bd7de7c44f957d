#pragma once

#include <string>

namespace orbilux::sim {

// Claims a link path for one simulator: an advisory lock on PATH.lock beside the link, held while
// the simulator serves it. The kernel drops the lock when its process dies, so the link a killed
// simulator left behind is free to take over, while a running one's is not.
class LinkLock {
public:
    LinkLock() = default;
    ~LinkLock();
    LinkLock(const LinkLock&) = delete;
    LinkLock& operator=(const LinkLock&) = delete;

    // True when `linkPath` is ours (already or now); false with errno EBUSY when another simulator
    // holds it, or another errno when the lock file cannot be made.
    bool Acquire(const std::string& linkPath);
    // Gives the path up and removes the lock file.
    void Release();

private:
    int m_fd = -1;
    std::string m_lockPath;
};

}  // namespace orbilux::sim
