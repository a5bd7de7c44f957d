#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace orbilux {

class LinkController;

// What a command on its worker and the window that follows it (the firmware progress window, a
// wait window) tell each other. Shared by both through a shared_ptr, so either may go first.
//
//  - The window calls Opened() once it shows; the worker writes nothing to the window's
//    ProgressSink before that.
//  - The worker calls RequestClose() when the window may close by itself (after success, or a
//    time-out it closes on); the window's timer polls CloseRequested().
//  - The worker calls Finish() when it ends, on every path; no status or percent for the window
//    comes after it. Cancel only hides the window, and the window object is destroyed only once
//    Finished() holds, so the worker never writes into a window that is gone.
class CommandWindowSignals {
public:
    void Opened();
    // Blocks until Opened(); false when the link closes or halts first (the command then ends).
    bool WaitUntilOpened(const LinkController& link);
    bool IsOpened() const { return m_opened; }

    void RequestClose() { m_closeRequested = true; }
    bool CloseRequested() const { return m_closeRequested; }

    // A wait window's Cancel, for a command that stops on it (the ephemeris read does; others may
    // only hide the window). The worker polls CancelRequested().
    void RequestCancel() { m_cancelRequested = true; }
    bool CancelRequested() const { return m_cancelRequested; }

    void Finish() { m_finished = true; }
    bool Finished() const { return m_finished; }

private:
    std::mutex m_mutex;
    std::condition_variable m_openedChanged;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_closeRequested{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelRequested{false};
};

}  // namespace orbilux
