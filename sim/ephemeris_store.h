#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ephemeris/ephemeris_record.h"

namespace orbilux::sim {

using EphemerisStore = std::array<EphemerisRecord, kEphemerisSvCount>;

// The ephemeris a receiver holds after a while under the scenario's sky (seed as Scenario::seed):
// plausible data for every SV that passes overhead in the first hours, an empty record (SV number,
// zero data) for the rest. The same seed gives the same bytes.
EphemerisStore SeededEphemerisStore(uint32_t seed);

// Writes the store as a 2752-byte ephemeris file; false with errno set when that fails.
bool WriteEphemerisStore(const EphemerisStore& store, const std::string& path);

// How the receiver spoils its ephemeris transfer.
struct EphemerisFaults {
    // "All SVs" sends only the first this many records (0-32).
    int recordLimit = kEphemerisSvCount;
    // Before record K (1-32; 0 none) goes out a broken data frame: its checksum wrong, or
    // (badLength) its length byte 0x10 with a checksum over 16 bytes.
    int brokenBefore = 0;
    bool badLength = false;
    // An NMEA sentence goes out between data frames.
    bool nmeaBetween = false;
    // A 0x31 or 0x32 record for this SV (1-32; 0 none) is refused, or (ignoreSv) never answered.
    int refuseSv = 0;
    int ignoreSv = 0;

    friend bool operator==(const EphemerisFaults&, const EphemerisFaults&) = default;
};

}  // namespace orbilux::sim
