/*
 * Turns one epoch of the simulated drive into binary navigation messages and then into the byte
 * stream a host would receive. BinaryOutputPayloads takes position, motion and sky from
 * EpochStateOf, converts them to the integer units of the messages and encodes those that the
 * enable bits select. BinaryOutputBytes frames these payloads and can put a faulty piece ahead of
 * a good frame. Nothing is kept between epochs, and the faults follow from the epoch index and the
 * payload's place in the list, so a run can be repeated exactly.
 */
#include "sim/binary_output.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "link/frame.h"
#include "protocol/message_ids.h"
#include "protocol/navigation_messages.h"
#include "sim/scenario_motion.h"

namespace orbilux::sim {

namespace {

// The WGS 84 ellipsoid: equatorial radius in metres and the square of the first eccentricity.
constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kEccentricitySquared = 0.0066943800649859955;
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
// GPS time began 1980-01-06; it runs 18 s ahead of UTC.
constexpr int64_t kGpsEpochUnixMs = 315'964'800'000;
constexpr int64_t kLeapMs = 18'000;
constexpr int64_t kWeekMs = 604'800'000;

// Sets the field at payload offset `offset` of `message`.
void Set(NavigationMessage& message, int offset, int64_t value) {
    // An offset at which the message has no field gives a negative index, and the message then
    // stays as it was.
    const int index = NavigationFieldIndex(message.id, offset);
    if (index >= 0) {
        message.values[static_cast<size_t>(index)] = value;
    }
}

// Rounds halves away from zero, so south and west values are treated like north and east ones. A
// plain cast would pull them all towards zero.
int64_t Round(double value) {
    return static_cast<int64_t>(std::llround(value));
}

}  // namespace

// The week is the full count since 1980, not reduced modulo 1024. For 1'700'000'000'000 the GPS
// time is 1'384'035'218'000 ms, which gives week 2288 and 252'818'000 ms. Instants before the GPS
// epoch would give negative parts, since C++ division truncates towards zero.
GpsTime GpsTimeOf(int64_t utcMs) {
    const int64_t gpsMs = utcMs - kGpsEpochUnixMs + kLeapMs;
    return {gpsMs / kWeekMs, gpsMs % kWeekMs};
}

EcefPoint EcefOf(const TrackPoint& point) {
    const double lat = point.latitudeDeg * kRadiansPerDegree;
    const double lon = point.longitudeDeg * kRadiansPerDegree;
    // Radius of curvature in the prime vertical. At latitude 0 it equals the semi-major axis, so
    // latitude, longitude and height 0 give the point (6378137, 0, 0).
    const double n =
        kSemiMajorAxis / std::sqrt(1 - kEccentricitySquared * std::sin(lat) * std::sin(lat));
    const double h = point.altitudeM;
    return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
            (n * (1 - kEccentricitySquared) + h) * std::sin(lat)};
}

std::vector<std::vector<uint8_t>> BinaryOutputPayloads(const Scenario& scenario, const Epoch& epoch,
                                                       uint8_t enabled) {
    const EpochState state = EpochStateOf(scenario, epoch);
    const TrackPoint& track = state.track;
    const std::vector<SkySatellite>& sky = state.sky;
    const std::vector<int>& used = state.used;
    const bool fix = state.fix;
    const GpsTime time = GpsTimeOf(epoch.utcMs);
    const bool crLfEpoch = epoch.index % 5 == 0;

    const double lat = track.latitudeDeg * kRadiansPerDegree;
    const double lon = track.longitudeDeg * kRadiansPerDegree;
    // The course runs clockwise from north, so sine gives the east part: at course 90 the whole
    // speed goes east.
    const double east = track.speedMps * std::sin(track.courseDeg * kRadiansPerDegree);
    const double north = track.speedMps * std::cos(track.courseDeg * kRadiansPerDegree);

    std::vector<std::vector<uint8_t>> payloads;
    if (enabled & 0x01) {
        NavigationMessage ecef = BlankNavigation(MsgUserEcefPvt);
        if (fix) {
            const EcefPoint point = EcefOf(track);
            Set(ecef, 1, Round(point.x * 100));
            Set(ecef, 5, Round(point.y * 100));
            Set(ecef, 9, Round(point.z * 100));
            // Rotates the east and north speeds into the earth-fixed axes, in cm/s, with no
            // vertical speed. At latitude 0 and longitude 0, 10 m/s eastward becomes 1000 on the y
            // axis and 0 on the others.
            Set(ecef, 13,
                Round((-std::sin(lon) * east - std::sin(lat) * std::cos(lon) * north) * 100));
            Set(ecef, 15,
                Round((std::cos(lon) * east - std::sin(lat) * std::sin(lon) * north) * 100));
            Set(ecef, 17, Round(std::cos(lat) * north * 100));
        }
        // Without a fix the position and speed fields keep their blank values, but the message
        // still goes out with fix type 0, the satellite count and the time.
        Set(ecef, 19, fix ? 3 : 0);
        Set(ecef, 20, static_cast<int64_t>(used.size()));
        Set(ecef, 21, time.week);
        Set(ecef, 23, time.towMs);
        if (crLfEpoch) {
            Set(ecef, 33, 0x0D);
            Set(ecef, 34, 0x0A);
        }
        payloads.push_back(EncodeNavigation(ecef));
    }
    if (enabled & 0x02) {
        NavigationMessage geodetic = BlankNavigation(MsgUserGeodeticPvt);
        if (fix) {
            Set(geodetic, 1, Round(track.latitudeDeg * 1e7));
            Set(geodetic, 5, Round(track.longitudeDeg * 1e7));
            // The drive has a single altitude, so both fields carry it, in tenths of a metre.
            Set(geodetic, 9, Round(track.altitudeM * 10));
            Set(geodetic, 11, Round(track.altitudeM * 10));
            Set(geodetic, 13, Round(track.speedMps * 100));
            Set(geodetic, 27, Round(track.courseDeg * 100));
        }
        Set(geodetic, 15, fix ? 3 : 0);
        Set(geodetic, 16, static_cast<int64_t>(used.size()));
        Set(geodetic, 17, time.week);
        Set(geodetic, 19, time.towMs);
        if (crLfEpoch) {
            Set(geodetic, 29, 0x0D);
            Set(geodetic, 30, 0x0A);
        }
        payloads.push_back(EncodeNavigation(geodetic));
    }
    // The messages have room for 12 channels. With 8 bytes each from offset 1 they end just before
    // offset 97, and with 12 bytes each just before 145, where the fields after the channels
    // begin. Further satellites are dropped.
    const size_t channels = std::min<size_t>(sky.size(), 12);
    auto isUsed = [&used](int prn) {
        return std::find(used.begin(), used.end(), prn) != used.end();
    };
    if (enabled & 0x04) {
        NavigationMessage satellites = BlankNavigation(MsgUserSatelliteInformation);
        for (size_t i = 0; i < channels; ++i) {
            const int base = 1 + static_cast<int>(i) * 8;
            Set(satellites, base, sky[i].prn);
            Set(satellites, base + 1, sky[i].elevationDeg);
            Set(satellites, base + 2, sky[i].azimuthDeg);
            Set(satellites, base + 4, sky[i].snrDbHz);
            Set(satellites, base + 5, isUsed(sky[i].prn) ? 1 : 0);
        }
        // Holds the number of channels filled, except in every fifth epoch, when line-end byte
        // values take its place.
        Set(satellites, 97, crLfEpoch ? 0x0A0D : static_cast<int64_t>(channels));
        Set(satellites, 99, time.towMs);
        payloads.push_back(EncodeNavigation(satellites));
    }
    if (enabled & 0x08) {
        NavigationMessage measurements = BlankNavigation(MsgUserMeasurementInformation);
        for (size_t i = 0; i < channels; ++i) {
            const int base = 1 + static_cast<int>(i) * 12;
            // A pseudorange of about 20 000 km, longer for low satellites.
            Set(measurements, base, sky[i].prn);
            // In metres: 20'000'000 for a satellite overhead, 20'080'000 for one at 10 degrees.
            Set(measurements, base + 2, 20'000'000 + (90 - sky[i].elevationDeg) * 1'000);
            // The mask keeps the value within 31 bits, so it stays non-negative however long the
            // run.
            Set(measurements, base + 6, (epoch.index * 1'000 + sky[i].azimuthDeg) & 0x7FFFFFFF);
            Set(measurements, base + 10, sky[i].snrDbHz);
        }
        Set(measurements, 145, static_cast<int64_t>(channels));
        Set(measurements, 147, time.towMs);
        Set(measurements, 151, time.week);
        payloads.push_back(EncodeNavigation(measurements));
    }
    return payloads;
}

std::vector<uint8_t> BinaryOutputBytes(const std::vector<std::vector<uint8_t>>& payloads,
                                       int64_t epochIndex, bool faults) {
    static const std::string kNmea = WithChecksum("GPTXT,01,01,02,BINARY OUTPUT");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < payloads.size(); ++i) {
        const std::vector<uint8_t> frame = BuildFrame(payloads[i]);
        if (faults) {
            // With four payloads, epoch 1 runs through cases 1 to 4 in order, while epoch 0 starts
            // with a clean frame. Over five epochs each payload position meets every case once.
            switch ((epochIndex + static_cast<int64_t>(i)) % 5) {
                case 1: {
                    std::vector<uint8_t> spoilt = frame;
                    // Three bytes follow the payload, the checksum first, so this changes the
                    // checksum alone. XOR with a nonzero value is certain to alter it.
                    spoilt[spoilt.size() - 3] ^= 0x5A;
                    bytes.insert(bytes.end(), spoilt.begin(), spoilt.end());
                    break;
                }
                case 2:
                    // The half keeps its header, so the length it announces reaches into the good
                    // frame that follows.
                    bytes.insert(bytes.end(), frame.begin(), frame.begin() + frame.size() / 2);
                    break;
                case 3:
                    bytes.insert(bytes.end(), {0xA0, 0xA1, 0x7F, 0xF0, payloads[i][0]});
                    break;
                case 4:
                    bytes.insert(bytes.end(), kNmea.begin(), kNmea.end());
                    break;
                default:
                    break;
            }
        }
        // The good frame follows whatever fault was put in, so no message is lost from the stream
        // itself.
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

}  // namespace orbilux::sim
