/*
 * Checks the positions and altitudes NmeaParser decodes from recorded receiver output against the
 * reports stored beside each capture. DecodeFixes() feeds a capture to one parser line by line and
 * keeps a DecodedFix for each valid GGA or RMC, together with the rounding error its digits allow.
 * The test then looks up the reports with the same time of day and compares within that error.
 * Captures marked as having no fixes must yield none at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "nmea/line_splitter.h"
#include "nmea/nmea_parser.h"
#include "nmea_test_support.h"
#include "tpv_reader.h"

namespace orbilux {
namespace {

using test::CaptureFolder;

// A fix the parser decoded from a GGA or RMC, with the precision its sentence carried.
struct DecodedFix {
    // Kept to name the culprit in a failure message.
    std::string sentence;
    // Milliseconds since midnight, the key by which the reports are looked up; it carries no date.
    long long timeOfDay = 0;
    double latitude = 0;  // degrees
    double longitude = 0;
    // Set from GGA only; an RMC leaves it empty and its altitude is not compared.
    std::optional<double> altitude;
    // In degrees, like the position, although the sentence gives its last digit in minutes.
    double latitudeTolerance = 0;
    double longitudeTolerance = 0;
    double altitudeTolerance = 0;
};

// Splits a number of the form ddmm.mmm into whole degrees and minutes: 4807.038 gives 48 degrees
// and 7.038 minutes, so 48 + 7.038 / 60 = 48.1173. South and west turn negative.
double Degrees(double ddmm, char hemisphere) {
    const double degrees = std::floor(ddmm / 100);
    const double value = degrees + (ddmm - 100 * degrees) / 60;
    return hemisphere == 'S' || hemisphere == 'W' ? -value : value;
}

// Field 0 is the sentence's address, and the checksum is cut off so that it cannot lengthen the
// last field. Empty fields between commas are kept, which holds the numbering, but an empty one
// after the last comma is dropped, so callers check the size before indexing.
std::vector<std::string> FieldsOf(const std::string& sentence) {
    std::vector<std::string> fields;
    std::stringstream stream(sentence.substr(0, sentence.find('*')));
    std::string field;
    while (std::getline(stream, field, ',')) {
        fields.push_back(field);
    }
    return fields;
}

// Half a unit of the field's last decimal.
double HalfLastDigit(const std::string& field) {
    // 4807.038 has three decimals and gives 0.0005; 545 has none and gives 0.5.
    const size_t point = field.find('.');
    const int decimals =
        point == std::string::npos ? 0 : static_cast<int>(field.size() - point - 1);
    return 0.5 * std::pow(10.0, -decimals);
}

std::vector<DecodedFix> DecodeFixes(const std::string& name, Talkers talkers) {
    const std::vector<uint8_t> stream = WithCrLfLineEnds(FileBytes(CaptureFolder() / name));
    NmeaParser parser;
    // Identify() below must get the same talkers, or a line could be classed as a GGA that the
    // parser ignored.
    parser.SetTalkers(talkers);
    std::vector<DecodedFix> fixes;
    for (const LineSpan& line : SplitLines(stream)) {
        const uint8_t* bytes = stream.data() + line.offset;
        const SentenceType type = NmeaParser::Identify(bytes, line.count, talkers);
        parser.Parse(bytes, line.count);
        const std::string sentence(reinterpret_cast<const char*>(bytes), line.count - 1);
        const std::vector<std::string> fields = FieldsOf(sentence);
        // The records belong to the parser, not to the line, so the type of the current line
        // decides which of them is fresh. Without that check one fix could be added again for each
        // sentence that follows it.
        const StatusRecords& records = parser.Records();
        DecodedFix fix;
        fix.sentence = sentence;
        // The quality is a character, and '0' means no fix. Field 9, the altitude, is the last one
        // read here, hence the size check.
        if (type == SentenceType::Gga && records.gga.fixQuality > '0' && fields.size() > 9) {
            const GgaRecord& gga = records.gga;
            fix.timeOfDay = test::MillisecondsOfDay(gga.hour, gga.minute, gga.second);
            fix.latitude = Degrees(gga.latitude, gga.northSouth);
            fix.longitude = Degrees(gga.longitude, gga.eastWest);
            fix.altitude = gga.altitude;
            // Divided by 60 because the last digit counts minutes: four decimals allow 0.00005 /
            // 60, about 8.3e-7 degrees.
            fix.latitudeTolerance = HalfLastDigit(fields[2]) / 60;
            fix.longitudeTolerance = HalfLastDigit(fields[4]) / 60;
            fix.altitudeTolerance = HalfLastDigit(fields[9]);
        } else if (type == SentenceType::Rmc && records.rmc.status == 'A' && fields.size() > 5) {
            const RmcRecord& rmc = records.rmc;
            fix.timeOfDay = test::MillisecondsOfDay(rmc.hour, rmc.minute, rmc.second);
            fix.latitude = Degrees(rmc.latitude, rmc.northSouth);
            fix.longitude = Degrees(rmc.longitude, rmc.eastWest);
            // An RMC has its status in field 2, which puts latitude and longitude one place later
            // than in a GGA.
            fix.latitudeTolerance = HalfLastDigit(fields[3]) / 60;
            fix.longitudeTolerance = HalfLastDigit(fields[5]) / 60;
        } else {
            continue;
        }
        fixes.push_back(fix);
    }
    return fixes;
}

struct FixCapture {
    const char* name;
    bool hasFixes;
    Talkers talkers = Talkers::Gp;
};

// GoogleTest finds this by the namespace of its argument, so it must stay in the same one as
// FixCapture.
void PrintTo(const FixCapture& c, std::ostream* out) {
    *out << c.name << " (" << TalkersText(c.talkers) << ")";
}

class CaptureFixes : public testing::TestWithParam<FixCapture> {};

// The regression file of each capture holds the decoded reports of another GPS program; every
// fix the parser decodes (from GP alone, or from every talker) agrees with the reports of the
// same time of day, to the precision of the sentence.
TEST_P(CaptureFixes, AgreeWithTheRegressionReports) {
    const std::string name = GetParam().name;
    const std::vector<DecodedFix> fixes = DecodeFixes(name, GetParam().talkers);
    if (!GetParam().hasFixes) {
        // The message is built only when the check fails, so front() is never called on an empty
        // list.
        EXPECT_TRUE(fixes.empty()) << name << ": " << fixes.front().sentence;
        return;
    }
    const auto reports = test::ReadTimedTpvReports(CaptureFolder() / (name + ".chk"));
    ASSERT_FALSE(reports.empty()) << name;

    int matched = 0;
    int altitudes = 0;
    for (const DecodedFix& fix : fixes) {
        // Several reports can share a time of day, and the fix must agree with each that has a
        // position. With none the range is empty and the fix stays unmatched.
        const auto [first, last] = reports.equal_range(fix.timeOfDay);
        bool compared = false;
        for (auto report = first; report != last; ++report) {
            const test::TpvReport& tpv = report->second;
            if (!tpv.latitude || !tpv.longitude) {
                continue;
            }
            compared = true;
            // The reports round degrees to 9 decimals.
            EXPECT_NEAR(fix.latitude, *tpv.latitude, fix.latitudeTolerance + 1e-9) << fix.sentence;
            EXPECT_NEAR(fix.longitude, *tpv.longitude, fix.longitudeTolerance + 1e-9)
                << fix.sentence;
            if (fix.altitude && tpv.altitude) {
                // 32-bit altitude: a few ulp at a few kilometres.
                EXPECT_NEAR(*fix.altitude, *tpv.altitude, fix.altitudeTolerance + 1e-3)
                    << fix.sentence;
                ++altitudes;
            }
        }
        // Counts fixes, not reports, so a fix with three matching reports adds 1 and the share
        // below cannot exceed the whole.
        matched += compared ? 1 : 0;
    }
    std::cout << name << ": " << fixes.size() << " fixes, " << matched << " matched by time, "
              << altitudes << " altitude comparisons\n";
    // The other program reports a time only once it knows the date; most fixes still find theirs.
    EXPECT_GT(matched, 0) << name;
    // At least half must match, without integer division rounding down: of 9 fixes, 4 are too few
    // (8 < 9) and 5 are enough.
    EXPECT_GE(2 * matched, static_cast<int>(fixes.size())) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CaptureFixes,
    testing::Values(
        FixCapture{"gpsd__cat-ms352.log", true}, FixCapture{"gpsd__firefly-II.log", true},
        FixCapture{"gpsd__gp-320fw-2019-04-07-coldboot.log", true},
        FixCapture{"gpsd__magellan-ec10.log", true}, FixCapture{"gpsd__sirfstarv-nmea.log", true},
        FixCapture{"gpsd__telit-he910.log", true}, FixCapture{"gpsd__telit-pls83-w.log", true},
        FixCapture{"gpsd__holux-gm-210.log", false},
        // Position only from GN, GA or GL talkers.
        FixCapture{"gpsd__ublox-zed-f9p-nmea.log", false},
        FixCapture{"gpsd__ublox-zed-f9p-nmea.log", true, Talkers::All},
        FixCapture{"gpsd__sirfstarv-nmea.log", true, Talkers::All},
        FixCapture{"gpsd__telit-pls83-w.log", true, Talkers::All},
        // IN (integrated navigation) is no satellite talker.
        FixCapture{"gpsd__humminbird-M37.log", false, Talkers::All}),
    [](const auto& info) {
        // Some captures run once for each choice of talkers; the suffix keeps their test names
        // apart, as GoogleTest requires unique names.
        return test::CaptureTestName(info.param.name) +
               (info.param.talkers == Talkers::All ? "_all" : "");
    });

}  // namespace
}  // namespace orbilux
