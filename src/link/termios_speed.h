#pragma once

#include <termios.h>

namespace orbilux {

// Line rates in bit/s and the termios speed constants that carry them, in one table.
struct TermiosSpeed {
    int rate;
    speed_t speed;
};

inline constexpr TermiosSpeed kTermiosSpeeds[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

// B0 for a rate termios cannot set.
inline constexpr speed_t TermiosSpeedFor(int rate) {
    for (const auto& entry : kTermiosSpeeds) {
        if (entry.rate == rate) {
            return entry.speed;
        }
    }
    return B0;
}

// 0 for a speed outside the table.
inline constexpr int RateForTermiosSpeed(speed_t speed) {
    for (const auto& entry : kTermiosSpeeds) {
        if (entry.speed == speed) {
            return entry.rate;
        }
    }
    return 0;
}

}  // namespace orbilux
