#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "link/clock.h"

namespace orbilux::test {

// Link time for tests against a receiver on a thread of its own (the simulated or a scripted one):
// `factor` times faster than real time while `settled` says the receiver has nothing to do, real
// time while it still has to read or act on what the host sent. The receiver runs in real time,
// and on a loaded machine its thread may not run at all during a few sped-up milliseconds: a host
// that then changed its rate would turn the unread command into noise, and a reply wait would end
// before the receiver could answer. The time-out paths of a silent receiver stay sped up.
class PacedClock : public Clock {
public:
    PacedClock(double factor, std::function<bool()> settled)
        : m_factor(std::max(factor, 1.0)), m_settled(std::move(settled)) {}

    uint32_t NowMs() override {
        const bool settled = m_settled();
        std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        const double realMs = std::chrono::duration<double, std::milli>(now - m_lastReal).count();
        m_lastReal = now;
        m_linkMs += realMs * (settled ? m_factor : 1.0);
        return static_cast<uint32_t>(static_cast<uint64_t>(m_linkMs));
    }

    void SleepMs(uint32_t ms) override {
        using Ms = std::chrono::duration<double, std::milli>;
        const uint32_t start = NowMs();
        // Never longer than `ms` of real time: link time runs at least as fast as real time.
        for (uint32_t elapsed = 0; elapsed < ms; elapsed = NowMs() - start) {
            std::this_thread::sleep_for(std::min(Ms(ms - elapsed) / m_factor, Ms(1.0)));
        }
    }

    // A wait that blocks in the kernel ends at the sped-up time; the caller reads NowMs after it.
    uint32_t RealMs(uint32_t ms) override {
        return static_cast<uint32_t>(std::ceil(ms / m_factor));
    }

private:
    const double m_factor;
    const std::function<bool()> m_settled;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_lastReal = std::chrono::steady_clock::now();
    // Starts like the other clocks, far from zero, so a wait does not begin at a wrap-around.
    double m_linkMs = 1e6;
};

}  // namespace orbilux::test
