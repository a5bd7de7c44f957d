/*
 * Polls the terminal with the mutex released, raising m_waiting only around the poll so that
 * Settled can recognise a blocked thread.
 */
#include "sim/input_wait.h"

#include <poll.h>

namespace orbilux::sim {

void InputWait::Wait(std::mutex& mutex, const PseudoTerminal& pty, int timeoutMs) {
    int master = -1;
    {
        std::lock_guard lock(mutex);
        master = pty.MasterFd();
    }
    if (master < 0) {
        return;
    }
    pollfd ready{master, POLLIN, 0};
    m_waiting = true;
    ::poll(&ready, 1, timeoutMs);
    m_waiting = false;
}

}  // namespace orbilux::sim
