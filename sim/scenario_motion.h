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
