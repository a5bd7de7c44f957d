#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "nmea/nmea_records.h"

namespace orbilux {

// The View page's texts from the display copy of the status. The window and the CLI both show
// them; nullopt means the field keeps the text it has.

// Satellites of the first `satellitesInView` table entries (at most the table's 16) that the
// GSA lists as used in the fix.
int UsedSatelliteCount(const GsaRecord& gsa, const SatelliteTable& table, int satellitesInView);
// Satellites of every system that a GSA of theirs lists as used.
int UsedSatelliteCount(const SkyTable& sky);

// The status line: fix state, used satellites and time to first fix while GGA comes; the RMC
// mode and used satellites when only RMC does; unchanged when neither says anything.
std::optional<std::string> FixStatusText(const StatusRecords& display, int usedSatellites,
                                         uint16_t ttffSeconds);

// "year/month/day" from ZDA, else from RMC; unchanged when neither carries a whole date.
std::optional<std::string> DateText(const StatusRecords& display);

struct PositionTexts {
    std::string longitude;
    std::string latitude;
};

// From the first of GGA, GLL and RMC that carries a longitude; "0 0' 0''" for both without one.
PositionTexts PositionText(const StatusRecords& display);

// ddmm.mmmm (or dddmm.mmmm) as "d m' s.ss'' H", for example 2503.1234 N gives "25 3' 7.40'' N".
std::string CoordinateText(double value, char hemisphere);

std::string HdopText(const StatusRecords& display);
// km/h, from VTG, else from the RMC speed in knots.
std::string SpeedText(const StatusRecords& display);
std::string AltitudeText(const StatusRecords& display);
// Course from RMC, else the true course from VTG.
std::string DirectionText(const StatusRecords& display);

}  // namespace orbilux
