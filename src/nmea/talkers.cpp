/*
 * Reads the talkers setting and turns satellite numbers, which receivers send in several ways,
 * into one system and number. NumberSatellite first settles the system, from the system id or else
 * the talker, and then applies that system's ranges. ByRange works the system out from the number
 * itself, for sources that mix systems, while Within removes an offset for a system already known.
 */
#include "nmea/talkers.h"

#include <algorithm>

#include "link/settings_store.h"
#include "link/text_compare.h"

namespace orbilux {

namespace {

constexpr const char* kTalkersKey = "talkers";

bool TalkerIs(const SatelliteSource& source, const char* talker) {
    // The source's talker is two characters without a terminating zero, so it is compared by
    // element and not as a string.
    return source.talker[0] == talker[0] && source.talker[1] == talker[1];
}

// The numbers a combined (GN) line or a GPS line may carry for each system.
std::optional<SystemNumber> ByRange(int satellite) {
    using enum SatelliteSystem;
    // The ranges do not overlap, so the order of the tests does not matter. GPS, SBAS and GLONASS
    // keep their number and the others lose an offset: 301 becomes Galileo 1. Numbers in the gaps,
    // such as 97 to 192, give nullopt.
    if (satellite >= 1 && satellite <= 32) {
        return SystemNumber{Gps, static_cast<uint16_t>(satellite)};
    }
    if (satellite >= 33 && satellite <= 64) {
        return SystemNumber{Sbas, static_cast<uint16_t>(satellite)};
    }
    if (satellite >= 65 && satellite <= 96) {
        return SystemNumber{Glonass, static_cast<uint16_t>(satellite)};
    }
    if (satellite >= 193 && satellite <= 200) {
        return SystemNumber{Qzss, static_cast<uint16_t>(satellite - 192)};
    }
    if (satellite >= 201 && satellite <= 263) {
        return SystemNumber{BeiDou, static_cast<uint16_t>(satellite - 200)};
    }
    if (satellite >= 301 && satellite <= 336) {
        return SystemNumber{Galileo, static_cast<uint16_t>(satellite - 300)};
    }
    return std::nullopt;
}

// A number within one system, sent plain or with the system's offset.
std::optional<SystemNumber> Within(SatelliteSystem system, int satellite, int count, int offset) {
    // For Galileo (count 36, offset 300), 5 stays 5 and 305 becomes 5, while 40 and 337 keep their
    // value and fail the next test.
    if (satellite > offset && satellite <= offset + count) {
        satellite -= offset;
    }
    if (satellite < 1 || satellite > count) {
        return std::nullopt;
    }
    return SystemNumber{system, static_cast<uint16_t>(satellite)};
}

}  // namespace

std::optional<Talkers> ParseTalkers(std::string_view text) {
    if (EqualIgnoringCase(text, "GP")) {
        return Talkers::Gp;
    }
    if (EqualIgnoringCase(text, "all")) {
        return Talkers::All;
    }
    return std::nullopt;
}

std::string TalkersText(Talkers talkers) {
    return talkers == Talkers::All ? "all" : "GP";
}

Talkers ReadTalkersSetting(const ISettingsStore& settings) {
    const auto text = settings.Get(kTalkersKey);
    // A missing or empty setting means GP without a warning; only a text that ParseTalkers rejects
    // is reported.
    if (!text || text->empty()) {
        return Talkers::Gp;
    }
    if (const auto talkers = ParseTalkers(*text)) {
        return *talkers;
    }
    settings.WarnUnusable(kTalkersKey, "is not GP or all", "GP");
    return Talkers::Gp;
}

char SystemLetter(SatelliteSystem system) {
    switch (system) {
        case SatelliteSystem::Gps:
            return 'G';
        case SatelliteSystem::Sbas:
            return 'S';
        case SatelliteSystem::Glonass:
            return 'R';
        case SatelliteSystem::Galileo:
            return 'E';
        case SatelliteSystem::BeiDou:
            return 'C';
        case SatelliteSystem::Qzss:
            return 'J';
    }
    return '?';
}

int TalkerSystemId(const SatelliteSource& source) {
    static constexpr struct {
        char talker[3];
        int systemId;
    } kTalkers[] = {{"GP", 1}, {"GL", 2}, {"GA", 3}, {"GB", 4}, {"BD", 4}, {"GQ", 5}};
    for (const auto& row : kTalkers) {
        if (TalkerIs(source, row.talker)) {
            return row.systemId;
        }
    }
    return 0;
}

std::optional<SystemNumber> NumberSatellite(const SatelliteSource& source, int satellite) {
    using enum SatelliteSystem;
    if (satellite <= 0) {
        return std::nullopt;
    }
    // A system id that was sent overrides the talker: GN with id 3 makes 5 Galileo 5, while GN
    // without an id makes it GPS 5.
    int system = source.systemId;
    // GP without a system id keeps the combined numbering: some receivers list GLONASS there.
    if (system == 0 && !TalkerIs(source, "GP")) {
        system = TalkerSystemId(source);
    }
    switch (system) {
        case 1: {
            // GPS lines also carry SBAS (33-64) and QZSS (193-202).
            auto number = ByRange(satellite);
            if (number && number->system != Gps && number->system != Sbas &&
                number->system != Qzss) {
                return std::nullopt;
            }
            return number;
        }
        case 2:
            if (satellite >= 65 && satellite <= 96) {
                return SystemNumber{Glonass, static_cast<uint16_t>(satellite)};
            }
            // Numbers 1 to 32 move up by 64, so 5 becomes 69; 33 to 64 and those above 96 give
            // nullopt. Zero and below were turned away at the top.
            return satellite <= 32
                       ? std::optional(SystemNumber{Glonass, static_cast<uint16_t>(satellite + 64)})
                       : std::nullopt;
        case 3:
            return Within(Galileo, satellite, 36, 300);
        case 4:
            // Within removes a single offset, so the number's size picks which: 401 loses 400 and
            // 201 loses 200, both giving 1.
            if (satellite > 400) {
                return Within(BeiDou, satellite, 63, 400);
            }
            return Within(BeiDou, satellite, 63, 200);
        case 5:
            return Within(Qzss, satellite, 10, 192);
        default:
            // GP without a system id, GN and anything else: the combined numbering.
            return ByRange(satellite);
    }
}

}  // namespace orbilux
