/*
 * Checks where and in what colour the sky view draws each satellite, by comparing what
 * LayoutSkyView returns with fixed pixel values. The layout tests put their input records into a
 * Sky, adjust it where a case needs it, and then call Layout. That call sorts the satellite table
 * in place, so the drawings come back in ascending satellite number and are indexed by sorted
 * position, not by the order entered. Expected positions rely on truncation to whole pixels, so a
 * change to the rounding shows up as one-pixel differences.
 */
#include "nmea/sky_view_layout.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "nmea/status_texts.h"

namespace orbilux {
namespace {

// The inputs are public so that a test can overwrite what the constructor chose before it asks for
// the layout. A satellite that Use has not named is drawn red whatever its signal.
struct Sky {
    GsaRecord gsa;
    GsvRecord gsv;
    GgaRecord gga;
    SatelliteTable table;

    // Entries in table order; satellites in view follows the count unless set later.
    Sky(std::initializer_list<SatelliteEntry> entries, uint16_t fixQuality = '1') {
        int i = 0;
        for (const SatelliteEntry& entry : entries) {
            table.entries[i++] = entry;
        }
        // The count follows the list, not the size of the table, so entries a test adds to the
        // table later stay out of view until it raises this field too.
        gsv.satellitesInView = static_cast<uint16_t>(entries.size());
        gga.fixQuality = fixQuality;
    }
    // Fills the GSA slots from the first one on. A second call would overwrite from slot 0 and
    // leave any later slots as they were.
    void Use(std::initializer_list<uint16_t> satellites) {
        int i = 0;
        for (uint16_t satellite : satellites) {
            gsa.satellites[i++] = satellite;
        }
    }
    // The call reorders this object's own table, so a test that needs the entered order must copy
    // the table first.
    SkyViewLayout Layout() { return LayoutSkyView(gsa, gsv, gga, table); }
};

// The sky circle has its centre at (81, 80) and a radius of 70, with rho = 70 * (90 - elevation) /
// 90. Azimuth 0 points up and angles run clockwise, so y falls towards north. For elevation 45 and
// azimuth 90, rho is 35 and the ball lands at (81 + 35, 80). At elevation 90 rho is 0, so the
// azimuth has no effect.
TEST(SkyViewLayout, SkyPositionsFollowElevationAndAzimuth) {
    const struct {
        uint16_t elevation;
        uint16_t azimuth;
        PixelPoint ball;
    } cases[] = {
        {90, 0, {81, 80}},
        {90, 200, {81, 80}},
        {0, 90, {151, 80}},
        {0, 0, {81, 10}},
        {0, 180, {81, 150}},
        {0, 270, {11, 80}},
        {45, 90, {116, 80}},
        // rho = 46 (46.67 truncated), 46 * sin 45 = 32.5 truncated
        {30, 45, {113, 48}},
        // rho = 7, 7 * sin 225 = -4.9 truncated toward zero
        {81, 225, {77, 84}},
    };
    for (const auto& c : cases) {
        Sky sky({{5, c.elevation, c.azimuth, 30}});
        const SkyViewLayout layout = sky.Layout();
        ASSERT_EQ(layout.satellites.size(), 1u);
        EXPECT_EQ(layout.satellites[0].skyBall, c.ball)
            << "elevation " << c.elevation << " azimuth " << c.azimuth;
    }
}

// A ball is blue or green only when the GGA quality is '1', the satellite is in the GSA record and
// its ratio is above 0; 20 is the lowest blue ratio. Even a DGPS fix, quality '2', gives red.
TEST(SkyViewLayout, BallColourNeedsGpsFixUseAndSignal) {
    const struct {
        const char* name;
        uint16_t quality;
        bool used;
        uint16_t snr;
        BallColour ball;
    } cases[] = {
        {"strong", '1', true, 20, BallColour::Blue},   {"weak", '1', true, 19, BallColour::Green},
        {"weakest", '1', true, 1, BallColour::Green},  {"no signal", '1', true, 0, BallColour::Red},
        {"not used", '1', false, 45, BallColour::Red}, {"no fix", '0', true, 45, BallColour::Red},
        {"no gga", 0, true, 45, BallColour::Red},      {"dgps", '2', true, 45, BallColour::Red},
    };
    for (const auto& c : cases) {
        // Satellite 9 holds the highest ratio, 50, in each case, so the scale stays above zero
        // even when satellite 7 has no signal. Number 7 sorts first, which is why at(0) below is
        // the satellite under test.
        Sky sky({{7, 40, 100, c.snr}, {9, 40, 100, 50}}, c.quality);
        if (c.used) {
            sky.Use({7});
        }
        EXPECT_EQ(sky.Layout().satellites.at(0).ball, c.ball) << c.name;
    }
}

TEST(SkyViewLayout, ColoursOfNumbersBarsAndRatiosFollowTheBall) {
    // One satellite for each colour: 1 is used with a ratio of 30 (blue), 2 is used with 10
    // (green), and 3 has a good ratio but is not used (red).
    Sky sky({{1, 40, 0, 30}, {2, 40, 0, 10}, {3, 40, 0, 30}});
    sky.Use({1, 2});
    const SkyViewLayout layout = sky.Layout();
    const struct {
        BallColour ball;
        Rgb number;
        Rgb fill;
        Rgb outline;
        Rgb ratio;
    } expected[] = {
        {BallColour::Blue, kWhite, kBlueBar, kBlueBar, kWhite},
        {BallColour::Green, kBlack, kGreenBar, kGreenBar, kDarkGreyText},
        {BallColour::Red, kWhite, kWhite, kRedBarOutline, kRedBarOutline},
    };
    ASSERT_EQ(layout.satellites.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const SatelliteDrawing& drawing = layout.satellites[i];
        EXPECT_EQ(drawing.ball, expected[i].ball) << i;
        EXPECT_EQ(drawing.numberColour, expected[i].number) << i;
        EXPECT_EQ(drawing.barFill, expected[i].fill) << i;
        EXPECT_EQ(drawing.barOutline, expected[i].outline) << i;
        EXPECT_EQ(drawing.ratioColour, expected[i].ratio) << i;
    }
}

// The shift depends on the value and not just on the digit count: 10 to 19 move less far left than
// 20 and up. From 20 on, the sky and bar offsets also differ by one pixel.
TEST(SkyViewLayout, NumbersMoveLeftWithMoreDigits) {
    const struct {
        uint16_t satellite;
        int skyOffset;
        int barOffset;
    } cases[] = {{9, 8, 8}, {10, 5, 5}, {19, 5, 5}, {20, 4, 3}, {38, 4, 3}};
    for (const auto& c : cases) {
        // Elevation 90 puts the ball at the centre and a lone satellite takes slot 0, so the
        // offsets can be read straight from the fixed points (81, 80) and (12, 235). Both numbers
        // sit one pixel lower than their ball.
        Sky sky({{c.satellite, 90, 0, 30}});
        const SatelliteDrawing drawing = sky.Layout().satellites.at(0);
        EXPECT_EQ(drawing.skyNumber, (PixelPoint{81 + c.skyOffset, 81})) << c.satellite;
        EXPECT_EQ(drawing.barNumber, (PixelPoint{12 + c.barOffset, 236})) << c.satellite;
    }
}

// A bar is 40 pixels high for the best ratio, and its top is 230 - 40 * ratio / highest. With 40
// as the highest, a ratio of 7 gives 223. Ratio text starts 2 pixels right of the slot for two
// digits and 5 for one digit, so slot 2 with "0" has x = 52 + 5 = 57.
TEST(SkyViewLayout, BarsScaleToTheHighestRatioInView) {
    Sky sky({{4, 10, 0, 40}, {8, 10, 0, 20}, {12, 10, 0, 0}, {16, 10, 0, 7}, {20, 10, 0, 9}});
    const SkyViewLayout layout = sky.Layout();
    const struct {
        int top;
        PixelPoint ratio;
        const char* text;
    } expected[] = {
        {190, {14, 210}, "40"}, {210, {34, 210}, "20"}, {230, {57, 210}, "0"},
        {223, {77, 210}, "7"},  {221, {97, 210}, "9"},
    };
    ASSERT_EQ(layout.satellites.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const SatelliteDrawing& drawing = layout.satellites[i];
        // Slots are 20 pixels apart, and the ball, frame and text are all placed from this x.
        const int x = 12 + 20 * i;
        EXPECT_EQ(drawing.slot, i);
        EXPECT_EQ(drawing.barBall, (PixelPoint{x, 235})) << i;
        EXPECT_EQ(drawing.barFrame, (PixelRect{x + 1, 190, x + 17, 230})) << i;
        EXPECT_EQ(drawing.barBase, 230) << i;
        EXPECT_EQ(drawing.barTop, expected[i].top) << i;
        EXPECT_EQ(drawing.ratioPosition, expected[i].ratio) << i;
        EXPECT_EQ(drawing.ratioText, expected[i].text) << i;
    }
}

TEST(SkyViewLayout, SortsTheTableInPlaceAndGivesSlotsInThatOrder) {
    Sky sky({{30, 20, 0, 33}, {2, 20, 0, 22}, {17, 20, 0, 11}});
    sky.table.entries[3] = {1, 1, 1, 1};  // beyond the satellites in view: left alone
    const SkyViewLayout layout = sky.Layout();
    EXPECT_EQ(sky.table.entries[0].satellite, 2);
    EXPECT_EQ(sky.table.entries[1].satellite, 17);
    EXPECT_EQ(sky.table.entries[2].satellite, 30);
    EXPECT_EQ(sky.table.entries[3].satellite, 1);
    ASSERT_EQ(layout.satellites.size(), 3u);
    EXPECT_EQ(layout.satellites[0].satellite, 2);
    EXPECT_EQ(layout.satellites[2].satellite, 30);
    EXPECT_EQ(layout.satellites[2].barBall, (PixelPoint{52, 235}));
}

// Being used and being drawn are separate: all four used satellites count, yet only 3 and 38
// appear. The bar of 38 tops out at 195 because 120 sets the scale; scaled to its own ratio of 35
// it would reach 190.
TEST(SkyViewLayout, NumbersAbove38AreCountedButNotDrawn) {
    Sky sky(
        {{120, 45, 200, 40}, {38, 45, 100, 35}, {0, 0, 0, 0}, {39, 45, 10, 30}, {3, 60, 0, 20}});
    sky.Use({120, 39, 3, 38});
    const SkyViewLayout layout = sky.Layout();
    EXPECT_EQ(layout.usedCount, 4);
    ASSERT_EQ(layout.satellites.size(), 2u);
    // Sorted: 0, 3, 38, 39, 120; the empty entry and the two high numbers keep their slots.
    EXPECT_EQ(layout.satellites[0].satellite, 3);
    EXPECT_EQ(layout.satellites[0].slot, 1);
    EXPECT_EQ(layout.satellites[1].satellite, 38);
    EXPECT_EQ(layout.satellites[1].slot, 2);
    // Satellite 120 carries the highest ratio and still sets the scale.
    EXPECT_EQ(layout.satellites[1].barTop, 230 - 40 * 35 / 40);
}

TEST(SkyViewLayout, SeventeenOrMoreInViewDrawsTheSixteenOfTheTable) {
    Sky sky({});
    for (int i = 0; i < kSatelliteTableSize; ++i) {
        sky.table.entries[i] = {static_cast<uint16_t>(i + 1), 30, 0, 25};
    }
    // Set after construction because the empty list left the count at 0. With 21 in view the
    // layout must stop at the end of the table, whose last slot has x = 12 + 20 * 15 = 312.
    sky.gsv.satellitesInView = 21;
    const SkyViewLayout layout = sky.Layout();
    ASSERT_EQ(layout.satellites.size(), 16u);
    EXPECT_EQ(layout.satellites.back().slot, 15);
    EXPECT_EQ(layout.satellites.back().barBall, (PixelPoint{312, 235}));
}

// BarSlot is called directly because the layouts above go no further than slot 15. Slot 18 returns
// to x = 12 and drops 70 pixels, from 235 to 305.
TEST(SkyViewLayout, BarSlotsRunInTwoRowsOf18) {
    EXPECT_EQ(BarSlot(17), (PixelPoint{352, 235}));
    EXPECT_EQ(BarSlot(18), (PixelPoint{12, 305}));
    EXPECT_EQ(BarSlot(35), (PixelPoint{352, 305}));
}

TEST(SkyViewLayout, UsedCountAgreesWithTheStatusLine) {
    Sky sky({{12, 10, 0, 30}, {0, 0, 0, 0}, {5, 10, 0, 30}, {40, 10, 0, 30}, {7, 10, 0, 0}});
    sky.Use({5, 40, 7, 22});
    sky.table.entries[5] = {22, 10, 0, 30};  // used, but not among the satellites in view
    // Copied before Layout sorts the table, so the status line count works on the entered order
    // and the layout on the sorted one.
    const SatelliteTable unsorted = sky.table;
    const int statusLineCount = UsedSatelliteCount(sky.gsa, unsorted, sky.gsv.satellitesInView);
    EXPECT_EQ(sky.Layout().usedCount, statusLineCount);
    // Fixes the number as well, since two equal but wrong counts would pass the check above.
    // Satellites 5, 40 and 7 match; 22 lies past the five in view.
    EXPECT_EQ(statusLineCount, 3);
}

}  // namespace
}  // namespace orbilux
