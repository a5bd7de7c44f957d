#include "link/command_window.h"

#include <chrono>

#include "link/link_controller.h"

namespace orbilux {

namespace {

// How often a waiting worker looks whether the link was closed under it.
constexpr std::chrono::milliseconds kLinkCheckPeriod{10};

}  // namespace

void CommandWindowSignals::Opened() {
    {
        std::lock_guard lock(m_mutex);
        m_opened = true;
    }
    m_openedChanged.notify_all();
}

bool CommandWindowSignals::WaitUntilOpened(const LinkController& link) {
    std::unique_lock lock(m_mutex);
    while (!m_opened) {
        if (link.LinkClosed() || link.Halted()) {
            return false;
        }
        m_openedChanged.wait_for(lock, kLinkCheckPeriod);
    }
    return true;
}

}  // namespace orbilux
