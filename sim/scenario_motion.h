#pragma once

#include <cstdint>
#include <vector>

namespace orbilux::sim {

// Where the simulated antenna is, `seconds` into the scenario: a steady circle near 24°47'N
// 121°00'E at 10 m/s, altitude swaying around 100 m.
struct TrackPoint {
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    double altitudeM = 0;
    double speedMps = 0;
    double courseDeg = 0;  // clockwise from true north, 0 to below 360
};
TrackPoint TrackAt(double seconds);

// The separation of geoid and ellipsoid the receiver reports (GGA's field), metres.
inline constexpr double kGeoidSeparationM = 19.6;

// Where the antenna is driven: the circle above, or standing still.
enum class TrackKind : uint8_t { Circle, Static };

struct TrackSettings {
    TrackKind kind = TrackKind::Circle;
    // Where the track starts (the circle) or stays (static); height above the ellipsoid. Without
    // it, 24°47'N 121°00'E at 100 m above sea level.
    bool hasPosition = false;
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    double heightM = 0;
    // Standard deviation of a seeded Gaussian error added to each of east, north and up.
    double noiseM = 0;

    friend bool operator==(const TrackSettings&, const TrackSettings&) = default;
};

// The track of `settings` at `seconds`; the noise of epoch `epochIndex` is drawn from `seed`, so
// a seed and an epoch always give the same error.
TrackPoint TrackAt(double seconds, const TrackSettings& settings, uint32_t seed,
                   int64_t epochIndex);

struct SkySatellite {
    int prn = 0;
    int elevationDeg = 0;  // 5 to 90
    int azimuthDeg = 0;    // 0 to 359
    int snrDbHz = 0;       // 20 to 48
};
inline constexpr int kMaxInView = 12;

// The satellites in view `seconds` into the scenario, by PRN, at most kMaxInView; they rise and
// set over tens of minutes. `seed` picks the constellation and the signal noise.
std::vector<SkySatellite> SkyAt(double seconds, uint32_t seed);

// Which of `sky` a receiver would use for its fix: those high and strong enough, at least four.
std::vector<int> UsedPrns(const std::vector<SkySatellite>& sky);

}  // namespace orbilux::sim
