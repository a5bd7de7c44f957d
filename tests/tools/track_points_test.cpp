/*
 * Checks how GGA and RMC sentences become track points with time, position and segment marks, and
 * how those points are written as GPX and timed KML. The reader parses the bytes and passes each
 * line's records to the collector, which emits the finished points. A GGA has a time of day but no
 * date, so the date comes from an RMC that may stand before or after it.
 */
#include "tools/track_points.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../nmea/nmea_test_support.h"
#include "kml_test_support.h"
#include "tools/gpx_document.h"
#include "tools/track_conversion.h"

namespace orbilux::test {
namespace {

// The points of a few sentences (bodies without checksum; "!" in front spoils the checksum).
std::vector<TrackFix> PointsOf(const std::vector<std::string>& bodies) {
    std::string text;
    for (const std::string& body : bodies) {
        if (body.front() == '!') {
            // The last checksum digit becomes 0, or 1 if it was 0 already, so it always differs
            // and is still a hex digit.
            std::string spoilt = WithChecksum(body.substr(1));
            spoilt.back() = spoilt.back() == '0' ? '1' : '0';
            text += spoilt + "\r\n";
        } else {
            text += WithChecksum(body) + "\r\n";
        }
    }
    std::vector<TrackFix> points;
    NmeaTrackCollector collector([&](const TrackFix& point) { points.push_back(point); });
    // The reader's own point callback is left empty: the points wanted here are the collector's,
    // fed through the line handler, which has to be in place before Feed.
    NmeaFixReader reader([](const TrackPoint&) {});
    reader.SetLineHandler(
        [&](SentenceType type, const StatusRecords& records) { collector.Line(type, records); });
    reader.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // A fix can be dated by an RMC that follows it, so the collector has to be told when no more
    // lines will come.
    collector.Finish();
    return points;
}

std::string Gga(const char* time, char quality) {
    return std::string("$GPGGA,") + time + ",2503.1234,N,12130.0000,E," + quality +
           ",08,1.0,50.0,M,15.0,M,,";
}

// The date is day, month, year in two digits each, so "150326" is 15 March 2026. An empty string
// leaves the field blank, as from a receiver that does not know the date yet.
std::string Rmc(const char* time, const char* date) {
    return std::string("$GPRMC,") + time + ",A,2503.1234,N,12130.0000,E,0.0,0.0," + date + ",,,A";
}

// "time" or "-" for a point without one; "|" before a point that opens a segment.
std::vector<std::string> Summary(const std::vector<TrackFix>& points) {
    std::vector<std::string> summary;
    for (const TrackFix& point : points) {
        summary.push_back((point.newSegment ? "|" : "") +
                          (point.time ? IsoUtcText(*point.time) : std::string("-")));
    }
    return summary;
}

TEST(NmeaTrackCollector, DatesEachFixFromTheNearestRmcAcrossMidnight) {
    struct Case {
        const char* name;
        std::vector<std::string> sentences;
        std::vector<std::string> expected;
    };
    // The day is the one that brings the fix closest to the RMC. With an RMC at 23:59:59 on 31
    // December 2024, a fix at 00:00:00.25 is 1.25 seconds later and belongs to 1 January 2025;
    // with an RMC at 00:00:00 on 1 January, a fix at 23:59:59 belongs to the day before. Qualities
    // 1, 2, 4 and 6 give points, while 0, 7 and 8 do not. The first point opens a segment, and so
    // does the next point after a loss of fix.
    const Case cases[] = {
        {"the RMC after its GGA dates it",
         {Gga("120000.00", '1'), Rmc("120000.00", "150326")},
         {"|2026-03-15T12:00:00Z"}},
        {"midnight passed since the last RMC",
         {Rmc("235959.00", "311224"), Gga("000000.25", '1')},
         {"|2025-01-01T00:00:00.250Z"}},
        {"the next epoch's RMC first, just after midnight",
         {Gga("235959.00", '2'), Rmc("000000.00", "010125")},
         {"|2024-12-31T23:59:59Z"}},
        {"a leap day",
         {Rmc("235959.50", "280224"), Gga("235959.50", '1'), Gga("000000.50", '1')},
         {"|2024-02-28T23:59:59.500Z", "2024-02-29T00:00:00.500Z"}},
        {"no RMC date at all", {Gga("101010.00", '1'), Rmc("101010.00", "")}, {"|-"}},
        {"an RMC without a date keeps the date before",
         {Rmc("100000.00", "010226"), Gga("100001.00", '1'), Rmc("100001.00", "")},
         {"|2026-02-01T10:00:01Z"}},
        {"no fix, then a fix in a new segment, RTK and estimated count",
         {Rmc("080000", "050526"), Gga("080000", '1'), Gga("080001", '4'), Gga("080002", '0'),
          Gga("080003", '6'), Gga("080004", '7'), Gga("080005", '8')},
         {"|2026-05-05T08:00:00Z", "2026-05-05T08:00:01Z", "|2026-05-05T08:00:03Z"}},
        {"a GGA with a bad checksum changes nothing",
         {Rmc("090000", "050526"), Gga("090000", '1'), "!" + Gga("090001", '1')},
         {"|2026-05-05T09:00:00Z"}},
        {"no fix at all", {Gga("090000", '0'), Rmc("090000", "050526")}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Summary(PointsOf(c.sentences)), c.expected) << c.name;
    }
}

TEST(NmeaTrackCollector, TakesPositionAltitudeSatellitesAndHdopFromTheGga) {
    const auto points =
        PointsOf({"$GPGGA,010206.000,3354.0000,S,15112.0000,W,2,11,0.8,-12.5,M,20.0,M,,",
                  Rmc("010206", "")});
    // The RMC has no date, yet the point is still delivered, only without a time.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_DOUBLE_EQ(points[0].latitude, -(33 + 54.0 / 60));
    EXPECT_DOUBLE_EQ(points[0].longitude, -(151 + 12.0 / 60));
    // The altitude is the GGA's own field. The geoid separation of 20 is not added, unlike the
    // height of a scatter fix, so this is −12.5 and not 7.5.
    EXPECT_FLOAT_EQ(*points[0].altitude, -12.5);
    EXPECT_EQ(points[0].satellites, 11);
    EXPECT_FLOAT_EQ(*points[0].hdop, 0.8f);
}

// The fixture crosses midnight, dates one fix from the RMC after it, one from the next epoch's
// RMC and one from an RMC before it; its first fix has no date and a loss of fix parts the track.
TEST(TrackConversion, WritesGpxAndTimedKmlDocuments) {
    KmlTempFolder folder;
    const auto gpx = folder / "times.gpx";
    const KmlConversionResult written =
        ConvertNmeaToTrack(KmlData("track_times.txt"), gpx, TrackOutput{TrackFormat::Gpx});
    // GPX keeps the undated fix, so all five points are counted here; the result counts points
    // written, not fixes read.
    EXPECT_TRUE(written.Ok()) << written.message;
    EXPECT_EQ(written.points, 5);
    EXPECT_EQ(FileText(gpx), FileText(KmlData("track_times.gpx")));

    // The undated first fix cannot be replayed, so the timed track has four.
    const auto timed = folder / "times.kml";
    // The colour belongs to the KML output alone; the GPX conversions name only a format.
    const KmlConversionResult replay = ConvertNmeaToTrack(
        KmlData("track_times.txt"), timed, TrackOutput{TrackFormat::TimedKml, "ff0000ff"});
    EXPECT_TRUE(replay.Ok()) << replay.message;
    EXPECT_EQ(replay.points, 4);
    EXPECT_EQ(FileText(timed), FileText(KmlData("track_times.timed.kml")));

    // Without any fix both are still documents a reader takes.
    const auto empty = folder / "empty.gpx";
    EXPECT_TRUE(
        ConvertNmeaToTrack(KmlData("no_fix.txt"), empty, TrackOutput{TrackFormat::Gpx}).Ok());
    // Header and closing text come from the library, so this shows only that nothing stands
    // between them; the stored GPX file above pins their wording.
    EXPECT_EQ(FileText(empty), GpxDocumentHeader() + std::string(kGpxDocumentClosing));
}

}  // namespace
}  // namespace orbilux::test
