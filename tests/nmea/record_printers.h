/*
 * Turns parser records into one-line text that GoogleTest shows when a comparison fails.
 * GoogleTest finds these functions through the type of their argument, so they have to stand in
 * the namespace of the records. The larger printers build on the smaller: satellite entries are
 * streamed into the GSV record and the table, and the full set prints its records one after
 * another.
 */
#pragma once

#include <ostream>

#include "nmea/nmea_records.h"

// Readable records in test failure messages.
namespace orbilux {

// A stream operator and not a PrintTo, so that the printers below can chain entries with <<.
inline std::ostream& operator<<(std::ostream& out, const SatelliteEntry& e) {
    return out << "{" << e.satellite << " el " << e.elevation << " az " << e.azimuth << " snr "
               << e.snr << "}";
}

// Numbers use the stream's default of six significant digits: 4807.038 shows as 4807.04, so two
// unequal records can print alike.
inline void PrintTo(const GgaRecord& r, std::ostream* out) {
    *out << "GGA{" << r.hour << ":" << r.minute << ":" << r.second << " lat " << r.latitude << " "
         << r.northSouth << " lon " << r.longitude << " " << r.eastWest << " q " << r.fixQuality
         << " sats " << r.satellitesUsed << " hdop " << r.hdop << " alt " << r.altitude << " geoid "
         << r.geoidSeparation << " age " << r.differentialAge << " station "
         << r.differentialStation << "}";
}

inline void PrintTo(const GsaRecord& r, std::ostream* out) {
    *out << "GSA{" << r.selectionMode << " type " << r.fixType << " sats";
    for (uint16_t s : r.satellites) {
        *out << " " << s;
    }
    *out << " dop " << r.pdop << "/" << r.hdop << "/" << r.vdop << "}";
}

// Prints each block, including those left from an earlier message.
inline void PrintTo(const GsvRecord& r, std::ostream* out) {
    *out << "GSV{" << r.messageNumber << "/" << r.messageCount << " in view " << r.satellitesInView;
    for (const SatelliteEntry& e : r.blocks) {
        *out << " " << e;
    }
    *out << "}";
}

// The mode is cast to print as a number, 'A' as 65, so a value that is no printable character
// stays readable.
inline void PrintTo(const RmcRecord& r, std::ostream* out) {
    *out << "RMC{" << r.hour << ":" << r.minute << ":" << r.second << " " << r.status << " lat "
         << r.latitude << " " << r.northSouth << " lon " << r.longitude << " " << r.eastWest
         << " kn " << r.speedKnots << " course " << r.course << " " << r.year << "/" << r.month
         << "/" << r.day << " var " << r.magneticVariation << " " << r.variationEastWest << " mode "
         << static_cast<int>(r.modeIndicator) << "}";
}

inline void PrintTo(const GllRecord& r, std::ostream* out) {
    *out << "GLL{lat " << r.latitude << " " << r.northSouth << " lon " << r.longitude << " "
         << r.eastWest << " " << r.hour << ":" << r.minute << ":" << r.second << "}";
}

inline void PrintTo(const VtgRecord& r, std::ostream* out) {
    *out << "VTG{" << r.courseTrue << " T " << r.courseMagnetic << " M " << r.speedKnots << " kn "
         << r.speedKmh << " km/h mode " << static_cast<int>(r.modeIndicator) << "}";
}

inline void PrintTo(const ZdaRecord& r, std::ostream* out) {
    *out << "ZDA{" << r.hour << ":" << r.minute << ":" << r.second << " " << r.day << "." << r.month
         << "." << r.year << " zone " << r.zoneHours << ":" << r.zoneMinutes << "}";
}

// The index comes first because it tells which entry is written next.
inline void PrintTo(const SatelliteTable& t, std::ostream* out) {
    *out << "Table{index " << t.writeIndex;
    for (const SatelliteEntry& e : t.entries) {
        *out << " " << e;
    }
    *out << "}";
}

// The closing brace of each record is all that separates it from the next.
inline void PrintTo(const StatusRecords& r, std::ostream* out) {
    PrintTo(r.gga, out);
    PrintTo(r.gsa, out);
    PrintTo(r.gsv, out);
    PrintTo(r.rmc, out);
    PrintTo(r.gll, out);
    PrintTo(r.vtg, out);
    PrintTo(r.zda, out);
}

}  // namespace orbilux
