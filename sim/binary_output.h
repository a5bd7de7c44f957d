#pragma once

#include <cstdint>
#include <vector>

#include "sim/nmea_scenario.h"

namespace orbilux::sim {

// GPS time of a UTC instant (milliseconds since 1970): week and milliseconds of the week.
struct GpsTime {
    int64_t week;
    int64_t towMs;
};
GpsTime GpsTimeOf(int64_t utcMs);

// Earth-centred, earth-fixed metres of a point of the drive, as 0xA8 and the data logger carry it.
struct EcefPoint {
    double x;
    double y;
    double z;
};
EcefPoint EcefOf(const TrackPoint& point);

// Binary output in place of NMEA (message 0x09 type 2): each epoch the navigation messages that
// message 0x2C enabled (bits 0-3: 0xA8, 0xA9, 0xAA, 0xAC), made from the same drive and sky as
// the NMEA sentences. 0xA9 carries the NMEA position in 10^-7 degrees, 0xA8 the same point in
// ECEF centimetres, 0xAA/0xAC the satellites in view. Every fifth epoch a few reserved bytes hold
// 0D 0A, as real payloads often do.
std::vector<std::vector<uint8_t>> BinaryOutputPayloads(const Scenario& scenario, const Epoch& epoch,
                                                       uint8_t enabled);

// The epoch's frames as they go out; with `faults`, each good frame may follow a spoilt copy, a
// cut copy, a false A0 A1 with length 0x7FF0 or an NMEA sentence, so that the host must find the
// good frames among them.
std::vector<uint8_t> BinaryOutputBytes(const std::vector<std::vector<uint8_t>>& payloads,
                                       int64_t epochIndex, bool faults);

}  // namespace orbilux::sim
