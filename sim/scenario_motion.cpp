/*
 * Computes where the simulated antenna is and which satellites stand above it as plain functions
 * of time and seed, with no state kept between calls. Seeds pass through Mix into Unit and
 * Gaussian, so a key gives the same draw in whatever order the calls come. TrackAt takes a fixed
 * point or the one from CircleAt and adds the noise to it. SkyAt rebuilds the constellation on
 * each call, drops the low satellites and keeps the highest, and UsedPrns ranks such a sky to pick
 * the satellites of the fix.
 */
#include "sim/scenario_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbilux::sim {

namespace {

constexpr double kStartLatitudeDeg = 24.0 + 47.0 / 60.0;
constexpr double kStartLongitudeDeg = 121.0;
constexpr double kSpeedMps = 10.0;
constexpr double kStartCourseDeg = 30.0;
constexpr double kTurnDegPerS = 0.5;
constexpr double kMetresPerDegree = 6378137.0 * std::numbers::pi / 180.0;
constexpr int kConstellation = 20;
constexpr double kMinElevationDeg = 5.0;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// splitmix64: a tiny, well-mixed generator so one seed always gives the same sky.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A value in [0, 1) drawn from `key`.
double Unit(uint64_t key) {
    // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2^53, so the
    // quotient cannot round up to 1.
    return static_cast<double>(Mix(key) >> 11) / 9007199254740992.0;
}

// A simplified orbit: the elevation is a sine wave of height `peakDeg` and period `cycleS`,
// negative while the satellite is below the horizon, and the azimuth drifts at a constant rate.
struct Orbit {
    int prn;
    double peakDeg;
    double phase;
    double cycleS;
    double azimuthDeg;
    double driftDegPerS;
};

std::vector<Orbit> Constellation(uint32_t seed) {
    std::vector<int> prns(32);
    for (int i = 0; i < 32; ++i) {
        prns[i] = i + 1;
    }
    // Seeded shuffle, then the first ones fly.
    for (int i = 31; i > 0; --i) {
        // Each place is swapped with one at or below it, so `prns` stays a permutation of 1 to 32
        // and no PRN flies twice.
        const int j = static_cast<int>(Mix(seed * 131ull + static_cast<uint64_t>(i)) % (i + 1));
        std::swap(prns[i], prns[j]);
    }
    std::vector<Orbit> orbits;
    for (int i = 0; i < kConstellation; ++i) {
        // The index stays under 256, so two seeds never share a key. The factor 7 below leaves
        // room for six draws per satellite: key 10 uses 71 to 76 and key 11 starts at 78.
        const uint64_t key = (static_cast<uint64_t>(seed) << 8) + static_cast<uint64_t>(i);
        Orbit orbit{};
        orbit.prn = prns[i];
        orbit.peakDeg = 30.0 + 58.0 * Unit(key * 7 + 1);
        // Evenly spread phases keep the number in view steady while satellites come and go.
        orbit.phase = 2.0 * std::numbers::pi * (i + 0.5 * Unit(key * 7 + 2)) / kConstellation;
        orbit.cycleS = 1800.0 + 900.0 * Unit(key * 7 + 3);
        orbit.azimuthDeg = 360.0 * Unit(key * 7 + 4);
        orbit.driftDegPerS =
            (Unit(key * 7 + 5) < 0.5 ? -1.0 : 1.0) * (0.01 + 0.02 * Unit(key * 7 + 6));
        orbits.push_back(orbit);
    }
    return orbits;
}

// A standard normal value drawn from `key` (Box-Muller on two draws).
double Gaussian(uint64_t key) {
    const double u1 = 1.0 - Unit(key * 2 + 0x6A09E667ull);  // (0, 1]: the logarithm stays finite
    const double u2 = Unit(key * 2 + 0xBB67AE85ull);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

TrackPoint CircleAt(double seconds, double startLatitude, double startLongitude,
                    double baseAltitude) {
    const double omega = Radians(kTurnDegPerS);
    const double radius = kSpeedMps / omega;
    const double c0 = Radians(kStartCourseDeg);
    const double c = c0 + omega * seconds;
    const double northM = radius * (std::sin(c) - std::sin(c0));
    const double eastM = radius * (std::cos(c0) - std::cos(c));
    TrackPoint point;
    point.latitudeDeg = startLatitude + northM / kMetresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude. The start latitude serves for
    // the whole lap, so the track closes on itself.
    point.longitudeDeg =
        startLongitude + eastM / (kMetresPerDegree * std::cos(Radians(startLatitude)));
    point.altitudeM = baseAltitude + 3.0 * std::sin(2.0 * std::numbers::pi * seconds / 120.0);
    point.speedMps = kSpeedMps;
    // At 700 s the course is 30 + 350 = 380, reported as 20. fmod keeps the sign of a negative
    // course, hence the correction after it.
    point.courseDeg = std::fmod(kStartCourseDeg + kTurnDegPerS * seconds, 360.0);
    if (point.courseDeg < 0) {
        point.courseDeg += 360.0;
    }
    return point;
}

}  // namespace

TrackPoint TrackAt(double seconds) {
    return TrackAt(seconds, TrackSettings{}, 0, 0);
}

TrackPoint TrackAt(double seconds, const TrackSettings& settings, uint32_t seed,
                   int64_t epochIndex) {
    const double startLatitude = settings.hasPosition ? settings.latitudeDeg : kStartLatitudeDeg;
    const double startLongitude = settings.hasPosition ? settings.longitudeDeg : kStartLongitudeDeg;
    // The track's altitude is above sea level, so a height above the ellipsoid loses the
    // separation: 119.6 m becomes 100 m, the same as the built-in start.
    const double baseAltitude = settings.hasPosition ? settings.heightM - kGeoidSeparationM : 100.0;
    TrackPoint point;
    // Speed and course keep the zeros of TrackPoint when standing still.
    if (settings.kind == TrackKind::Static) {
        point.latitudeDeg = startLatitude;
        point.longitudeDeg = startLongitude;
        point.altitudeM = baseAltitude;
    } else {
        point = CircleAt(seconds, startLatitude, startLongitude, baseAltitude);
    }
    if (settings.noiseM > 0) {
        // Each epoch owns three consecutive keys, one per axis: epoch 5 adds 15 to 17 to the
        // seed's part and epoch 6 begins at 18.
        const uint64_t key =
            (static_cast<uint64_t>(seed) << 40) + static_cast<uint64_t>(epochIndex) * 3;
        const double east = settings.noiseM * Gaussian(key);
        const double north = settings.noiseM * Gaussian(key + 1);
        const double up = settings.noiseM * Gaussian(key + 2);
        point.latitudeDeg += north / kMetresPerDegree;
        point.longitudeDeg += east / (kMetresPerDegree * std::cos(Radians(point.latitudeDeg)));
        point.altitudeM += up;
    }
    return point;
}

std::vector<SkySatellite> SkyAt(double seconds, uint32_t seed) {
    std::vector<SkySatellite> sky;
    // Time before the start counts as second 0, because converting a negative double to an
    // unsigned type is undefined.
    const uint64_t second = static_cast<uint64_t>(std::max(0.0, seconds));
    for (const Orbit& orbit : Constellation(seed)) {
        const double elevation =
            orbit.peakDeg * std::sin(orbit.phase + 2.0 * std::numbers::pi * seconds / orbit.cycleS);
        if (elevation < kMinElevationDeg) {
            continue;
        }
        double azimuth = std::fmod(orbit.azimuthDeg + orbit.driftDegPerS * seconds, 360.0);
        if (azimuth < 0) {
            azimuth += 360.0;
        }
        SkySatellite sat;
        sat.prn = orbit.prn;
        sat.elevationDeg = std::clamp(static_cast<int>(std::lround(elevation)), 5, 90);
        // Adding 360 to a tiny negative angle can round to exactly 360, which the remainder turns
        // into 0.
        sat.azimuthDeg = static_cast<int>(azimuth) % 360;
        // Higher satellites are stronger; a little noise per second makes the bars live.
        const int noise = static_cast<int>(Mix((static_cast<uint64_t>(seed) << 32) ^ (second << 6) ^
                                               static_cast<uint64_t>(orbit.prn)) %
                                           5) -
                          2;
        // An elevation of 45 degrees gives 20 + 14, so 32 to 36 with the noise. The clamp matters
        // at the ends: just under 88 degrees could otherwise reach 49, and 5 degrees could fall to
        // 19.
        sat.snrDbHz = std::clamp(20 + static_cast<int>(elevation * 28.0 / 90.0) + noise, 20, 48);
        sky.push_back(sat);
    }
    // The cut has to come between the two sorts: by elevation it drops the lowest satellites, by
    // PRN it would drop the highest numbers.
    std::sort(sky.begin(), sky.end(), [](const SkySatellite& a, const SkySatellite& b) {
        return a.elevationDeg > b.elevationDeg;
    });
    if (sky.size() > static_cast<size_t>(kMaxInView)) {
        sky.resize(kMaxInView);
    }
    std::sort(sky.begin(), sky.end(),
              [](const SkySatellite& a, const SkySatellite& b) { return a.prn < b.prn; });
    return sky;
}

// The four highest satellites count however weak they are; the others need 10 degrees and 26 dBHz.
// A sky of fewer than four is used whole, and an empty one gives an empty list.
std::vector<int> UsedPrns(const std::vector<SkySatellite>& sky) {
    std::vector<SkySatellite> ranked = sky;
    std::sort(ranked.begin(), ranked.end(), [](const SkySatellite& a, const SkySatellite& b) {
        return a.elevationDeg > b.elevationDeg;
    });
    std::vector<int> used;
    for (size_t i = 0; i < ranked.size(); ++i) {
        const bool strong = ranked[i].elevationDeg >= 10 && ranked[i].snrDbHz >= 26;
        if (strong || i < 4) {
            used.push_back(ranked[i].prn);
        }
    }
    std::sort(used.begin(), used.end());
    return used;
}

}  // namespace orbilux::sim
