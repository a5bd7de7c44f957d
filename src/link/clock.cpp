/*
 * Reads the steady clock, so setting the system's date does not disturb a wait, and hands out the
 * process-wide clock through an atomic pointer.
 */
#include "link/clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace orbilux {

namespace {

uint64_t SteadyMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};

}  // namespace

uint32_t SystemClock::NowMs() {
    return static_cast<uint32_t>(SteadyMicros() / 1000);
}

void SystemClock::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The other methods divide by the factor, so zero or less becomes 1.0.
ScaledClock::ScaledClock(double factor) : m_factor(factor > 0 ? factor : 1.0) {}

uint32_t ScaledClock::NowMs() {
    return static_cast<uint32_t>(static_cast<double>(SteadyMicros()) * m_factor / 1000.0);
}

void ScaledClock::SleepMs(uint32_t ms) {
    // Microseconds keep short sleeps from vanishing: 5 ms at factor 100 are 50.
    auto micros = static_cast<int64_t>(ms * 1000.0 / m_factor);
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

uint32_t ScaledClock::RealMs(uint32_t ms) {
    return static_cast<uint32_t>(std::ceil(ms / m_factor));
}

Clock& GetClock() {
    return *g_clock.load();
}

void SetClock(Clock* clock) {
    // Only the pointer is kept, so an installed clock must outlive its use.
    g_clock.store(clock ? clock : &g_systemClock);
}

}  // namespace orbilux
