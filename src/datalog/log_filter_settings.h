#pragma once

#include <cstdint>

namespace orbilux {

// The data logger's settings for the whole run; never saved. Owned by the logger's code.
struct LogFilterSettings {
    int32_t maxTime = 3600;
    int32_t minTime = 5;
    int32_t maxDistance = 0;
    int32_t minDistance = 0;
    int32_t maxSpeed = 0;
    int32_t minSpeed = 0;
    uint8_t dataLogEnable = 0;
    uint8_t fifoMode = 1;
};

}  // namespace orbilux
