#pragma once

#include <cstdint>
#include <vector>

namespace orbilux {

// What the frame reader counts of a frame: through the CR, the LF stored behind.
inline int CountOf(const std::vector<uint8_t>& frame) {
    return static_cast<int>(frame.size()) - 1;
}

}  // namespace orbilux
