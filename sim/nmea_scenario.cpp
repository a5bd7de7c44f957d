/*
 * Builds the NMEA lines a simulated receiver sends in one epoch. EpochStateOf derives the
 * position, the satellites and the fix from the epoch's index and the scenario's settings;
 * ScenarioSentences then picks the sentence types that are due and has a formatter write each
 * body, without '$' and checksum. The talker may still change at that stage, so WithChecksum has
 * to come last. Nothing is remembered between calls here. PaddingSentences stands apart and makes
 * filler of an exact size through the same WithChecksum.
 */
#include "sim/nmea_scenario.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "sim/scenario_motion.h"

namespace orbilux::sim {

namespace {

// A knot is 1852 metres an hour, so 10 m/s is 19.4 knots.
constexpr double kKnotsPerMps = 3600.0 / 1852.0;
// GLONASS slot 1 is satellite 65 in NMEA 4.10 numbering.
constexpr int kGlonassNumberOffset = 64;
constexpr double kKmhPerMps = 3.6;

// The argument's type picks the overload, so `format` has to match it: a floating-point conversion
// here, an integer one in the overload below. Text beyond 31 characters is cut off.
std::string Format(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Join(const std::vector<std::string>& fields) {
    std::string body;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            body += ',';
        }
        body += fields[i];
    }
    return body;
}

struct UtcFields {
    std::string time;  // hhmmss.sss
    int day = 0;
    int month = 0;
    int year = 0;
};

// Rounding down, not towards zero, keeps the time of day positive before 1970 as well: -1 ms is
// 23:59:59.999 on 31 December 1969.
UtcFields SplitUtc(int64_t utcMs) {
    using namespace std::chrono;
    const sys_time<milliseconds> stamp{milliseconds{utcMs}};
    const sys_days day = floor<days>(stamp);
    const year_month_day date{day};
    const hh_mm_ss clock{stamp - day};
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d.%03d", static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()),
                  static_cast<int>(clock.subseconds().count()));
    return {text, static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(static_cast<unsigned>(date.month())), static_cast<int>(date.year())};
}

// ddmm.mmmm (two degree digits) or dddmm.mmmm (three), rounded to the last minute digit.
std::string DegreesMinutes(double degrees, int degreeDigits) {
    // Rounds once, in ten-thousandths of a minute (600,000 to a degree), and splits the integer
    // afterwards, so minutes never print as 60.0000: 47.99999999 degrees becomes 28,800,000 units
    // and "4800.0000". The sign is dropped here; callers add the hemisphere letter.
    const long long tenThousandths = std::llround(std::fabs(degrees) * 60.0 * 10000.0);
    const long long whole = tenThousandths / 600000;
    const long long rest = tenThousandths % 600000;
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld", degreeDigits, whole, rest / 10000,
                  rest % 10000);
    return text;
}

struct Dops {
    double pdop;
    double hdop;
    double vdop;
};

// A made-up but consistent set: the values shrink as satellites are added, and PDOP squared is
// HDOP squared plus VDOP squared. Four satellites give HDOP 1.25, PDOP 2.125 and VDOP about 1.72.
Dops DilutionFor(size_t used) {
    const double hdop = 0.5 + 3.0 / static_cast<double>(used);
    const double pdop = hdop * 1.7;
    return {pdop, hdop, std::sqrt(pdop * pdop - hdop * hdop)};
}

// Without a fix the unknown fields stay empty but keep their commas, since readers find a field by
// its position. The time is sent either way, and quality 0 marks the missing fix.
std::string Gga(const UtcFields& utc, const TrackPoint& track, size_t used, bool fix,
                char quality) {
    if (!fix) {
        return Join({"GPGGA", utc.time, "", "", "", "", "0", "00", "", "", "M", "", "M", "", ""});
    }
    return Join({"GPGGA", utc.time, DegreesMinutes(track.latitudeDeg, 2),
                 track.latitudeDeg >= 0 ? "N" : "S", DegreesMinutes(track.longitudeDeg, 3),
                 track.longitudeDeg >= 0 ? "E" : "W", std::string(1, quality),
                 Format("%02d", static_cast<int>(used)), Format("%.1f", DilutionFor(used).hdop),
                 Format("%.1f", track.altitudeM), "M", Format("%.1f", kGeoidSeparationM), "M", "",
                 "0000"});
}

// The sentence has twelve satellite slots, filled up with empty fields. Satellites past the
// twelfth are not listed, yet they count towards the dilution values. Mode 3 is a 3D fix, 1 is
// none.
std::string Gsa(const std::vector<int>& used, bool fix, const char* talker = "GP") {
    std::vector<std::string> fields = {std::string(talker) + "GSA", "A", fix ? "3" : "1"};
    for (size_t i = 0; i < 12; ++i) {
        fields.push_back(fix && i < used.size() ? Format("%02d", used[i]) : "");
    }
    if (fix) {
        const Dops dops = DilutionFor(used.size());
        fields.push_back(Format("%.1f", dops.pdop));
        fields.push_back(Format("%.1f", dops.hdop));
        fields.push_back(Format("%.1f", dops.vdop));
    } else {
        fields.insert(fields.end(), {"", "", ""});
    }
    return Join(fields);
}

std::vector<std::string> Gsv(const std::vector<SkySatellite>& sky, const char* talker = "GP") {
    const int inView = static_cast<int>(sky.size());
    // Four satellites fit in a message, rounded up: nine take three messages, the last holding
    // one. An empty sky still sends one message, with a count of 00.
    const int messages = inView == 0 ? 1 : (inView + 3) / 4;
    std::vector<std::string> bodies;
    for (int m = 0; m < messages; ++m) {
        std::vector<std::string> fields = {std::string(talker) + "GSV", std::to_string(messages),
                                           std::to_string(m + 1), Format("%02d", inView)};
        for (int i = m * 4; i < std::min(inView, m * 4 + 4); ++i) {
            fields.push_back(Format("%02d", sky[i].prn));
            fields.push_back(Format("%02d", sky[i].elevationDeg));
            fields.push_back(Format("%03d", sky[i].azimuthDeg));
            fields.push_back(Format("%02d", sky[i].snrDbHz));
        }
        bodies.push_back(Join(fields));
    }
    return bodies;
}

std::string Gll(const UtcFields& utc, const TrackPoint& track, bool fix) {
    if (!fix) {
        return Join({"GPGLL", "", "", "", "", utc.time, "V", "N"});
    }
    return Join({"GPGLL", DegreesMinutes(track.latitudeDeg, 2), track.latitudeDeg >= 0 ? "N" : "S",
                 DegreesMinutes(track.longitudeDeg, 3), track.longitudeDeg >= 0 ? "E" : "W",
                 utc.time, "A", "A"});
}

// The date is sent without a fix too, as the time is; status V and mode N then mark the position
// as missing. The year keeps its last two digits, so 2031 is sent as 31.
std::string Rmc(const UtcFields& utc, const TrackPoint& track, bool fix) {
    char date[8];
    std::snprintf(date, sizeof date, "%02d%02d%02d", utc.day, utc.month, utc.year % 100);
    if (!fix) {
        return Join({"GPRMC", utc.time, "V", "", "", "", "", "", "", date, "", "", "N"});
    }
    return Join({"GPRMC", utc.time, "A", DegreesMinutes(track.latitudeDeg, 2),
                 track.latitudeDeg >= 0 ? "N" : "S", DegreesMinutes(track.longitudeDeg, 3),
                 track.longitudeDeg >= 0 ? "E" : "W",
                 Format("%05.1f", track.speedMps * kKnotsPerMps), Format("%05.1f", track.courseDeg),
                 date, "", "", "A"});
}

std::string Vtg(const TrackPoint& track, bool fix) {
    if (!fix) {
        return Join({"GPVTG", "", "T", "", "M", "", "N", "", "K", "N"});
    }
    return Join({"GPVTG", Format("%05.1f", track.courseDeg), "T", "", "M",
                 Format("%05.1f", track.speedMps * kKnotsPerMps), "N",
                 Format("%05.1f", track.speedMps * kKmhPerMps), "K", "A"});
}

std::string Zda(const UtcFields& utc) {
    return Join({"GPZDA", utc.time, Format("%02d", utc.day), Format("%02d", utc.month),
                 Format("%04d", utc.year), "00", "00"});
}

}  // namespace

std::vector<std::string> PaddingSentences(int bytes) {
    // "$PORBP," and "*hh\r\n" around the filler.
    constexpr int kShortest = 12;
    constexpr int kLongest = 82;
    std::vector<std::string> lines;
    // Ends with nothing left over, because each sentence takes either all that remains or leaves
    // at least a shortest one.
    while (bytes >= kShortest) {
        int length = std::min(bytes, kLongest);
        // Leave room for a whole sentence behind this one.
        if (bytes > length && bytes - length < kShortest) {
            // With 90 bytes a full sentence of 82 would strand 8, too few for another; sending 78
            // leaves exactly 12.
            length = bytes - kShortest;
        }
        lines.push_back(WithChecksum("PORBP," + std::string(length - kShortest, '0')));
        bytes -= length;
    }
    return lines;
}

// The checksum is the XOR of the characters between '$' and '*', neither included: "AB" gives 41
// xor 42 = 03 in hex, hence "$AB*03".
std::string WithChecksum(const std::string& body) {
    uint8_t checksum = 0;
    for (char c : body) {
        checksum ^= static_cast<uint8_t>(c);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", checksum);
    return "$" + body + tail;
}

EpochState EpochStateOf(const Scenario& scenario, const Epoch& epoch) {
    const double seconds = static_cast<double>(epoch.index) * scenario.periodMs / 1000.0;
    EpochState state{.track = TrackAt(seconds, scenario.track, scenario.seed, epoch.index),
                     .sky = SkyAt(seconds, scenario.seed)};
    state.used = UsedPrns(state.sky);
    // UsedPrns is not given the mask, so its list is thinned out here. The lookup result is used
    // unchecked: the list may name only satellites that are in the sky it was made from.
    std::erase_if(state.used, [&](int prn) {
        const auto satellite = std::find_if(state.sky.begin(), state.sky.end(),
                                            [prn](const SkySatellite& s) { return s.prn == prn; });
        return satellite->elevationDeg < scenario.elevationMaskDeg;
    });
    // A position needs four satellites; with fewer above the mask the receiver reports none.
    state.fix = epoch.fix && state.used.size() >= 4;
    // Comes after the fix is decided, so the GPS satellites alone settle whether there is one.
    if (scenario.gpsAndGlonass) {
        // Another seed gives the second constellation its own orbits; GLONASS has 24 slots.
        for (SkySatellite satellite : SkyAt(seconds, scenario.seed * 7919u + 13u)) {
            // The mask removes GLONASS satellites from the view itself, and so from GSV as well,
            // whereas low GPS satellites stay in the sky and are just left out of the fix.
            if (satellite.prn <= 24 && satellite.elevationDeg >= scenario.elevationMaskDeg) {
                satellite.prn += kGlonassNumberOffset;
                state.glonassSky.push_back(satellite);
            }
        }
        state.glonassUsed = UsedPrns(state.glonassSky);
    }
    return state;
}

std::vector<std::string> ScenarioSentences(const Scenario& scenario, const Epoch& epoch) {
    // The names bind to EpochState's fields by position: reordering or adding fields there means
    // changing this line too.
    const auto [track, sky, used, glonassSky, glonassUsed, fixed] = EpochStateOf(scenario, epoch);
    const bool fix = fixed;
    const bool twoSystems = scenario.gpsAndGlonass;
    const UtcFields utc = SplitUtc(epoch.utcMs);
    auto due = [&](Sentence type) {
        const int interval = scenario.intervals[static_cast<size_t>(type)];
        // Zero has to be tested first, or the modulo would divide by it. An interval of 5 sends
        // the type in epochs 0, 5, 10 and so on.
        return interval > 0 && epoch.index % interval == 0;
    };

    std::vector<std::string> bodies;
    // The order of these blocks is the order on the line, and should stay that of the Sentence
    // enum.
    if (due(Sentence::Gga)) {
        bodies.push_back(Gga(utc, track, used.size() + (fix ? glonassUsed.size() : 0), fix,
                             scenario.fixQuality));
    }
    if (due(Sentence::Gsa)) {
        bodies.push_back(Gsa(used, fix));
        if (twoSystems) {
            bodies.push_back(Gsa(glonassUsed, fix, "GL"));
        }
    }
    if (due(Sentence::Gsv)) {
        for (std::string& body : Gsv(sky)) {
            bodies.push_back(std::move(body));
        }
        if (twoSystems) {
            for (std::string& body : Gsv(glonassSky, "GL")) {
                bodies.push_back(std::move(body));
            }
        }
    }
    if (due(Sentence::Gll)) {
        bodies.push_back(Gll(utc, track, fix));
    }
    if (due(Sentence::Rmc)) {
        bodies.push_back(Rmc(utc, track, fix));
    }
    if (due(Sentence::Vtg)) {
        bodies.push_back(Vtg(track, fix));
    }
    if (due(Sentence::Zda)) {
        bodies.push_back(Zda(utc));
    }
    if (twoSystems) {
        // The position comes from both systems: the combined talker.
        for (std::string& body : bodies) {
            // GPGGA becomes GNGGA, while GSA and GSV keep the talker of their own system. This has
            // to happen before the checksum is made, since that covers the talker letters.
            const std::string name = body.substr(0, 5);
            if (name != "GPGSA" && name != "GPGSV" && name.starts_with("GP")) {
                body.replace(0, 2, "GN");
            }
        }
    }
    std::vector<std::string> lines;
    lines.reserve(bodies.size());
    for (const std::string& body : bodies) {
        lines.push_back(WithChecksum(body));
    }
    return lines;
}

}  // namespace orbilux::sim
