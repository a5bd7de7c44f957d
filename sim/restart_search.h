#pragma once

#include <cstdint>
#include <random>

#include "sim/sim_receiver.h"

namespace orbilux::sim {

// How long the receiver searches for a fix after a restart of `startMode` (1 hot, 2 warm,
// 3 cold: its option plus or minus up to the jitter, drawn from `random`, never below 0);
// any other mode, or power coming on, takes noFixSeconds.
double RestartSearchSeconds(const SimOptions& options, uint8_t startMode, std::minstd_rand& random);

}  // namespace orbilux::sim
