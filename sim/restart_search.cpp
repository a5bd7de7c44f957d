/*
 * Turns a restart's start mode into the length of the search for a fix, a base time per mode
 * spread by a random jitter.
 */
#include "sim/restart_search.h"

#include <algorithm>

namespace orbilux::sim {

double RestartSearchSeconds(const SimOptions& options, uint8_t startMode,
                            std::minstd_rand& random) {
    if (startMode < 1 || startMode > 3) {
        return options.noFixSeconds;
    }
    const double byMode[] = {options.ttffHotSeconds, options.ttffWarmSeconds,
                             options.ttffColdSeconds};
    // Modes count from 1 and the table from 0, so a cold start, mode 3, reads byMode[2]; the guard
    // above keeps the index in range.
    double seconds = byMode[startMode - 1];
    // Without jitter nothing is drawn, so the sequence of `random` does not move on.
    if (options.ttffJitterSeconds > 0) {
        std::uniform_real_distribution<double> jitter(-options.ttffJitterSeconds,
                                                      options.ttffJitterSeconds);
        seconds = std::max(0.0, seconds + jitter(random));
    }
    return seconds;
}

}  // namespace orbilux::sim
