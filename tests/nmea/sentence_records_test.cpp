/*
 * Checks, sentence type by sentence type, which record fields a line fills and with what values.
 * Each case pairs a line with a function that sets the expected fields on default records, and a
 * single parameterized test feeds the line and compares the whole set. A value that lands in a
 * wrong field or a wrong record therefore fails as well. Fields that are empty or zero in a line
 * are simply not set in its case, so the defaults of the records are part of what is expected.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nmea/nmea_parser.h"
#include "nmea_test_support.h"
#include "record_printers.h"

namespace orbilux {
namespace {

using test::FeedSentence;
using test::WithChecksum;

// One sentence into a fresh parser gives exactly the records that `expect` sets.
struct RecordCase {
    // Becomes the end of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    // Without CR and LF, which FeedSentence adds.
    std::string line;
    // Gets default records and sets just the fields that the line should change.
    std::function<void(StatusRecords&)> expect;
};

// Lets GoogleTest name a case by its sentence; for a type it cannot print it would dump the raw
// bytes.
void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.line;
}

class SentenceRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(SentenceRecords, FillExactlyTheirRecord) {
    NmeaParser parser;
    // Stops here if the line is refused, since a comparison of untouched records would only hide
    // the cause.
    ASSERT_TRUE(FeedSentence(parser, GetParam().line));
    StatusRecords expected;
    GetParam().expect(expected);
    // Compares the full set and not just the record of this sentence type.
    EXPECT_EQ(parser.Records(), expected);
}

// $GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69
GgaRecord ExampleGga() {
    GgaRecord gga;
    gga.hour = 12;
    gga.minute = 35;
    gga.second = 19;
    // Degrees and minutes run together as they were sent: 48 degrees and 7.038 minutes, not
    // 4807.038 degrees.
    gga.latitude = 4807.038;
    gga.northSouth = 'N';
    gga.longitude = 1131.0;
    gga.eastWest = 'E';
    // Kept as the character, unlike the GSA fix type, which is read as a number.
    gga.fixQuality = '1';
    gga.satellitesUsed = 8;
    gga.hdop = 0.9f;
    gga.altitude = 545.4f;
    gga.geoidSeparation = 46.9f;
    return gga;
}

// The time and altitude vary, so the checksum is worked out for each line.
std::string ExampleGgaWith(const std::string& time, const std::string& altitude) {
    return WithChecksum("$GPGGA," + time + ",4807.038,N,01131.000,E,1,08,0.9," + altitude +
                        ",M,46.9,M,,");
}

INSTANTIATE_TEST_SUITE_P(
    Nmea, SentenceRecords,
    testing::Values(
        RecordCase{"GgaExample",
                   "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69",
                   [](StatusRecords& r) { r.gga = ExampleGga(); }},
        RecordCase{"GgaSignedAltitudeSixCharacterTime", ExampleGgaWith("123519", "-12.5"),
                   [](StatusRecords& r) {
                       // A time of six characters gives the same as 123519.00.
                       r.gga = ExampleGga();
                       r.gga.altitude = -12.5f;
                   }},
        RecordCase{"GgaFiveDigitAltitude", ExampleGgaWith("123519.00", "12345.6"),
                   [](StatusRecords& r) {
                       r.gga = ExampleGga();
                       // Altitudes are placed by their point, so a fifth integer digit does not
                       // shift the value as it would in a coordinate.
                       r.gga.altitude = 12345.6f;
                   }},
        RecordCase{"GgaEmptyTime", ExampleGgaWith("", "545.4"),
                   [](StatusRecords& r) {
                       r.gga = ExampleGga();
                       // An empty time reads as midnight; the record itself does not tell the two
                       // apart.
                       r.gga.hour = r.gga.minute = 0;
                       r.gga.second = 0;
                   }},
        RecordCase{"GgaFractionOfASecond", ExampleGgaWith("123519.5", "545.4"),
                   [](StatusRecords& r) {
                       r.gga = ExampleGga();
                       r.gga.second = 19.5f;
                   }},
        RecordCase{"GgaDifferential",
                   "$GPGGA,113938.50,3842.86006889,N,11705.43645510,W,2,09,1.5,1864.182,M,"
                   "-44.296,M,1.4,0000*45",
                   [](StatusRecords& r) {
                       r.gga.hour = 11;
                       r.gga.minute = 39;
                       r.gga.second = 38.5f;
                       r.gga.latitude = 3842.86006889;
                       r.gga.northSouth = 'N';
                       // The longitude has five integer digits, so its first digit weighs 10000;
                       // the latitude's weighs 1000.
                       r.gga.longitude = 11705.4364551;
                       r.gga.eastWest = 'W';
                       r.gga.fixQuality = '2';
                       r.gga.satellitesUsed = 9;
                       r.gga.hdop = 1.5f;
                       r.gga.altitude = 1864.182f;
                       r.gga.geoidSeparation = -44.296f;
                       // The station that follows is 0000, which reads as the default and needs no
                       // line here.
                       r.gga.differentialAge = 1.4f;
                   }},
        RecordCase{"GgaZeroPaddedNumbersAndStation",
                   WithChecksum("$GPGGA,000343.03,4808.9993,N,01135.0798,E,2,04,01.4,00460.0,M,"
                                "0046.2,M,3.5,12.34"),
                   [](StatusRecords& r) {
                       // The hour is 00 and so equals the default.
                       r.gga.minute = 3;
                       r.gga.second = 43.03f;
                       r.gga.latitude = 4808.9993;
                       r.gga.northSouth = 'N';
                       r.gga.longitude = 1135.0798;
                       r.gga.eastWest = 'E';
                       r.gga.fixQuality = '2';
                       r.gga.satellitesUsed = 4;
                       r.gga.hdop = 1.4f;
                       // Leading zeros change nothing: 00460.0 is 460.
                       r.gga.altitude = 460;
                       r.gga.geoidSeparation = 46.2f;
                       r.gga.differentialAge = 3.5f;
                       // The station is sent as 12.34, and its point is skipped rather than read
                       // as a fraction.
                       r.gga.differentialStation = 1234;
                   }},
        RecordCase{"RmcExample", "$GPRMC,123519.00,A,4807.038,N,01131.000,E,0.5,54.7,150309,,,A*6C",
                   [](StatusRecords& r) {
                       r.rmc.hour = 12;
                       r.rmc.minute = 35;
                       r.rmc.second = 19;
                       r.rmc.status = 'A';
                       r.rmc.latitude = 4807.038;
                       r.rmc.northSouth = 'N';
                       r.rmc.longitude = 1131.0;
                       r.rmc.eastWest = 'E';
                       r.rmc.speedKnots = 0.5f;
                       r.rmc.course = 54.7f;
                       // The date 150309 is day, month and year; the two-digit year is counted
                       // from 2000, so 09 becomes 2009.
                       r.rmc.year = 2009;
                       r.rmc.month = 3;
                       r.rmc.day = 15;
                       r.rmc.modeIndicator = 'A';
                   }},
        RecordCase{"RmcWithoutModeField",
                   "$GPRMC,205206.00,A,4405.556,N,12118.398,W,000.0,000.0,090605,0.0,E*49",
                   [](StatusRecords& r) {
                       r.rmc.hour = 20;
                       r.rmc.minute = 52;
                       r.rmc.second = 6;
                       r.rmc.status = 'A';
                       r.rmc.latitude = 4405.556;
                       r.rmc.northSouth = 'N';
                       r.rmc.longitude = 12118.398;
                       r.rmc.eastWest = 'W';
                       // Speed, course and variation are sent as zeros and so are not set in this
                       // case.
                       r.rmc.year = 2005;
                       r.rmc.month = 6;
                       r.rmc.day = 9;
                       // This is field 11 and the last one in the line, so the mode indicator
                       // keeps its default.
                       r.rmc.variationEastWest = 'E';
                   }},
        RecordCase{"RmcAllEmpty", WithChecksum("$GPRMC,,V,,,,,,,,,,N"),
                   [](StatusRecords& r) {
                       // With an empty date the year, too, stays at its default.
                       r.rmc.status = 'V';
                       r.rmc.modeIndicator = 'N';
                   }},
        RecordCase{"Vtg", "$GPVTG,303.60,T,,M,0.14,N,0.26,K,A*3A",
                   [](StatusRecords& r) {
                       // The magnetic course between T and M is empty and stays at its default.
                       r.vtg.courseTrue = 303.6f;
                       r.vtg.speedKnots = 0.14f;
                       r.vtg.speedKmh = 0.26f;
                       r.vtg.modeIndicator = 'A';
                   }},
        RecordCase{"Gll", "$GPGLL,5050.4122,N,00420.8266,E,105153.71,A,A*65",
                   [](StatusRecords& r) {
                       r.gll.latitude = 5050.4122;
                       r.gll.northSouth = 'N';
                       r.gll.longitude = 420.8266;
                       r.gll.eastWest = 'E';
                       // In a GLL the time comes after the position; the two letters A behind it
                       // are not expected in the record.
                       r.gll.hour = 10;
                       r.gll.minute = 51;
                       r.gll.second = 53.71f;
                   }},
        RecordCase{"Gsa", "$GPGSA,A,3,15,17,24,28,,,,,,,,,4.00,2.25,3.25*09",
                   [](StatusRecords& r) {
                       r.gsa.selectionMode = 'A';
                       r.gsa.fixType = 3;
                       // The eight empty satellite fields behind these four add no satellite, and
                       // the three values after them are still found in their own places.
                       r.gsa.satellites = {15, 17, 24, 28};
                       r.gsa.pdop = 4;
                       r.gsa.hdop = 2.25f;
                       r.gsa.vdop = 3.25f;
                   }},
        RecordCase{"Gsv", "$GPGSV,2,1,06,13,00,000,39,15,76,248,44,17,25,106,36,19,00,000,34*73",
                   [](StatusRecords& r) {
                       r.gsv.messageCount = 2;
                       r.gsv.messageNumber = 1;
                       r.gsv.satellitesInView = 6;
                       // Elevation 00 and azimuth 000 are sent for satellites 13 and 19.
                       r.gsv.blocks = {
                           {{13, 0, 0, 39}, {15, 76, 248, 44}, {17, 25, 106, 36}, {19, 0, 0, 34}}};
                   }},
        RecordCase{"GsvEmptyElevationAndAzimuth",
                   "$GPGSV,2,1,06,13,,,39,15,74,248,44,17,24,106,35,19,,,33*74",
                   [](StatusRecords& r) {
                       r.gsv.messageCount = 2;
                       r.gsv.messageNumber = 1;
                       r.gsv.satellitesInView = 6;
                       // Here the same two satellites have empty elevation and azimuth, which also
                       // read as 0, so the record cannot tell unknown from zero.
                       r.gsv.blocks = {
                           {{13, 0, 0, 39}, {15, 74, 248, 44}, {17, 24, 106, 35}, {19, 0, 0, 33}}};
                   }},
        RecordCase{"Zda", "$GPZDA,005948.00,08,07,2010,+00,00*41",
                   [](StatusRecords& r) {
                       // The hour is 00 and the zone +00,00, so none of them is set.
                       r.zda.minute = 59;
                       r.zda.second = 48;
                       r.zda.day = 8;
                       r.zda.month = 7;
                       // ZDA sends the year with four digits, so nothing is added as it is for
                       // RMC.
                       r.zda.year = 2010;
                   }}),
    [](const testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orbilux
