#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orbilux {

class ISettingsStore;

// Which talkers the parser takes: the GPS talker alone (what the receiver family sends), or
// every satellite system's talker as NMEA 4.10/4.11 receivers send them.
enum class Talkers : uint8_t { Gp, All };

// "GP" or "all" (any case); nullopt for anything else.
std::optional<Talkers> ParseTalkers(std::string_view text);
std::string TalkersText(Talkers talkers);

// The "talkers" setting; missing means GP, and an unusable value is warned about and read as GP.
Talkers ReadTalkersSetting(const ISettingsStore& settings);

enum class SatelliteSystem : uint8_t { Gps, Sbas, Glonass, Galileo, BeiDou, Qzss };

// The letter a sky plot marks a system's satellites with: G, S, R, E, C, J.
char SystemLetter(SatelliteSystem system);

// Where a satellite number comes from: the sentence's talker ("GP", "GL", "GA", "GB", "BD",
// "GQ", "GN") and, when the sentence carries it, the NMEA 4.11 system id (1 GPS, 2 GLONASS,
// 3 Galileo, 4 BeiDou, 5 QZSS).
struct SatelliteSource {
    char talker[2] = {'G', 'P'};
    int systemId = 0;  // 0: not sent
};

// The system id a source's talker stands for (GP 1, GL 2, GA 3, GB and BD 4, GQ 5); 0 for GN
// and others that mix systems.
int TalkerSystemId(const SatelliteSource& source);

struct SystemNumber {
    SatelliteSystem system = SatelliteSystem::Gps;
    // GPS 1-32, SBAS 33-64, GLONASS 65-96, Galileo 1-36, BeiDou 1-63, QZSS 1-10.
    uint16_t satellite = 0;

    bool operator==(const SystemNumber&) const = default;
};

// The system and number of `satellite` as a GSV or GSA line of `source` sends it. Receivers
// number other systems' satellites in several ways (GLONASS 1-24 or 65-96, BeiDou 1-63, 201-263
// or 401-463, Galileo 1-36 or 301-336, QZSS 1-10 or 193-202); the result is the one numbering
// above. nullopt for 0 and for a number no system of the source has.
std::optional<SystemNumber> NumberSatellite(const SatelliteSource& source, int satellite);

}  // namespace orbilux
