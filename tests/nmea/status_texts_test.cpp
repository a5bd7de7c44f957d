/*
 * Checks the texts built from decoded NMEA records: fix status, date, position, number fields and
 * the count of satellites used. Most tests fill a fresh StatusRecords, leave the other fields at
 * their defaults and compare the finished string. Several texts can come from more than one
 * sentence type, so much of the checking concerns which record wins and what is shown when none
 * has data. A zero field generally stands for "not received", which is why the cases lean on
 * zeros.
 */
#include "nmea/status_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace orbilux {
namespace {

// The quality is the character from the sentence, such as '1', not the number 1. The GSA fix type
// is a plain number and matters only for some qualities.
StatusRecords Gga(uint16_t quality, uint16_t gsaFixType = 0) {
    StatusRecords records;
    records.gga.fixQuality = quality;
    records.gsa.fixType = gsaFixType;
    return records;
}

// Leaves the GGA quality at its default, so the status text has to fall back to the RMC mode.
StatusRecords RmcMode(char mode) {
    StatusRecords records;
    records.rmc.modeIndicator = mode;
    return records;
}

// With quality '1' the GSA type picks "3D" or "2D", and type 1 leaves the lead text empty. Quality
// '0' is a received "no fix" and ignores the GSA type. GGA lines end with the TTFF; RMC lines
// leave it out, so the 99 passed there must not show up. With neither source there is no text at
// all, rather than an empty one.
TEST(StatusTexts, FixStatusLine) {
    const struct {
        const char* name;
        StatusRecords display;
        int used;
        uint16_t ttff;
        std::optional<std::string> text;
    } cases[] = {
        {"3D", Gga('1', 3), 7, 35, "Position fix 3D.   Satellites used: 7.   TTFF: 35 Sec."},
        {"2D", Gga('1', 2), 3, 4, "Position fix 2D.   Satellites used: 3.   TTFF: 4 Sec."},
        {"fix without GSA", Gga('1', 1), 0, 0, "   Satellites used: 0.   TTFF: 0 Sec."},
        {"no fix", Gga('0', 3), 0, 12,
         "Position fix unavailable!   Satellites used: 0.   TTFF: 12 Sec."},
        {"dgps", Gga('2'), 9, 1,
         "Valid Position fix, DGPS mode!   Satellites used: 9.   TTFF: 1 Sec."},
        {"pps", Gga('3'), 5, 2, "PPS mode, fix valid!   Satellites used: 5.   TTFF: 2 Sec."},
        {"estimated gga", Gga('6'), 5, 2, "   Satellites used: 5.   TTFF: 2 Sec."},
        {"rmc autonomous", RmcMode('A'), 5, 99, "Autonomous mode!   Satellites used: 5"},
        {"rmc not valid", RmcMode('N'), 0, 99, "Data not Valid!   Satellites used: 0"},
        {"rmc dgps", RmcMode('D'), 8, 99, "DGPS mode!   Satellites used: 8"},
        {"rmc estimated", RmcMode('E'), 1, 99, "Estimated mode!   Satellites used: 1"},
        {"rmc other mode", RmcMode('S'), 2, 99, "   Satellites used: 2"},
        {"nothing", StatusRecords{}, 4, 99, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixStatusText(c.display, c.used, c.ttff), c.text) << c.name;
    }
}

TEST(StatusTexts, GgaQualityOutranksTheRmcMode) {
    StatusRecords display = Gga('1', 3);
    // Alone, mode 'A' would give "Autonomous mode!" without a TTFF. With a GGA quality present it
    // must have no effect.
    display.rmc.modeIndicator = 'A';
    EXPECT_EQ(FixStatusText(display, 6, 20),
              "Position fix 3D.   Satellites used: 6.   TTFF: 20 Sec.");
}

// The year decides whether ZDA counts as present, so a ZDA month and day without a year are
// ignored and not mixed with the RMC date. RMC needs its day: 2009/3 with day 0 gives no text.
// Month and day are not padded with zeros.
TEST(StatusTexts, DateFromZdaElseRmc) {
    const struct {
        const char* name;
        uint16_t zda[3];  // year, month, day
        uint16_t rmc[3];
        std::optional<std::string> text;
    } cases[] = {
        {"zda", {2010, 7, 8}, {2009, 3, 15}, "2010/7/8"},
        {"rmc when zda has no year", {0, 7, 8}, {2009, 3, 15}, "2009/3/15"},
        {"rmc only", {0, 0, 0}, {2019, 12, 31}, "2019/12/31"},
        {"rmc without day", {0, 0, 0}, {2009, 3, 0}, std::nullopt},
        {"neither", {0, 0, 0}, {0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        StatusRecords display;
        display.zda.year = c.zda[0];
        display.zda.month = c.zda[1];
        display.zda.day = c.zda[2];
        display.rmc.year = c.rmc[0];
        display.rmc.month = c.rmc[1];
        display.rmc.day = c.rmc[2];
        EXPECT_EQ(DateText(display), c.text) << c.name;
    }
}

// The input is in NMEA form, degrees times 100 plus minutes. For 2503.1234 that is 25 degrees and
// 3.1234 minutes, and 0.1234 * 60 = 7.404 seconds, shown as 7.40. A missing hemisphere leaves the
// separating space at the end of the text.
TEST(StatusTexts, CoordinateText) {
    const struct {
        double value;
        char hemisphere;
        const char* text;
    } cases[] = {
        {2503.1234, 'N', "25 3' 7.40'' N"},    {4807.038, 'N', "48 7' 2.28'' N"},
        {12118.398, 'W', "121 18' 23.88'' W"}, {0, 'N', "0 0' 0.00'' N"},
        {2503.1234, 0, "25 3' 7.40'' "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoordinateText(c.value, c.hemisphere), c.text) << c.value;
    }
}

// A template because the GGA, GLL and RMC records are separate types that share these four field
// names.
template <typename Record>
void Place(Record& record, double latitude, char northSouth, double longitude, char eastWest) {
    record.latitude = latitude;
    record.northSouth = northSouth;
    record.longitude = longitude;
    record.eastWest = eastWest;
}

// Records are added from the lowest rank to the highest and never cleared, so each stage shows
// that the newcomer outranks those already set.
TEST(StatusTexts, PositionFromGgaThenGllThenRmc) {
    StatusRecords display;
    // With no source the text has plain 0 seconds and no hemisphere, unlike a real position of
    // zero, which reads 0.00'' and names one.
    EXPECT_EQ(PositionText(display).longitude, "0 0' 0''");
    EXPECT_EQ(PositionText(display).latitude, "0 0' 0''");

    Place(display.rmc, 3000, 'S', 3000, 'E');
    EXPECT_EQ(PositionText(display).longitude, "30 0' 0.00'' E");
    EXPECT_EQ(PositionText(display).latitude, "30 0' 0.00'' S");

    Place(display.gll, 2000, 'N', 2000, 'W');
    EXPECT_EQ(PositionText(display).longitude, "20 0' 0.00'' W");
    EXPECT_EQ(PositionText(display).latitude, "20 0' 0.00'' N");

    // On the equator: the latitude is 0 but the longitude makes the record the source.
    Place(display.gga, 0, 'N', 1000, 'E');
    EXPECT_EQ(PositionText(display).longitude, "10 0' 0.00'' E");
    EXPECT_EQ(PositionText(display).latitude, "0 0' 0.00'' N");
}

// A value of zero gives "0.0", while other values have two decimals. Speed falls back from VTG to
// RMC and converts knots: 10 * 1.852 = 18.52 km/h.
TEST(StatusTexts, NumberFields) {
    using TextOf = std::function<std::string(const StatusRecords&)>;
    const struct {
        const char* name;
        TextOf text;
        std::function<void(StatusRecords&)> set;
        const char* expected;
    } cases[] = {
        {"hdop", HdopText, [](StatusRecords& r) { r.gga.hdop = 0.9f; }, "0.90"},
        {"hdop zero", HdopText, [](StatusRecords&) {}, "0.0"},
        {"speed vtg", SpeedText,
         [](StatusRecords& r) {
             // Both sources are set, to show that VTG wins for speed.
             r.vtg.speedKmh = 0.26f;
             r.rmc.speedKnots = 10;
         },
         "0.26"},
        {"speed rmc knots", SpeedText, [](StatusRecords& r) { r.rmc.speedKnots = 10; }, "18.52"},
        {"speed zero", SpeedText, [](StatusRecords&) {}, "0.0"},
        {"altitude", AltitudeText, [](StatusRecords& r) { r.gga.altitude = 545.4f; }, "545.40"},
        {"altitude five digits", AltitudeText, [](StatusRecords& r) { r.gga.altitude = 12345.6f; },
         "12345.60"},
        {"altitude below sea level", AltitudeText,
         [](StatusRecords& r) { r.gga.altitude = -12.5f; }, "-12.50"},
        {"altitude zero", AltitudeText, [](StatusRecords&) {}, "0.0"},
        {"direction rmc", DirectionText,
         [](StatusRecords& r) {
             // For direction the rank is the other way round: the RMC course comes before the VTG
             // one.
             r.rmc.course = 54.7f;
             r.vtg.courseTrue = 123.4f;
         },
         "54.70"},
        {"direction vtg", DirectionText, [](StatusRecords& r) { r.vtg.courseTrue = 123.4f; },
         "123.40"},
        {"direction zero", DirectionText, [](StatusRecords&) {}, "0.0"},
    };
    for (const auto& c : cases) {
        // New records for each case, so that a field set by one case cannot reach the next.
        StatusRecords display;
        c.set(display);
        EXPECT_EQ(c.text(display), c.expected) << c.name;
    }
}

// The count runs over table entries, not GSA slots. Satellite 28 stands in the table twice, so it
// counts twice once all 16 entries are in view, giving 6 from five GSA numbers. A count in view of
// 40 is held to the table's 16 entries.
TEST(StatusTexts, UsedSatellitesAreTheGsaOnesAmongThoseInView) {
    GsaRecord gsa;
    gsa.satellites = {15, 17, 24, 28, 120};
    SatelliteTable table;
    // The first three entries, 13, 15 and 17, contain two used satellites. The zeros in the middle
    // add nothing, so 7 and 15 in view both give 5.
    const uint16_t numbers[] = {13, 15, 17, 19, 24, 28, 120, 0, 0, 0, 0, 0, 0, 0, 0, 28};
    for (int i = 0; i < kSatelliteTableSize; ++i) {
        table.entries[i].satellite = numbers[i];
    }
    const struct {
        int inView;
        int used;
    } cases[] = {{0, 0}, {3, 2}, {6, 4}, {7, 5}, {15, 5}, {16, 6}, {40, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(UsedSatelliteCount(gsa, table, c.inView), c.used) << c.inView;
    }
    // An empty table entry never matches an empty GSA slot.
    EXPECT_EQ(UsedSatelliteCount(GsaRecord{}, SatelliteTable{}, 16), 0);
}

}  // namespace
}  // namespace orbilux
