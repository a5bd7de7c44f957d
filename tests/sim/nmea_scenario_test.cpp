/*
 * Pins down the NMEA text that a scenario yields for one epoch: framing and checksums, sentence
 * order, field contents with and without a fix, and agreement between sentences. The tests get
 * their lines from ScenarioSentences, directly or through EpochLines, pick them by address with
 * Sentences and split them with Fields, so assertions address a field by its position. An epoch is
 * given by index, UTC and fix flag, which lets a test vary one and hold the others still. The last
 * test also feeds the lines through NmeaParser and compares the result with EpochStateOf. Tests
 * share no mutable state and can run in any order.
 */
#include "sim/nmea_scenario.h"

#include "nmea/nmea_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace orbilux::sim {
namespace {

using ::testing::ElementsAre;

// 2026-01-01 00:00:00 UTC.
constexpr int64_t kNewYear2026Ms = 1767225600000;

// Splits the text between '$' and '*' at its commas. The address lands in element 0, so element n
// is the nth data field. Empty fields are kept: "$GPGSA,A,1,,*" gives "GPGSA", "A", "1", "", "",
// and the size checks in the tests rely on that.
std::vector<std::string> Fields(const std::string& line) {
    const std::string body = line.substr(1, line.find('*') - 1);
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = body.find(',', start);
        // After the last comma, comma is npos and the count is huge; substr clamps it to the end
        // of body, so the final field needs no special case.
        fields.push_back(body.substr(start, comma - start));
        if (comma == std::string::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

// Keeps the order of the lines, which the GSV test needs to check message numbers. With no match
// the result is empty, so callers use at(0), which throws and fails the test instead of reading
// past the end.
std::vector<std::string> Sentences(const std::vector<std::string>& lines, const std::string& type) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        // Six characters are compared, so type must be the full five-character address, talker
        // included; "GSV" alone would match nothing.
        if (line.compare(0, 6, "$" + type) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// Uses a default Scenario. The default UTC does not advance with index, so tests that pass only an
// index hold the clock still and see just what the index changes.
std::vector<std::string> EpochLines(int64_t index, bool fix, int64_t utcMs = kNewYear2026Ms) {
    return ScenarioSentences(Scenario{}, Epoch{index, utcMs, fix});
}

// Converts degrees and minutes run together into decimal degrees: "2430.0000" with 2 degree digits
// gives 24 + 30 / 60 = 24.5. Latitude has 2 degree digits and longitude 3. The hemisphere is a
// separate field and is not applied here, and stod throws on an empty field, so this is only for
// epochs with a fix.
double Degrees(const std::string& ddmm, int degreeDigits) {
    return std::stod(ddmm.substr(0, degreeDigits)) + std::stod(ddmm.substr(degreeDigits)) / 60.0;
}

TEST(NmeaScenario, EveryLineCarriesItsUpperCaseChecksumAndEndsInCrLf) {
    for (bool fix : {false, true}) {
        for (int64_t index : {0, 1, 59, 600, 3599}) {
            for (const std::string& line : EpochLines(index, fix, kNewYear2026Ms + index * 1000)) {
                SCOPED_TRACE(line);
                // Six characters of "$" and address plus five of "*hh" and CR LF make 11. The
                // check must stop the loop body, because the size subtractions below would wrap on
                // a shorter line.
                ASSERT_GE(line.size(), 11u);
                EXPECT_EQ(line.compare(0, 3, "$GP"), 0);
                ASSERT_EQ(line.compare(line.size() - 2, 2, "\r\n"), 0);
                const size_t star = line.size() - 5;
                ASSERT_EQ(line[star], '*');
                uint8_t checksum = 0;
                // The checksum is the XOR of the characters between '$' and '*', with both
                // delimiters left out.
                for (size_t i = 1; i < star; ++i) {
                    checksum ^= static_cast<uint8_t>(line[i]);
                }
                // Two hex digits and the terminating zero.
                char expected[3];
                std::snprintf(expected, sizeof expected, "%02X", checksum);
                EXPECT_EQ(line.substr(star + 1, 2), expected);
            }
        }
    }
}

TEST(NmeaScenario, EpochSendsSentencesInReceiverOrder) {
    std::vector<std::string> types;
    for (const std::string& line : EpochLines(10, true)) {
        const std::string type = line.substr(3, 3);
        // Runs of the same type collapse into one entry, so several GSV lines count once. A type
        // that came back later would be listed again and break the expected order.
        if (types.empty() || types.back() != type) {
            types.push_back(type);
        }
    }
    EXPECT_THAT(types, ElementsAre("GGA", "GSA", "GSV", "RMC", "VTG", "ZDA"));
}

TEST(NmeaScenario, GsvCyclesAgreeWithTheirSatellites) {
    for (int64_t index = 0; index < 7200; index += 45) {
        SCOPED_TRACE(index);
        const std::vector<std::string> gsv = Sentences(EpochLines(index, true), "GPGSV");
        ASSERT_FALSE(gsv.empty());
        const int inView = std::stoi(Fields(gsv[0])[3]);
        EXPECT_GE(inView, 4);
        EXPECT_LE(inView, 12);
        // Four satellites fit in a line, so the count is rounded up: 8 in view give 11 / 4 = 2
        // lines, 9 give 12 / 4 = 3.
        ASSERT_EQ(static_cast<int>(gsv.size()), (inView + 3) / 4);
        int blocks = 0;
        for (size_t m = 0; m < gsv.size(); ++m) {
            const std::vector<std::string> f = Fields(gsv[m]);
            EXPECT_EQ(f[1], std::to_string(gsv.size()));
            EXPECT_EQ(f[2], std::to_string(m + 1));
            EXPECT_EQ(std::stoi(f[3]), inView);
            // Address, line total, line number and satellites in view come first; what follows
            // must be whole blocks of four fields, or the indexing below would read across blocks.
            ASSERT_EQ((f.size() - 4) % 4, 0u);
            const int here = static_cast<int>(f.size() - 4) / 4;
            // Lines before the last are full and the last takes the remainder: with 10 in view,
            // line index 2 carries 10 - 4 * 2 = 2 blocks.
            EXPECT_EQ(here, m + 1 < gsv.size() ? 4 : inView - 4 * static_cast<int>(m));
            for (int b = 0; b < here; ++b) {
                const std::string& prn = f[4 + 4 * b];
                const std::string& elevation = f[5 + 4 * b];
                const std::string& azimuth = f[6 + 4 * b];
                const std::string& snr = f[7 + 4 * b];
                // The widths are checked on the text because stoi would accept an unpadded "5" as
                // readily as "05".
                EXPECT_EQ(prn.size(), 2u);
                EXPECT_EQ(elevation.size(), 2u);
                EXPECT_EQ(azimuth.size(), 3u);
                EXPECT_EQ(snr.size(), 2u);
                EXPECT_THAT(std::stoi(prn), ::testing::AllOf(::testing::Ge(1), ::testing::Le(32)));
                EXPECT_THAT(std::stoi(elevation),
                            ::testing::AllOf(::testing::Ge(5), ::testing::Le(90)));
                EXPECT_THAT(std::stoi(azimuth),
                            ::testing::AllOf(::testing::Ge(0), ::testing::Le(359)));
                EXPECT_THAT(std::stoi(snr), ::testing::AllOf(::testing::Ge(20), ::testing::Le(48)));
            }
            blocks += here;
        }
        EXPECT_EQ(blocks, inView);
    }
}

TEST(NmeaScenario, WithoutFixOnlyTimeIsReported) {
    const std::vector<std::string> lines = EpochLines(3, false);
    const std::vector<std::string> gga = Fields(Sentences(lines, "GPGGA").at(0));
    EXPECT_EQ(gga[1], "000000.000");
    // Latitude, N/S, longitude and E/W stay as empty fields. The commas remain, so the sentence
    // still has its 15 elements.
    EXPECT_THAT(std::vector<std::string>(gga.begin() + 2, gga.begin() + 6),
                ElementsAre("", "", "", ""));
    EXPECT_EQ(gga[6], "0");
    EXPECT_EQ(gga[7], "00");
    EXPECT_EQ(gga.size(), 15u);

    const std::vector<std::string> gsa = Fields(Sentences(lines, "GPGSA").at(0));
    EXPECT_EQ(gsa[2], "1");
    EXPECT_EQ(gsa.size(), 18u);
    // Elements 3 to 14 are the twelve satellite slots and 15 to 17 the dilution values; without a
    // fix they are blank.
    for (size_t i = 3; i < gsa.size(); ++i) {
        EXPECT_EQ(gsa[i], "") << "field " << i;
    }

    const std::vector<std::string> rmc = Fields(Sentences(lines, "GPRMC").at(0));
    EXPECT_EQ(rmc[2], "V");
    EXPECT_EQ(rmc[3], "");
    EXPECT_EQ(rmc.size(), 13u);
    EXPECT_EQ(rmc[12], "N");
}

TEST(NmeaScenario, FixReportsPositionAndTheSatellitesUsed) {
    const std::vector<std::string> lines = EpochLines(3, true);
    const std::vector<std::string> gga = Fields(Sentences(lines, "GPGGA").at(0));
    EXPECT_EQ(gga.size(), 15u);
    EXPECT_EQ(gga[6], "1");
    EXPECT_THAT(gga[2], ::testing::MatchesRegex("[0-9]{4}\\.[0-9]{4}"));
    EXPECT_THAT(gga[4], ::testing::MatchesRegex("[0-9]{5}\\.[0-9]{4}"));
    EXPECT_EQ(gga[3], "N");
    EXPECT_EQ(gga[5], "E");
    EXPECT_THAT(gga[8], ::testing::MatchesRegex("[0-9]+\\.[0-9]"));
    EXPECT_THAT(gga[9], ::testing::MatchesRegex("[0-9]+\\.[0-9]"));
    // The tolerance of 0.01 degrees is about 1.1 km of latitude, which leaves room for the
    // receiver moving along its track near the reference point.
    EXPECT_NEAR(Degrees(gga[2], 2), 24.0 + 47.0 / 60.0, 0.01);
    EXPECT_NEAR(Degrees(gga[4], 3), 121.0, 0.01);
    EXPECT_NEAR(std::stod(gga[9]), 100.0, 5.0);

    const std::vector<std::string> gsa = Fields(Sentences(lines, "GPGSA").at(0));
    EXPECT_EQ(gsa[1], "A");
    EXPECT_EQ(gsa[2], "3");
    std::set<std::string> inView;
    for (const std::string& line : Sentences(lines, "GPGSV")) {
        const std::vector<std::string> f = Fields(line);
        // Satellite numbers sit at elements 4, 8, 12 and 16, the first field of each block.
        for (size_t i = 4; i < f.size(); i += 4) {
            inView.insert(f[i]);
        }
    }
    int used = 0;
    // Unused slots are blank and are skipped, so used counts only satellites named in the twelve
    // slots.
    for (size_t i = 3; i < 15; ++i) {
        if (!gsa[i].empty()) {
            ++used;
            EXPECT_TRUE(inView.count(gsa[i])) << gsa[i] << " used but not in view";
        }
    }
    EXPECT_GE(used, 4);
    EXPECT_EQ(std::stoi(gga[7]), used);

    const std::vector<std::string> rmc = Fields(Sentences(lines, "GPRMC").at(0));
    EXPECT_EQ(rmc[2], "A");
    EXPECT_EQ(rmc[12], "A");
    // Compared as text, so GGA and RMC must agree to the last printed digit.
    EXPECT_EQ(rmc[3], gga[2]);
    EXPECT_EQ(rmc[5], gga[4]);
}

TEST(NmeaScenario, TimeAndDateFollowTheUtcGiven) {
    struct Case {
        int64_t utcMs;
        const char* time;
        const char* rmcDate;
        const char* day;
        const char* month;
        const char* year;
    };
    // The first case shows that milliseconds are printed. The second sits one millisecond before
    // midnight, so rounding the time up, or missing the leap day, would change the time or the
    // date. RMC packs the date as ddmmyy, while ZDA has separate fields and a four-digit year.
    const Case cases[] = {
        {kNewYear2026Ms + 250, "000000.250", "010126", "01", "01", "2026"},
        // 2028-02-29 23:59:59.999, a leap day.
        {1835481599999, "235959.999", "290228", "29", "02", "2028"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const std::vector<std::string> lines = EpochLines(0, true, c.utcMs);
        EXPECT_EQ(Fields(Sentences(lines, "GPGGA").at(0))[1], c.time);
        const std::vector<std::string> rmc = Fields(Sentences(lines, "GPRMC").at(0));
        EXPECT_EQ(rmc[1], c.time);
        EXPECT_EQ(rmc[9], c.rmcDate);
        EXPECT_THAT(Fields(Sentences(lines, "GPZDA").at(0)),
                    ElementsAre("GPZDA", c.time, c.day, c.month, c.year, "00", "00"));
    }
}

// Both epochs carry the same UTC, so the movement measured here comes from the index alone.
TEST(NmeaScenario, TrackMovesAsFastAsItReports) {
    const int64_t step = 20;  // epochs of one second
    const std::vector<std::string> before = EpochLines(100, true);
    const std::vector<std::string> after = EpochLines(100 + step, true);
    const std::vector<std::string> a = Fields(Sentences(before, "GPRMC").at(0));
    const std::vector<std::string> b = Fields(Sentences(after, "GPRMC").at(0));
    const double lat1 = Degrees(a[3], 2);
    const double lat2 = Degrees(b[3], 2);
    // One degree along a great circle of this radius, about 111,319 m.
    const double metresPerDegree = 6378137.0 * std::numbers::pi / 180.0;
    const double north = (lat2 - lat1) * metresPerDegree;
    // Meridians converge away from the equator, so a degree of longitude shrinks by the cosine of
    // the latitude, here to about 0.91 of a degree of latitude.
    const double east = (Degrees(b[5], 3) - Degrees(a[5], 3)) * metresPerDegree *
                        std::cos(lat1 * std::numbers::pi / 180.0);
    // A knot is 1852 m per hour, so 10 knots over 20 seconds would be about 103 m. Positions are
    // printed to 0.0001 minutes, roughly 0.2 m, which the 2 m tolerance easily absorbs.
    const double knots = std::stod(a[7]);
    // On a gentle curve the chord is barely shorter than the arc.
    EXPECT_NEAR(std::hypot(north, east), knots * 1852.0 / 3600.0 * step, 2.0);
    EXPECT_NE(a[8], b[8]) << "the course should turn";

    const std::vector<std::string> vtg = Fields(Sentences(before, "GPVTG").at(0));
    EXPECT_EQ(vtg[1], a[8]);
    EXPECT_EQ(vtg[5], a[7]);
    // Both speeds are rounded for printing, so the km/h value is compared with a tolerance and not
    // exactly.
    EXPECT_NEAR(std::stod(vtg[7]), std::stod(vtg[5]) * 1.852, 0.1);
}

TEST(NmeaScenario, SatellitesRiseAndSet) {
    // Pairs each satellite with its elevation, such as "07/45", so the set differs when a
    // satellite merely climbs or sinks.
    auto skyAt = [](int64_t index) {
        std::set<std::string> prns;
        for (const std::string& line : Sentences(EpochLines(index, true), "GPGSV")) {
            const std::vector<std::string> f = Fields(line);
            for (size_t i = 4; i < f.size(); i += 4) {
                prns.insert(f[i] + "/" + f[i + 1]);
            }
        }
        return prns;
    };
    EXPECT_EQ(skyAt(0), skyAt(0)) << "the sky must not depend on anything but the epoch";
    EXPECT_NE(skyAt(0), skyAt(30)) << "elevations should change within half a minute";

    // Satellite numbers without elevations: here a difference means that a satellite appeared or
    // vanished, not that it moved.
    auto prnsAt = [](int64_t index) {
        std::set<std::string> prns;
        for (const std::string& line : Sentences(EpochLines(index, true), "GPGSV")) {
            const std::vector<std::string> f = Fields(line);
            for (size_t i = 4; i < f.size(); i += 4) {
                prns.insert(f[i]);
            }
        }
        return prns;
    };
    const std::set<std::string> first = prnsAt(0);
    const std::set<std::string> later = prnsAt(1200);
    // Counts satellites present at the start and gone at epoch 1200; those that have newly
    // appeared do not add to it.
    int set = 0;
    for (const std::string& prn : first) {
        set += later.count(prn) == 0 ? 1 : 0;
    }
    EXPECT_GT(set, 0) << "some satellite should set within 20 minutes";
}

TEST(NmeaScenario, IntervalsPickTheSentencesOfEachEpoch) {
    Scenario scenario;
    // GGA off, GSA every epoch, GSV every second, GLL every epoch, RMC every third, VTG and ZDA
    // off.
    scenario.intervals = {0, 1, 2, 1, 3, 0, 0};
    // Only the index varies between calls, so it alone decides what is due. A sentence goes out
    // when the index is a multiple of its interval: at index 3, GSV (2) is skipped while RMC (3)
    // is sent, and at index 0 every enabled sentence is sent.
    auto types = [&](int64_t index) {
        std::vector<std::string> found;
        for (const std::string& line :
             ScenarioSentences(scenario, Epoch{index, kNewYear2026Ms, true})) {
            const std::string type = line.substr(3, 3);
            if (found.empty() || found.back() != type) {
                found.push_back(type);
            }
        }
        return found;
    };
    EXPECT_THAT(types(0), ElementsAre("GSA", "GSV", "GLL", "RMC"));
    EXPECT_THAT(types(1), ElementsAre("GSA", "GLL"));
    EXPECT_THAT(types(2), ElementsAre("GSA", "GSV", "GLL"));
    EXPECT_THAT(types(3), ElementsAre("GSA", "GLL", "RMC"));

    const std::vector<std::string> gll = Fields(
        Sentences(ScenarioSentences(scenario, Epoch{0, kNewYear2026Ms, true}), "GPGLL").at(0));
    EXPECT_THAT(gll,
                ElementsAre("GPGLL", ::testing::_, "N", ::testing::_, "E", "000000.000", "A", "A"));
}

TEST(NmeaScenario, ElevationMaskLeavesLowSatellitesOutOfTheFix) {
    // Elevation of each satellite in view, and the satellites GSA names, with a given mask.
    auto elevations = [](const std::vector<std::string>& lines) {
        std::map<std::string, int> found;
        for (const std::string& line : Sentences(lines, "GPGSV")) {
            const std::vector<std::string> f = Fields(line);
            for (size_t i = 4; i + 1 < f.size(); i += 4) {
                found[f[i]] = std::stoi(f[i + 1]);
            }
        }
        return found;
    };
    // Returns the satellites in GSA slot order, which the masked comparison below depends on.
    auto usedIn = [](const std::vector<std::string>& lines) {
        std::vector<std::string> used;
        const std::vector<std::string> gsa = Fields(Sentences(lines, "GPGSA").at(0));
        for (size_t i = 3; i < 15; ++i) {
            if (!gsa[i].empty()) {
                used.push_back(gsa[i]);
            }
        }
        return used;
    };
    Scenario scenario;
    const Epoch epoch{3, kNewYear2026Ms, true};
    const std::vector<std::string> open = ScenarioSentences(scenario, epoch);
    const std::map<std::string, int> sky = elevations(open);
    const std::vector<std::string> allUsed = usedIn(open);
    std::vector<int> usedElevations;
    for (const std::string& prn : allUsed) {
        usedElevations.push_back(sky.at(prn));
    }
    // Sorting through reverse iterators puts the highest elevation first, so index 3 is the fourth
    // highest.
    std::sort(usedElevations.rbegin(), usedElevations.rend());
    // Four satellites must survive the mask and at least one must be left over to drop.
    ASSERT_GE(usedElevations.size(), 5u);
    // The fourth highest stays in; at least one lower one has to go.
    scenario.elevationMaskDeg = static_cast<uint8_t>(usedElevations[3]);
    // The count alone is not enough: with 60, 50, 40, 30, 30 a mask of 30 would drop nothing, so
    // the lowest has to lie strictly below it.
    ASSERT_LT(usedElevations.back(), scenario.elevationMaskDeg) << "the sky has no low satellite";

    const std::vector<std::string> masked = ScenarioSentences(scenario, epoch);
    EXPECT_EQ(elevations(masked), sky) << "GSV still shows every satellite in view";
    std::vector<std::string> expected;
    for (const std::string& prn : allUsed) {
        // The mask is inclusive: a satellite exactly at the mask elevation is still used. With 70,
        // 55, 40, 30, 12 and a mask of 30, the first four stay.
        if (sky.at(prn) >= scenario.elevationMaskDeg) {
            expected.push_back(prn);
        }
    }
    EXPECT_EQ(usedIn(masked), expected);
    const std::vector<std::string> gga = Fields(Sentences(masked, "GPGGA").at(0));
    EXPECT_EQ(gga[6], "1");
    EXPECT_EQ(std::stoi(gga[7]), static_cast<int>(expected.size()));

    // Fewer than four above the mask: no position.
    scenario.elevationMaskDeg = static_cast<uint8_t>(usedElevations[3] + 1);
    // One degree above the fourth highest leaves at most three satellites: in the example above, a
    // mask of 31 keeps 70, 55 and 40. The epoch still asks for a fix, yet GGA and GSA must report
    // none.
    const std::vector<std::string> high = ScenarioSentences(scenario, epoch);
    EXPECT_EQ(Fields(Sentences(high, "GPGGA").at(0))[6], "0");
    EXPECT_EQ(Fields(Sentences(high, "GPGSA").at(0))[2], "1");
    EXPECT_TRUE(usedIn(high).empty());
}

// Two systems: the position from the combined talker, each system's satellites from its own,
// and the GPS side exactly as the GPS-only receiver sends it (only GGA counts both systems).
TEST(NmeaScenario, GpsAndGlonassSendGnPositionAndEachSystemsSatellites) {
    Scenario both;
    both.gpsAndGlonass = true;
    int glonassSeen = 0;
    for (int64_t index = 0; index < 3600; index += 120) {
        SCOPED_TRACE(index);
        const Epoch epoch{index, kNewYear2026Ms + index * 1000, true};
        const std::vector<std::string> lines = ScenarioSentences(both, epoch);
        std::vector<std::string> types;
        for (const std::string& line : lines) {
            // The talker is kept here, unlike in the single-system order test, because it is what
            // tells the GPS lines from the GLONASS lines.
            const std::string type = line.substr(1, 5);
            if (types.empty() || types.back() != type) {
                types.push_back(type);
            }
        }
        EXPECT_THAT(types, ElementsAre("GNGGA", "GPGSA", "GLGSA", "GPGSV", "GLGSV", "GNRMC",
                                       "GNVTG", "GNZDA"));

        std::vector<std::string> gpsOnly;
        for (const std::string& line : ScenarioSentences(Scenario{}, epoch)) {
            // Drops '$' and the talker in front and the checksum behind. GN in place of GP changes
            // the checksum, so only the text between can be equal.
            gpsOnly.push_back(line.substr(3, line.find('*') - 3));
        }
        std::vector<std::string> gpsPart;
        for (const std::string& line : lines) {
            if (line.compare(1, 2, "GL") != 0) {
                gpsPart.push_back(line.substr(3, line.find('*') - 3));
            }
        }
        // Must stop on a mismatch, since the loop below indexes both vectors by the same position.
        ASSERT_EQ(gpsPart.size(), gpsOnly.size());
        // Starts at 1 because element 0 is GGA, whose satellite count includes GLONASS here and so
        // may differ.
        for (size_t i = 1; i < gpsOnly.size(); ++i) {
            EXPECT_EQ(gpsPart[i], gpsOnly[i]);
        }

        // Through a parser that takes every talker: GPS and GLONASS in one sky, used as their
        // GSA lines say, and GGA counting them all.
        NmeaParser parser;
        parser.SetTalkers(Talkers::All);
        for (const std::string& line : lines) {
            // The length leaves out the final LF, so the parser is given each line up to and
            // including its CR.
            ASSERT_TRUE(parser.Parse(reinterpret_cast<const uint8_t*>(line.data()),
                                     static_cast<int>(line.size()) - 1));
        }
        // The generator's own view of the same epoch, used as the reference for what the parser
        // recovers from the text.
        const EpochState state = EpochStateOf(both, epoch);
        const SkyTable& sky = parser.Sky();
        ASSERT_EQ(sky.count, state.sky.size() + state.glonassSky.size());
        int used = 0;
        for (int i = 0; i < sky.count; ++i) {
            const SystemSatellite& s = sky.entries[i];
            const bool glonass = s.system == SatelliteSystem::Glonass;
            EXPECT_TRUE(glonass || s.system == SatelliteSystem::Gps);
            if (glonass) {
                // NMEA numbers GLONASS satellites as slot plus 64, so slots 1 to 24 become 65 to
                // 88 and do not collide with GPS numbers 1 to 32.
                EXPECT_THAT(s.satellite, ::testing::AllOf(::testing::Ge(65), ::testing::Le(88)));
                ++glonassSeen;
            }
            // Each satellite is looked up in the list of its own system, so a flag set from the
            // other system's GSA line would show up as a mismatch.
            const std::vector<int>& usedHere = glonass ? state.glonassUsed : state.used;
            EXPECT_EQ(s.used,
                      std::find(usedHere.begin(), usedHere.end(), s.satellite) != usedHere.end())
                << s.satellite;
            used += s.used ? 1 : 0;
        }
        EXPECT_EQ(parser.Records().gga.satellitesUsed, used);
        EXPECT_EQ(used, static_cast<int>(state.used.size() + state.glonassUsed.size()));
    }
    // The loop covers 30 epochs, so this asks for more than one GLONASS satellite per epoch on
    // average. Without it, the GLONASS checks could pass by never running.
    EXPECT_GT(glonassSeen, 30);
}

}  // namespace
}  // namespace orbilux::sim
