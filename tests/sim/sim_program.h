#pragma once

#include <string>

namespace orbilux::sim::testing {

// The simulator program as the build made it, for tests that start it.
inline const std::string kSimulator = ORBILUX_BINARY_DIR "/sim/orbilux-sim";

}  // namespace orbilux::sim::testing
