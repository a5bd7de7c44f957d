/*
 * Checks how status data moves through LiveStatus in three stages: a sentence fills the working
 * records, one copy step takes them to the snapshot, and another takes the snapshot to the
 * display. The fixture bundles these steps as Line and Tick. The time to first fix is counted from
 * the display copy before the tick refreshes it, so each change of fix quality takes effect one
 * tick late. The remaining tests check the texts built from the display copy and what parsing
 * alone does.
 */
#include "nmea/live_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nmea_test_support.h"
#include "record_printers.h"

namespace orbilux {
namespace {

using test::FeedSentence;
using test::ViewFieldRecorder;
using test::WithChecksum;

// The checksum is worked out after the quality is put in, so any quality character gives a
// sentence that parses.
std::string GgaWithQuality(char quality) {
    return WithChecksum(std::string("$GPGGA,123519.00,4807.038,N,01131.000,E,") + quality +
                        ",08,0.9,545.4,M,46.9,M,,");
}

// What the link does for a line (parse, snapshot) and for a timer tick (TTFF, display copy).
class LiveStatusTest : public testing::Test {
protected:
    void Line(const std::string& sentence) {
        FeedSentence(status, sentence);
        status.CopyWorkingToSnapshot();
    }
    // The order matters: the TTFF step reads the display copy left by the tick before. Swapped,
    // each count in these tests would come one tick earlier.
    void Tick() {
        status.UpdateTtff();
        status.CopySnapshotToDisplay();
    }

    // Declared before status, which keeps its address: members are built in this order and
    // destroyed in reverse, so the recorder outlives its user.
    ViewFieldRecorder ui;
    LiveStatus status{&ui};
};

TEST_F(LiveStatusTest, EachCopyMovesOnlyOnItsOwnStep) {
    FeedSentence(status, GgaWithQuality('1'));
    // Held by value, so the later comparisons are against the records as they were right after
    // parsing.
    const StatusRecords working = status.Working();
    EXPECT_EQ(working.gga.fixQuality, '1');
    EXPECT_EQ(status.Snapshot(), StatusRecords{});

    status.CopyWorkingToSnapshot();
    EXPECT_EQ(status.Snapshot(), working);
    EXPECT_EQ(status.Display(), StatusRecords{});

    status.CopySnapshotToDisplay();
    EXPECT_EQ(status.Display(), working);
}

// A message carries up to four satellites, so the five here need two messages, and the satellite
// snapshot changes only when the second has arrived. The records, in contrast, are copied after
// each line.
TEST_F(LiveStatusTest, SatelliteSnapshotWaitsForTheEndOfACycle) {
    Line(WithChecksum("$GPGSV,2,1,05,01,10,100,30,02,20,200,31,03,30,300,32,04,40,040,33"));
    EXPECT_EQ(status.SnapshotSatellites(), SatelliteTable{});
    Line(WithChecksum("$GPGSV,2,2,05,05,50,050,34,,,,,,,,,,,,"));
    EXPECT_EQ(status.SnapshotSatellites(), status.Parser().Satellites());
    const SatelliteTable firstCycle = status.SnapshotSatellites();
    EXPECT_EQ(firstCycle.entries[4].satellite, 5);

    // Halfway through the next cycle the snapshot still holds the whole first one.
    Line(WithChecksum("$GPGSV,2,1,05,11,10,100,30,12,20,200,31,13,30,300,32,14,40,040,33"));
    EXPECT_EQ(status.SnapshotSatellites(), firstCycle);
    EXPECT_EQ(status.DisplaySatellites(), SatelliteTable{});
    status.CopySnapshotToDisplay();
    EXPECT_EQ(status.DisplaySatellites(), firstCycle);
}

// Message 1 of 1 both starts and ends its cycle, so each line replaces the snapshot at once.
TEST_F(LiveStatusTest, SingleMessageCyclesAreTakenEveryTime) {
    Line(WithChecksum("$GPGSV,1,1,01,07,10,100,30,,,,,,,,,,,,"));
    EXPECT_EQ(status.SnapshotSatellites().entries[0].satellite, 7);
    Line(WithChecksum("$GPGSV,1,1,01,08,10,100,30,,,,,,,,,,,,"));
    EXPECT_EQ(status.SnapshotSatellites().entries[0].satellite, 8);
}

TEST_F(LiveStatusTest, TtffCountsTicksWithoutFixUntilTheFirstFix) {
    // Each tick sees the display copy of the tick before: ten ticks copy quality '0'.
    Line(GgaWithQuality('0'));
    Tick();
    EXPECT_EQ(status.Ttff(), 0);  // the display had no GGA yet
    for (int tick = 2; tick <= 10; ++tick) {
        Tick();
    }
    EXPECT_EQ(status.Ttff(), 9);
    EXPECT_TRUE(status.TtffCounting());

    Line(GgaWithQuality('1'));
    Tick();
    EXPECT_EQ(status.Ttff(), 10);  // this tick still saw the tenth '0'
    // The first of these two ticks sees quality '1' and stops the count; the second shows that it
    // stays stopped.
    Tick();
    Tick();
    EXPECT_EQ(status.Ttff(), 10);
    EXPECT_FALSE(status.TtffCounting());
    EXPECT_TRUE(status.TtffFixed());

    // DGPS neither counts nor stops anything.
    Line(GgaWithQuality('2'));
    Tick();
    Tick();
    EXPECT_EQ(status.Ttff(), 10);

    // The fix is lost: the count starts again from 1.
    Line(GgaWithQuality('0'));
    // The first tick still sees the '2', and only the second sees the '0', which starts the new
    // count at 1.
    Tick();
    Tick();
    EXPECT_EQ(status.Ttff(), 1);
    EXPECT_TRUE(status.TtffCounting());
    EXPECT_FALSE(status.TtffFixed());
}

// The count stands at 2 before the reset: the second and third ticks saw a '0', and the fourth saw
// the '1' that set the fixed flag.
TEST_F(LiveStatusTest, ResetTtffKeepsTheFlags) {
    Line(GgaWithQuality('0'));
    Tick();
    Tick();
    Line(GgaWithQuality('1'));
    Tick();
    Tick();
    ASSERT_TRUE(status.TtffFixed());
    status.ResetTtff();
    EXPECT_EQ(status.Ttff(), 0);
    EXPECT_TRUE(status.TtffFixed());
}

// The clearing is uneven: working and display records go, snapshot records stay, yet the satellite
// snapshot is emptied with the other satellite tables.
TEST_F(LiveStatusTest, ClearStatusKeepsSnapshotRecordsAndTtff) {
    Line(WithChecksum("$GPGSV,1,1,02,07,10,100,30,08,20,200,40,,,,,,,,"));
    Line(GgaWithQuality('0'));
    Tick();
    Tick();
    const StatusRecords snapshot = status.Snapshot();
    const uint16_t ttff = status.Ttff();
    // Makes sure there is something on the display for the clearing to remove.
    ASSERT_NE(status.DisplaySatellites(), SatelliteTable{});

    status.ClearStatus();
    EXPECT_EQ(status.Working(), StatusRecords{});
    EXPECT_EQ(status.Display(), StatusRecords{});
    EXPECT_EQ(status.Snapshot(), snapshot);
    EXPECT_EQ(status.Parser().Satellites().entries, SatelliteTable{}.entries);
    EXPECT_EQ(status.SnapshotSatellites(), SatelliteTable{});
    EXPECT_EQ(status.DisplaySatellites(), SatelliteTable{});
    EXPECT_EQ(status.Ttff(), ttff);
}

TEST_F(LiveStatusTest, StatusLineFromSentencesCountsUsedSatellitesInView) {
    // Nine in view, seven of them in the fix, and 35 ticks without a fix before it.
    Line(GgaWithQuality('0'));
    // The first tick sees an empty display, so these count 34; the tick after the fix arrives
    // still sees '0' and makes it 35.
    for (int tick = 1; tick <= 35; ++tick) {
        Tick();
    }
    // The GSA lists seven numbers. The GSV lines below add 03 and 07, which are in view but not
    // used.
    Line(WithChecksum("$GPGSA,A,3,02,04,06,08,10,12,14,,,,,,1.8,0.9,1.5"));
    Line(WithChecksum("$GPGSV,3,1,09,02,10,100,30,03,20,200,31,04,30,300,32,06,40,040,33"));
    Line(WithChecksum("$GPGSV,3,2,09,07,50,050,34,08,60,060,35,10,70,070,36,12,80,080,37"));
    Line(WithChecksum("$GPGSV,3,3,09,14,15,150,38,,,,,,,,,,,,"));
    Line(GgaWithQuality('1'));
    Tick();
    Tick();
    ASSERT_EQ(status.Ttff(), 35);
    EXPECT_EQ(status.UsedSatellites(), 7);
    status.ShowStatusTexts(ui);
    EXPECT_EQ(ui.fields[ViewField::Status],
              "Position fix 3D.   Satellites used: 7.   TTFF: 35 Sec.");
}

TEST_F(LiveStatusTest, StatusTextsGoToTheViewFieldsInOrder) {
    Line("$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69");
    Line("$GPRMC,123519.00,A,4807.038,N,01131.000,E,10.0,54.7,150309,,,A*58");
    Tick();
    // Parsing already wrote the time field, so the recorded order is emptied to leave only what
    // ShowStatusTexts writes.
    ui.order.clear();
    status.ShowStatusTexts(ui);

    const std::vector<ViewField> order = {
        ViewField::Status, ViewField::Date,  ViewField::Longitude, ViewField::Latitude,
        ViewField::Hdop,   ViewField::Speed, ViewField::Altitude,  ViewField::Direction};
    EXPECT_EQ(ui.order, order);
    // No GSA was fed, so the fix text is absent and the line begins with the gap before the next
    // part.
    EXPECT_EQ(ui.fields[ViewField::Status], "   Satellites used: 0.   TTFF: 0 Sec.");
    EXPECT_EQ(ui.fields[ViewField::Date], "2009/3/15");
    EXPECT_EQ(ui.fields[ViewField::Longitude], "11 31' 0.00'' E");
    // 4807.038 is 48 degrees and 7.038 minutes, and 0.038 minutes are 2.28 seconds.
    EXPECT_EQ(ui.fields[ViewField::Latitude], "48 7' 2.28'' N");
    EXPECT_EQ(ui.fields[ViewField::Hdop], "0.90");
    // RMC gives 10.0 knots, shown in km/h: 10.0 times 1.852.
    EXPECT_EQ(ui.fields[ViewField::Speed], "18.52");
    EXPECT_EQ(ui.fields[ViewField::Altitude], "545.40");
    EXPECT_EQ(ui.fields[ViewField::Direction], "54.70");
}

// The status and date fields are not written at all, while the other six get zero texts.
TEST_F(LiveStatusTest, WithoutDataStatusAndDateKeepTheirText) {
    status.ShowStatusTexts(ui);
    const std::vector<ViewField> order = {ViewField::Longitude, ViewField::Latitude,
                                          ViewField::Hdop,      ViewField::Speed,
                                          ViewField::Altitude,  ViewField::Direction};
    EXPECT_EQ(ui.order, order);
    EXPECT_EQ(ui.fields[ViewField::Longitude], "0 0' 0''");
    EXPECT_EQ(ui.fields[ViewField::Speed], "0.0");
}

// Without a GGA there is no fix quality, so the TTFF part is left out.
TEST_F(LiveStatusTest, RmcOnlyShowsTheModeAndNoTtff) {
    Line("$GPRMC,123519.00,A,4807.038,N,01131.000,E,0.5,54.7,150309,,,A*6C");
    Tick();
    status.ShowStatusTexts(ui);
    EXPECT_EQ(ui.fields[ViewField::Status], "Autonomous mode!   Satellites used: 0");
}

// The time is written during parsing, with no snapshot or tick, and a LiveStatus built without a
// view must parse just as well.
TEST_F(LiveStatusTest, TimeGoesToTheTimeFieldFromTheParser) {
    FeedSentence(status, "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69");
    EXPECT_EQ(ui.fields[ViewField::Time], "12:35:19");
    LiveStatus withoutUi;
    EXPECT_TRUE(FeedSentence(withoutUi,
                             "$GPRMC,123519.00,A,4807.038,N,01131.000,E,0.5,54.7,"
                             "150309,,,A*6C"));
}

// A GL sentence is not taken by default but still counts as parsed. The RMC pair differs only in
// the case of the checksum's hex digit, and lower case is refused.
TEST_F(LiveStatusTest, ParseFailsOnlyForABadChecksum) {
    EXPECT_TRUE(FeedSentence(status, "$GLGSV,1,1,00*65"));
    EXPECT_FALSE(FeedSentence(status, "$GPRMC,205150.00,V,,,,,,,,,,,V*4a"));
    EXPECT_TRUE(FeedSentence(status, "$GPRMC,205150.00,V,,,,,,,,,,,V*4A"));
}

}  // namespace
}  // namespace orbilux
