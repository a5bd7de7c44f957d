/*
 * Makes up a table of ephemeris records from a seed and stores such a table as a file.
 * SeededEphemerisStore first marks the satellites SkyAt shows, then fills one record per SV;
 * WriteEphemerisStore puts the records out back to back with no header. Neither keeps state
 * between calls.
 */
#include "sim/ephemeris_store.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include "sim/scenario_motion.h"

namespace orbilux::sim {

EphemerisStore SeededEphemerisStore(uint32_t seed) {
    std::array<bool, kEphemerisSvCount + 1> seen{};
    // The sky every ten minutes over four hours: what a receiver left running would have heard.
    for (int minute = 0; minute <= 240; minute += 10) {
        for (const SkySatellite& satellite : SkyAt(minute * 60.0, seed)) {
            if (satellite.prn >= 1 && satellite.prn <= kEphemerisSvCount) {
                seen[static_cast<size_t>(satellite.prn)] = true;
            }
        }
    }
    EphemerisStore store;
    for (int sv = 1; sv <= kEphemerisSvCount; ++sv) {
        EphemerisRecord& record = store[static_cast<size_t>(sv - 1)];
        // Set before the check below, so an SV that never showed up still carries its number.
        record.bytes[0] = 0;
        record.bytes[1] = static_cast<uint8_t>(sv);
        if (!seen[static_cast<size_t>(sv)]) {
            continue;
        }
        // Each SV has a generator of its own, so its bytes don't depend on which others were seen;
        // seed 1 and SV 5 start from 136.
        std::minstd_rand random(seed * 131u + static_cast<uint32_t>(sv));
        // Subframe words as a receiver keeps them: mostly busy bits, now and then a zero byte.
        for (int i = 2; i < kEphemerisRecordSize; ++i) {
            const uint32_t value = random();
            record.bytes[static_cast<size_t>(i)] =
                value % 9 == 0 ? 0 : static_cast<uint8_t>(1 + value % 255);
        }
    }
    return store;
}

bool WriteEphemerisStore(const EphemerisStore& store, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = true;
    for (const EphemerisRecord& record : store) {
        written = written && std::fwrite(record.bytes.data(), 1, record.bytes.size(), file) ==
                                 record.bytes.size();
    }
    // fclose may overwrite errno, so the code of a failed write is kept and takes precedence over
    // fclose's own.
    const int error = errno;
    if (std::fclose(file) != 0 || !written) {
        errno = written ? errno : error;
        return false;
    }
    return true;
}

}  // namespace orbilux::sim
