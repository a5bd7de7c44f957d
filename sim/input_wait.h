#pragma once

#include <atomic>
#include <mutex>

#include "sim/pseudo_terminal.h"

namespace orbilux::sim {

// A receiver thread's wait for the host's bytes. It holds the terminal's lock only to look the
// terminal up, so Settled answers at once while the thread waits (a sped-up test clock asks it
// on every reading).
class InputWait {
public:
    // Waits up to `timeoutMs` for input on `pty`, which `mutex` guards. The caller reads under
    // the lock afterwards and checks there that the terminal is still open.
    void Wait(std::mutex& mutex, const PseudoTerminal& pty, int timeoutMs);
    // Whether the thread waits with nothing unread, or the terminal is closed; `pty`'s lock held.
    bool Settled(const PseudoTerminal& pty) const {
        return !pty.IsOpen() || (m_waiting && pty.Pending() == 0);
    }

private:
    std::atomic<bool> m_waiting{false};
};

}  // namespace orbilux::sim
