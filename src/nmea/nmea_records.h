#pragma once

#include <array>
#include <cstdint>

#include "nmea/talkers.h"

namespace orbilux {

// The records the sentence readers fill. Every value is 0 when its field was empty; latitude and
// longitude stay in the ddmm.mmmm / dddmm.mmmm form the receiver sends.

struct GgaRecord {
    uint16_t hour = 0;
    uint16_t minute = 0;
    float second = 0;
    double latitude = 0;
    char northSouth = 0;
    double longitude = 0;
    char eastWest = 0;
    // The quality character itself: '0' no fix, '1' GPS, '2' DGPS, '3' PPS; 0 when no GGA came.
    uint16_t fixQuality = 0;
    uint16_t satellitesUsed = 0;
    float hdop = 0;
    float altitude = 0;
    float geoidSeparation = 0;
    float differentialAge = 0;
    uint16_t differentialStation = 0;

    bool operator==(const GgaRecord&) const = default;
};

struct GsaRecord {
    char selectionMode = 0;
    // 1 none, 2 2D, 3 3D.
    uint16_t fixType = 0;
    // 0 for an empty slot.
    std::array<uint16_t, 12> satellites{};
    float pdop = 0;
    float hdop = 0;
    float vdop = 0;

    bool operator==(const GsaRecord&) const = default;
};

// One satellite as a GSV block carries it and as the satellite table keeps it.
struct SatelliteEntry {
    uint16_t satellite = 0;
    uint16_t elevation = 0;  // degrees
    uint16_t azimuth = 0;    // degrees
    uint16_t snr = 0;        // dB-Hz

    bool operator==(const SatelliteEntry&) const = default;
};

struct GsvRecord {
    uint16_t messageCount = 0;
    uint16_t messageNumber = 0;
    uint16_t satellitesInView = 0;
    std::array<SatelliteEntry, 4> blocks{};

    bool operator==(const GsvRecord&) const = default;
};

struct RmcRecord {
    uint16_t hour = 0;
    uint16_t minute = 0;
    float second = 0;
    char status = 0;  // 'A' valid, 'V' not
    double latitude = 0;
    char northSouth = 0;
    double longitude = 0;
    char eastWest = 0;
    float speedKnots = 0;
    float course = 0;
    uint16_t year = 0;  // 2000 + the two digits sent
    uint16_t month = 0;
    uint16_t day = 0;
    float magneticVariation = 0;
    char variationEastWest = 0;
    // 'A' autonomous, 'D' differential, 'E' estimated, 'N' not valid; 0 when not sent.
    char modeIndicator = 0;

    bool operator==(const RmcRecord&) const = default;
};

struct GllRecord {
    double latitude = 0;
    char northSouth = 0;
    double longitude = 0;
    char eastWest = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    float second = 0;

    bool operator==(const GllRecord&) const = default;
};

struct VtgRecord {
    float courseTrue = 0;
    float courseMagnetic = 0;
    float speedKnots = 0;
    float speedKmh = 0;
    char modeIndicator = 0;

    bool operator==(const VtgRecord&) const = default;
};

struct ZdaRecord {
    uint16_t hour = 0;
    uint16_t minute = 0;
    float second = 0;
    uint16_t day = 0;
    uint16_t month = 0;
    uint16_t year = 0;
    uint16_t zoneHours = 0;
    uint16_t zoneMinutes = 0;

    bool operator==(const ZdaRecord&) const = default;
};

inline constexpr int kSatelliteTableSize = 16;

// The satellites of the latest GSV cycles; GSV blocks are written at the write index.
struct SatelliteTable {
    std::array<SatelliteEntry, kSatelliteTableSize> entries{};
    uint16_t writeIndex = 0;  // 0..15

    bool operator==(const SatelliteTable&) const = default;
};

// One satellite of the combined sky that the parser keeps when it takes every talker.
struct SystemSatellite {
    SatelliteSystem system = SatelliteSystem::Gps;
    uint16_t satellite = 0;  // as NumberSatellite numbers it
    uint16_t elevation = 0;  // degrees
    uint16_t azimuth = 0;    // degrees
    uint16_t snr = 0;        // dB-Hz, the strongest of the satellite's signals; 0 not tracked
    // False when the GSV left elevation and azimuth empty.
    bool positionKnown = false;
    // A GSA of the current epoch lists it.
    bool used = false;

    bool operator==(const SystemSatellite&) const = default;
};

// Room for every system's satellites in view at once.
inline constexpr int kSkyTableSize = 96;

// The satellites of every system's latest whole GSV cycle, sorted by system and number.
struct SkyTable {
    std::array<SystemSatellite, kSkyTableSize> entries{};
    uint16_t count = 0;

    bool operator==(const SkyTable&) const = default;
};

// The seven sentence records: one copy of the receiver's status.
struct StatusRecords {
    GllRecord gll;
    GsaRecord gsa;
    GgaRecord gga;
    GsvRecord gsv;
    ZdaRecord zda;
    RmcRecord rmc;
    VtgRecord vtg;

    bool operator==(const StatusRecords&) const = default;
};

}  // namespace orbilux
