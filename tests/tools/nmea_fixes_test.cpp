/*
 * Checks how NMEA text becomes track points. Short sentences made here go through the reader to
 * pin down which lines yield a point; fixture files then do the same with either line end. Last,
 * positions from receiver captures are compared with the positions their report files give.
 */
#include "tools/nmea_fixes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../nmea/nmea_test_support.h"
#include "../nmea/tpv_reader.h"
#include "kml_test_support.h"
#include "nmea/line_splitter.h"

namespace orbilux::test {
namespace {

// Six decimals as text, so the expected values compare exactly, without a tolerance.
std::string Formatted(double degrees) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", degrees);
    return text;
}

// 3.5 has no degree digits and is 3.5 minutes, 0.058333 degrees. 17959.9999 is 179 degrees and
// 59.9999 minutes, just short of 180. A hemisphere of 0 leaves the value positive.
TEST(NmeaDegrees, ConvertsDegreesAndMinutesWithTheHemisphereSign) {
    struct Case {
        double value;
        char hemisphere;
        const char* expected;
    };
    const Case cases[] = {
        {2503.1234, 'N', "25.052057"},    {2503.1234, 'S', "-25.052057"},
        {12130.0, 'E', "121.500000"},     {12130.0, 'W', "-121.500000"},
        {3.5, 'N', "0.058333"},           {9000.0, 'S', "-90.000000"},
        {17959.9999, 'W', "-179.999998"}, {0.0, 0, "0.000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Formatted(SignedNmeaDegrees(c.value, c.hemisphere)), c.expected)
            << c.value << c.hemisphere;
    }
}

// Feeds the text as one block and never signals its end, so a last line without a line end gives
// no point.
std::vector<TrackPoint> FixesOf(const std::string& text) {
    std::vector<TrackPoint> points;
    NmeaFixReader reader([&](const TrackPoint& point) { points.push_back(point); });
    reader.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return points;
}

const std::string kGgaFix =
    WithChecksum("$GPGGA,010204.000,2503.1234,N,12130.0000,E,1,08,1.0,50.0,M,15.0,M,,");
// 33 degrees 54 minutes south and 151 degrees 12 minutes west, so -33.9 and -151.2.
const std::string kGgaSouthWest =
    WithChecksum("$GPGGA,010206.000,3354.0000,S,15112.0000,W,1,08,1.0,40.0,M,20.0,M,,");
// Differs from the GPS fix in its time and its quality, 2 in place of 1.
const std::string kGgaDgps =
    WithChecksum("$GPGGA,010203.000,2503.1234,N,12130.0000,E,2,08,1.0,50.0,M,15.0,M,,");
const std::string kGgaNoFix = WithChecksum("$GPGGA,010207.000,,,,,0,00,,,M,,M,,");
const std::string kRmc =
    WithChecksum("$GPRMC,010204.000,A,2503.1234,N,12130.0000,E,0.0,0.0,151226,,,A");
const std::string kGsa = WithChecksum("$GPGSA,A,3,01,02,03,04,,,,,,,,,1.8,1.0,1.5");
// Longitude comes first, then latitude, the other way round from the GGA.
const TrackPoint kFix{121.5, 25.0 + 3.1234 / 60};
const TrackPoint kSouthWest{-151.2, -33.9};

// Changes the last checksum digit: '0' becomes '1' and any other becomes '0', so the result never
// equals the input. The sentence must end in its checksum.
std::string BadChecksum(std::string sentence) {
    sentence.back() = sentence.back() == '0' ? '1' : '0';
    return sentence;
}

// A valid GGA of quality 1 sets the current fix, and each ended line from then on, that GGA's own
// included, yields it once. Lines of any content count, even empty ones or a GGA with a bad
// checksum. A valid GGA without a fix clears it and yields nothing itself.
TEST(NmeaFixReader, FollowsTheFixRule) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<TrackPoint> expected;
    };
    // With 230 bytes, the first 200 end a piece and the other 30 stand in front of the GGA in the
    // next one, so it is not recognised.
    const std::string longLine(230, 'x');
    const Case cases[] = {
        {"dgps counts not", kGgaDgps + "\r\n", {}},
        {"no fix", kGgaNoFix + "\r\n" + kRmc + "\r\n", {}},
        {"gps fix once", kGgaFix + "\r\n", {kFix}},
        {"rmc and gsa repeat it",
         kGgaFix + "\r\n" + kRmc + "\r\n" + kGsa + "\r\n",
         {kFix, kFix, kFix}},
        {"any line repeats it", kGgaFix + "\r\nhello\r\n\r\n", {kFix, kFix, kFix}},
        {"bad checksum keeps the previous fix",
         kGgaFix + "\r\n" + BadChecksum(kGgaSouthWest) + "\r\n",
         {kFix, kFix}},
        {"south and west negative", kGgaSouthWest + "\r\n", {kSouthWest}},
        {"a later no-fix GGA ends the repeats",
         kGgaFix + "\r\n" + kGgaNoFix + "\r\n" + kRmc + "\r\n",
         {kFix}},
        {"last line without line end dropped", kGgaFix + "\r\n" + kGgaSouthWest, {kFix}},
        {"lf alone ends a line", kGgaFix + "\n" + kGgaSouthWest + "\n", {kFix, kSouthWest}},
        {"several crs before the lf", kGgaFix + "\r\r\n", {kFix}},
        // 200 bytes of noise end a line, so the GGA behind them starts a line of its own ...
        {"200-byte piece", std::string(200, 'x') + kGgaFix + "\r\n", {kFix}},
        // ... while noise of another length leaves it in the middle of a piece.
        {"sentence split by the 200-byte rule", longLine + kGgaFix + "\r\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixesOf(c.text), c.expected) << c.name;
    }
}

TEST(NmeaFixReader, ReadsFixturesWithEitherLineEndAlike) {
    std::vector<TrackPoint> crlf;
    std::vector<TrackPoint> lf;
    // The returned function keeps a reference, so the list must outlive the reading.
    const auto collect = [](std::vector<TrackPoint>& into) {
        return [&into](const TrackPoint& point) { into.push_back(point); };
    };
    const KmlConversionResult a =
        ReadNmeaFileFixes(KmlData("fix_rule.txt"), nullptr, collect(crlf));
    const KmlConversionResult b =
        ReadNmeaFileFixes(KmlData("fix_rule_lf.txt"), nullptr, collect(lf));
    ASSERT_TRUE(a.Ok());
    ASSERT_TRUE(b.Ok());
    EXPECT_EQ(a.points, 5);
    EXPECT_EQ(crlf, (std::vector<TrackPoint>{kFix, kFix, kFix, kFix, kSouthWest}));
    EXPECT_EQ(lf, crlf);
}

TEST(NmeaFixReader, ReportsAnInputThatCannotBeRead) {
    KmlTempFolder folder;
    bool opened = false;
    // Records the call and returns true, the value of the assignment. The reader must not make
    // this call for an input it can't read.
    const auto open = [&] { return opened = true; };
    // On Linux a folder can be opened for reading and fails at the first read, so the two paths
    // fail at different steps.
    for (const auto& path : {folder / "missing.txt", folder.Path()}) {
        const KmlConversionResult result = ReadNmeaFileFixes(path, open, [](const TrackPoint&) {});
        EXPECT_EQ(result.status, KmlConversionStatus::InputUnreadable) << path;
        EXPECT_THAT(result.message, ::testing::StartsWith(path.string() + ": ")) << path;
    }
    EXPECT_FALSE(opened);
}

// Every position converted from the receiver captures is one the regression files report.
TEST(NmeaFixReader, CapturePositionsMatchTheirReports) {
    int compared = 0;
    bool western = false;
    for (const std::string& name : CaptureNames()) {
        const auto chk = CaptureFolder() / (name + ".chk");
        // A capture without a report file has nothing to compare with.
        if (!std::filesystem::exists(chk)) {
            continue;
        }
        std::vector<TpvReport> reports;
        for (const auto& [time, report] : ReadTimedTpvReports(chk)) {
            // Reports without a position are dropped here, because both values are dereferenced
            // below without a check.
            if (report.latitude && report.longitude) {
                reports.push_back(report);
            }
        }
        std::vector<TrackPoint> points;
        const KmlConversionResult result =
            ReadNmeaFileFixes(CaptureFolder() / name, nullptr,
                              [&](const TrackPoint& point) { points.push_back(point); });
        ASSERT_TRUE(result.Ok()) << name;
        for (const TrackPoint& point : points) {
            // A point may match any report of its capture, whatever the time. This finds wrong
            // positions, not missing ones.
            const bool reported = std::any_of(reports.begin(), reports.end(), [&](const auto& r) {
                return std::abs(*r.latitude - point.latitude) <= 1e-6 &&
                       std::abs(*r.longitude - point.longitude) <= 1e-6;
            });
            EXPECT_TRUE(reported) << name << ": " << point.latitude << "," << point.longitude;
            western = western || point.longitude < 0;
            ++compared;
        }
    }
    // Without these two checks the test would pass with no captures found, or with none from the
    // western hemisphere to try the sign.
    EXPECT_GT(compared, 100);
    EXPECT_TRUE(western);
}

}  // namespace
}  // namespace orbilux::test
