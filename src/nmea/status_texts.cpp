/*
 * Builds the View page's texts from the display copy of the status records. A text comes from the
 * first sentence that has a value, with 0 standing for absent. FixStatusText and DateText return
 * nullopt when no sentence helps, while the position and number texts fall back to a zero text.
 * The number of used satellites is counted separately and handed to FixStatusText.
 */
#include "nmea/status_texts.h"

#include <algorithm>
#include <cstdio>

namespace orbilux {

namespace {

constexpr double kKmhPerKnot = 1.852;
constexpr const char* kZeroCoordinate = "0 0' 0''";
constexpr const char* kZeroValue = "0.0";

std::string TwoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string TwoDecimalsOrZero(float value) {
    // An exact 0 gives "0.0", while a small value such as 0.001 is formatted and gives "0.00".
    return value != 0 ? TwoDecimals(value) : std::string(kZeroValue);
}

std::string DateFrom(uint16_t year, uint16_t month, uint16_t day) {
    return std::to_string(year) + "/" + std::to_string(month) + "/" + std::to_string(day);
}

// The quality is a character code but gsaFixType is a plain number. Quality '1' with a fix type
// other than 2 or 3 gives an empty text, and the status line then starts with its spaces.
const char* GgaFixText(uint16_t quality, uint16_t gsaFixType) {
    switch (quality) {
        case '0':
            return "Position fix unavailable!";
        case '1':
            return gsaFixType == 2 ? "Position fix 2D." : gsaFixType == 3 ? "Position fix 3D." : "";
        case '2':
            return "Valid Position fix, DGPS mode!";
        case '3':
            return "PPS mode, fix valid!";
        default:
            return "";
    }
}

const char* RmcModeText(char mode) {
    switch (mode) {
        case 'N':
            return "Data not Valid!";
        case 'A':
            return "Autonomous mode!";
        case 'D':
            return "DGPS mode!";
        case 'E':
            return "Estimated mode!";
        default:
            return "";
    }
}

}  // namespace

int UsedSatelliteCount(const GsaRecord& gsa, const SatelliteTable& table, int satellitesInView) {
    // A negative count becomes 0 and one above the table's size is cut to it, so the loop stays
    // inside the array.
    const int count = std::clamp(satellitesInView, 0, kSatelliteTableSize);
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const uint16_t satellite = table.entries[i].satellite;
        if (satellite != 0 && std::find(gsa.satellites.begin(), gsa.satellites.end(), satellite) !=
                                  gsa.satellites.end()) {
            ++used;
        }
    }
    return used;
}

int UsedSatelliteCount(const SkyTable& sky) {
    return static_cast<int>(std::count_if(sky.entries.begin(), sky.entries.begin() + sky.count,
                                          [](const SystemSatellite& s) { return s.used; }));
}

std::optional<std::string> FixStatusText(const StatusRecords& display, int usedSatellites,
                                         uint16_t ttffSeconds) {
    char text[256];
    const uint16_t quality = display.gga.fixQuality;
    // The character '0' is not the value 0: a GGA that reports no fix still takes this branch and
    // shows "Position fix unavailable!".
    if (quality != 0) {
        std::snprintf(text, sizeof text, "%s   Satellites used: %d.   TTFF: %d Sec.",
                      GgaFixText(quality, display.gsa.fixType), usedSatellites,
                      static_cast<int>(ttffSeconds));
        return text;
    }
    if (display.rmc.modeIndicator != 0) {
        std::snprintf(text, sizeof text, "%s   Satellites used: %d",
                      RmcModeText(display.rmc.modeIndicator), usedSatellites);
        return text;
    }
    return std::nullopt;
}

std::optional<std::string> DateText(const StatusRecords& display) {
    const ZdaRecord& zda = display.zda;
    // A date is taken whole from one sentence; a ZDA lacking any part is passed over, not
    // completed from RMC.
    if (zda.year != 0 && zda.month != 0 && zda.day != 0) {
        return DateFrom(zda.year, zda.month, zda.day);
    }
    const RmcRecord& rmc = display.rmc;
    if (rmc.year != 0 && rmc.month != 0 && rmc.day != 0) {
        return DateFrom(rmc.year, rmc.month, rmc.day);
    }
    return std::nullopt;
}

std::string CoordinateText(double value, char hemisphere) {
    // Dividing by 100 splits off the degrees, and the fraction of a minute becomes seconds:
    // 12130.5 gives 121 degrees, 12130 - 12100 = 30 minutes and 0.5 * 60 = 30 seconds, so with E
    // the text is "121 30' 30.00'' E".
    const int degrees = static_cast<int>(value / 100);
    const int minutes = static_cast<int>(value) - 100 * degrees;
    const double seconds = (value - static_cast<int>(value)) * 60;
    char text[96];
    std::snprintf(text, sizeof text, "%d %d' %.2f'' ", degrees, minutes, seconds);
    std::string result = text;
    if (hemisphere != 0) {
        result += hemisphere;
    }
    return result;
}

PositionTexts PositionText(const StatusRecords& display) {
    auto texts = [](double latitude, char northSouth, double longitude, char eastWest) {
        return PositionTexts{CoordinateText(longitude, eastWest),
                             CoordinateText(latitude, northSouth)};
    };
    const GgaRecord& gga = display.gga;
    // The longitude alone decides; the latitude and both hemispheres then come from the same
    // record, so the two texts never mix sentences.
    if (gga.longitude != 0) {
        return texts(gga.latitude, gga.northSouth, gga.longitude, gga.eastWest);
    }
    const GllRecord& gll = display.gll;
    if (gll.longitude != 0) {
        return texts(gll.latitude, gll.northSouth, gll.longitude, gll.eastWest);
    }
    const RmcRecord& rmc = display.rmc;
    if (rmc.longitude != 0) {
        return texts(rmc.latitude, rmc.northSouth, rmc.longitude, rmc.eastWest);
    }
    return PositionTexts{kZeroCoordinate, kZeroCoordinate};
}

std::string HdopText(const StatusRecords& display) {
    return TwoDecimalsOrZero(display.gga.hdop);
}

std::string SpeedText(const StatusRecords& display) {
    if (display.vtg.speedKmh != 0) {
        return TwoDecimals(display.vtg.speedKmh);
    }
    if (display.rmc.speedKnots != 0) {
        // VTG already gives km/h, so only the RMC speed is converted: 10 knots give 18.52.
        return TwoDecimals(display.rmc.speedKnots * kKmhPerKnot);
    }
    return kZeroValue;
}

std::string AltitudeText(const StatusRecords& display) {
    return TwoDecimalsOrZero(display.gga.altitude);
}

std::string DirectionText(const StatusRecords& display) {
    // RMC goes first here, the reverse of SpeedText; a course of 0 there falls through to VTG.
    if (display.rmc.course != 0) {
        return TwoDecimals(display.rmc.course);
    }
    return TwoDecimalsOrZero(display.vtg.courseTrue);
}

}  // namespace orbilux
