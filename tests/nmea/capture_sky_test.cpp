#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nmea/line_splitter.h"
#include "nmea/nmea_parser.h"
#include "nmea_test_support.h"

namespace orbilux {
namespace {

using test::CaptureFolder;

// One satellite as text: system letter, number, elevation and azimuth (when known), ratio and
// whether it is used, so whole skies compare as sets of strings.
std::string SatelliteText(char letter, int number, int elevation, int azimuth, bool position,
                          int snr, bool used) {
    std::string text = std::string(1, letter) + std::to_string(number);
    if (position) {
        text += " el" + std::to_string(elevation) + " az" + std::to_string(azimuth);
    }
    return text + " ss" + std::to_string(snr) + (used ? " used" : "");
}

std::string SkyText(const std::vector<std::string>& satellites) {
    std::vector<std::string> sorted = satellites;
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const std::string& s : sorted) {
        text += s + "; ";
    }
    return text;
}

// The other program's system ids and numbers, in the parser's numbering.
std::pair<char, int> Numbered(int gnssid, int svid) {
    switch (gnssid) {
        case 0:
            return {'G', svid};
        case 1:
            return {'S', svid - 87};  // SBAS 120-151 are NMEA 33-64
        case 2:
            return {'E', svid};
        case 3:
            return {'C', svid};
        case 5:
            return {'J', svid};
        case 6:
            return {'R', svid + 64};
        default:
            return {'?', svid};
    }
}

// Every satellite list of the regression file's sky reports ("class":"SKY"), one satellite
// per system and number (a satellite reported per signal is merged: its strongest ratio, used
// when any signal is).
std::set<std::string> ReadSkyReports(const std::filesystem::path& path) {
    static const std::regex kSatellite(R"(\{[^{}]*\})");
    static const std::regex kNumber(R"re("(gnssid|svid|az|el|ss)":(-?[0-9.]+))re");
    std::set<std::string> skies;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const size_t list = line.find(R"("satellites":[)");
        if (line.find(R"("class":"SKY")") == std::string::npos || list == std::string::npos) {
            continue;
        }
        struct Seen {
            int elevation = 0, azimuth = 0, snr = 0;
            bool position = false, used = false;
        };
        std::map<std::pair<char, int>, Seen> merged;
        const std::string satellites = line.substr(list);
        for (std::sregex_iterator it(satellites.begin(), satellites.end(), kSatellite), end;
             it != end; ++it) {
            const std::string object = it->str();
            std::map<std::string, double> values;
            for (std::sregex_iterator v(object.begin(), object.end(), kNumber); v != end; ++v) {
                values[(*v)[1]] = std::stod((*v)[2]);
            }
            Seen& seen = merged[Numbered(static_cast<int>(values["gnssid"]),
                                         static_cast<int>(values["svid"]))];
            if (!seen.position && values.contains("el") && values.contains("az")) {
                seen.position = true;
                seen.elevation = static_cast<int>(values["el"]);
                seen.azimuth = static_cast<int>(values["az"]);
            }
            seen.snr = std::max(seen.snr, static_cast<int>(values["ss"]));
            seen.used = seen.used || object.find(R"("used":true)") != std::string::npos;
        }
        std::vector<std::string> texts;
        for (const auto& [key, seen] : merged) {
            texts.push_back(SatelliteText(key.first, key.second, seen.elevation, seen.azimuth,
                                          seen.position, seen.snr, seen.used));
        }
        skies.insert(SkyText(texts));
    }
    return skies;
}

std::string ParsedSky(const SkyTable& sky) {
    std::vector<std::string> texts;
    for (int i = 0; i < sky.count; ++i) {
        const SystemSatellite& s = sky.entries[i];
        // The other program counts a satellite the receiver hears nothing from as unused,
        // whatever the GSA says.
        texts.push_back(SatelliteText(SystemLetter(s.system), s.satellite, s.elevation, s.azimuth,
                                      s.positionKnown, s.snr, s.used && s.snr > 0));
    }
    return SkyText(texts);
}

struct SkyCapture {
    const char* name;
    // Epochs (with GSV) at the start that the regression file has no sky report for: the other
    // program reports none before its first whole cycle, nor while the receiver has no date.
    int epochsSkipped;
};

void PrintTo(const SkyCapture& c, std::ostream* out) {
    *out << c.name;
}

class CaptureSkies : public testing::TestWithParam<SkyCapture> {};

// With every talker taken, the sky at the end of each epoch that sent GSV lines (when the next
// position sentence comes) holds every system's satellites in view with their elevation,
// azimuth, ratio and use, as one of the regression file's sky reports lists them.
TEST_P(CaptureSkies, EveryEpochsSkyIsOneTheRegressionFileReports) {
    const std::string name = GetParam().name;
    const std::set<std::string> reports = ReadSkyReports(CaptureFolder() / (name + ".chk"));
    ASSERT_FALSE(reports.empty()) << name;
    const std::vector<uint8_t> stream = WithCrLfLineEnds(FileBytes(CaptureFolder() / name));

    NmeaParser parser;
    parser.SetTalkers(Talkers::All);
    bool gsvSinceCheck = false;
    int checked = 0;
    int epoch = 0;
    std::set<char> systems;
    auto check = [&] {
        if (!gsvSinceCheck) {
            return;
        }
        gsvSinceCheck = false;
        if (epoch++ < GetParam().epochsSkipped) {
            return;
        }
        const SkyTable& sky = parser.Sky();
        ASSERT_GT(sky.count, 0) << name << " epoch " << epoch;
        for (int i = 0; i < sky.count; ++i) {
            systems.insert(SystemLetter(sky.entries[i].system));
        }
        EXPECT_TRUE(reports.contains(ParsedSky(sky)))
            << name << " epoch " << epoch << ": " << ParsedSky(sky);
        ++checked;
    };
    for (const LineSpan& line : SplitLines(stream)) {
        const uint8_t* bytes = stream.data() + line.offset;
        const SentenceType type = NmeaParser::Identify(bytes, line.count, Talkers::All);
        if (type == SentenceType::Gga || type == SentenceType::Rmc || type == SentenceType::Gll) {
            check();
        }
        parser.Parse(bytes, line.count);
        gsvSinceCheck = gsvSinceCheck || type == SentenceType::Gsv;
    }
    check();
    std::cout << name << ": " << checked << " epochs, systems "
              << std::string(systems.begin(), systems.end()) << "\n";
    EXPECT_GE(checked, 8) << name;
}

INSTANTIATE_TEST_SUITE_P(Captures, CaptureSkies,
                         testing::Values(SkyCapture{"gpsd__sirfstarv-nmea.log", 0},
                                         SkyCapture{"gpsd__telit-pls83-w.log", 1},
                                         SkyCapture{"gpsd__ublox-zed-f9p-nmea.log", 0},
                                         // GPS alone through the every-talker path.
                                         SkyCapture{"gpsd__telit-he910.log", 36}),
                         [](const auto& info) { return test::CaptureTestName(info.param.name); });

}  // namespace
}  // namespace orbilux
