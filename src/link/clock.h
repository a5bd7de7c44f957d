#pragma once

#include <cstdint>

namespace orbilux {

// The millisecond clock every wait and pause of the link reads. Tests install a scaled clock
// so that a 10000 ms time-out runs in a fraction of a second while the logic stays the same.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
    // How long `ms` of this clock last in real milliseconds (rounded up), for a wait that blocks
    // in the kernel instead of sleeping through SleepMs.
    virtual uint32_t RealMs(uint32_t ms) { return ms; }
};

// Real time.
class SystemClock : public Clock {
public:
    uint32_t NowMs() override;
    void SleepMs(uint32_t ms) override;
};

// Time that runs `factor` times faster than real time.
class ScaledClock : public Clock {
public:
    explicit ScaledClock(double factor);
    uint32_t NowMs() override;
    void SleepMs(uint32_t ms) override;
    uint32_t RealMs(uint32_t ms) override;

private:
    double m_factor;
};

// The process-wide clock; SystemClock unless a test installed another one.
Clock& GetClock();
void SetClock(Clock* clock);  // nullptr restores the system clock

// Milliseconds since `start`, as the unsigned difference that survives wrap-around.
inline uint32_t ElapsedMs(uint32_t start) {
    return GetClock().NowMs() - start;
}

}  // namespace orbilux
