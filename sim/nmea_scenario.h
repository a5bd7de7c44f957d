#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/scenario_motion.h"

namespace orbilux::sim {

// Sentence types in the order a receiver sends them within an epoch.
enum class Sentence { Gga, Gsa, Gsv, Gll, Rmc, Vtg, Zda };
inline constexpr int kSentenceTypes = 7;

// The scenario's parameters: how far apart epochs are, which sentences go out every how many
// epochs (0 = never), the seed that places the satellites, and the elevation mask below which
// satellites are not used for the fix (GGA's count, GSA).
struct Scenario {
    uint32_t periodMs = 1000;
    // Indexed by Sentence; GLL is off as on a receiver fresh from the factory.
    std::array<uint8_t, kSentenceTypes> intervals = {1, 1, 1, 0, 1, 1, 1};
    uint32_t seed = 1;
    // Degrees; the lowest satellites in view are at 5, so the default leaves none out.
    uint8_t elevationMaskDeg = 5;
    // Where the antenna goes, and the fix quality GGA reports while there is a fix.
    TrackSettings track{};
    char fixQuality = '1';
    // GPS and GLONASS, as a multi-system receiver sends them: GN position sentences, and GSA
    // and GSV from GP and GL (GLONASS numbered 65-88).
    bool gpsAndGlonass = false;

    friend bool operator==(const Scenario&, const Scenario&) = default;
};

struct Epoch {
    int64_t index = 0;  // epochs since the scenario began; drives the track and the sky
    int64_t utcMs = 0;  // UTC stamped into the sentences, milliseconds since 1970
    bool fix = false;   // false: time only, as a receiver still searching
};

// Where the receiver is and what it sees during one epoch, whatever it sends about it.
struct EpochState {
    TrackPoint track{};
    std::vector<SkySatellite> sky{};
    std::vector<int> used{};  // used for the fix: above the elevation mask
    // With GPS and GLONASS: the GLONASS satellites in view and used, numbered 65-88.
    std::vector<SkySatellite> glonassSky{};
    std::vector<int> glonassUsed{};
    bool fix = false;  // a position needs four used satellites
};
EpochState EpochStateOf(const Scenario& scenario, const Epoch& epoch);

// The lines (each ending in CR LF) a receiver sends during one epoch.
std::vector<std::string> ScenarioSentences(const Scenario& scenario, const Epoch& epoch);

// "$" + body + "*" + two upper-case hex digits + CR LF.
std::string WithChecksum(const std::string& body);

// Proprietary "$PORBP,000...*hh" sentences of exactly `bytes` bytes in all (none when fewer than
// one takes), each at most 82 bytes long: the padding that makes an epoch a given size.
std::vector<std::string> PaddingSentences(int bytes);

}  // namespace orbilux::sim
