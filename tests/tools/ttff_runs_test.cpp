/*
 * Checks the time-to-first-fix code in three parts: figures, texts and chart bars made from a list
 * of runs, warm start parameters made from the last GGA record, and a watch that times a fix out
 * of the NMEA stream. The first two use plain values, with RunsOf turning a list of times into
 * runs. The watch tests feed checksummed sentences through a TtffFixWatch into a counting sink,
 * while a stepped clock replaces real time. There the order of calls matters: arming comes first,
 * then the clear that sets the mark, then a GGA and a GSA that both report a fix.
 */
#include "tools/ttff_runs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../nmea/nmea_test_support.h"
#include "link/clock.h"
#include "tools/ttff_session.h"

namespace orbilux {
namespace {

using test::FeedSentence;
using test::WithChecksum;

// Runs from seconds to first fix; nullopt is a run without a fix.
std::vector<TtffRun> RunsOf(const std::vector<std::optional<double>>& seconds,
                            StartMode mode = StartCold) {
    std::vector<TtffRun> runs;
    for (const auto& time : seconds) {
        TtffRun run;
        // The size before the push gives numbers from 1, as the row texts and chart labels expect.
        run.number = static_cast<int>(runs.size()) + 1;
        run.mode = mode;
        run.fixed = time.has_value();
        // A run without a fix carries 0 seconds, so the time means something only together with
        // the fixed flag. A summary that ignored the flag would report a minimum of 0.
        run.seconds = time.value_or(0);
        runs.push_back(run);
    }
    return runs;
}

TEST(TtffStatistics, FiguresComeFromTheFixedRunsWithTheNearestRankP95) {
    std::vector<std::optional<double>> oneToTwenty, oneToTwentyOne;
    for (int i = 20; i >= 1; --i) {
        oneToTwenty.push_back(i);  // in reverse: the figures must not depend on the order
    }
    // Appending 21 to the descending twenty leaves a list sorted in neither direction, so
    // reversing the input would not be enough to get the figures right.
    oneToTwentyOne = oneToTwenty;
    oneToTwentyOne.push_back(21);
    struct Case {
        const char* name;
        std::vector<std::optional<double>> runs;
        TtffStatistics expected;
    };
    // Expected figures stand in the order runs, fixed, min, median, p95, max. For the four fixed
    // times 30.1, 32.0, 35.5 and 40.0 the median is (32.0 + 35.5) / 2 = 33.75, and p95 is value
    // number ceil(0.95 * 4) = 4, which is 40.0.
    const Case cases[] = {
        {"one run", {34.2}, {1, 1, 34.2, 34.2, 34.2, 34.2}},
        {"no fix left out of the figures but counted",
         {30.1, 40.0, std::nullopt, 32.0, 35.5},
         {5, 4, 30.1, 33.75, 40.0, 40.0}},
        // ceil(0.95 * 20) = 19: the 19th value, not the largest nor an interpolation.
        {"twenty runs", oneToTwenty, {20, 20, 1, 10.5, 19, 20}},
        // ceil(0.95 * 21) = 20.
        {"twenty-one runs", oneToTwentyOne, {21, 21, 1, 11, 20, 21}},
        {"two runs: p95 is the larger", {2.0, 1.0}, {2, 2, 1.0, 1.5, 2.0, 2.0}},
        {"none fixed", {std::nullopt, std::nullopt}, {2, 0, 0, 0, 0, 0}},
        {"no runs", {}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SummarizeTtff(RunsOf(c.runs)), c.expected) << c.name;
    }
}

TEST(TtffTexts, RowsSummaryAndCsv) {
    // The times probe the rounding to one decimal: 34.24 prints as 34.2 and 1.05 as 1.1.
    std::vector<TtffRun> runs = RunsOf({34.24, std::nullopt, 1.05}, StartCold);
    runs[0].startUtc = 1765843200;  // 2025-12-16 00:00:00 UTC
    runs[0].latitude = 24.7833333;
    runs[0].longitude = -121.5;
    runs[0].satellitesUsed = 8;
    runs[1].startUtc = 0;  // never settled: no restart went out
    runs[2].startUtc = 1765843261;
    runs[2].latitude = -33.9;
    runs[2].longitude = 151.2;
    runs[2].satellitesUsed = 11;

    EXPECT_EQ(TtffRunRow(runs[0], 300), "Run 1: cold 34.2 s");
    EXPECT_EQ(TtffRunRow(runs[1], 300), "Run 2: cold no fix after 300 s");
    // The row takes its mode from the run but the timeout from the argument, so the same run can
    // be shown as hot after 3 s.
    runs[1].mode = StartHot;
    EXPECT_EQ(TtffRunRow(runs[1], 3), "Run 2: hot no fix after 3 s");
    // Put back because the CSV below prints the mode of each run.
    runs[1].mode = StartCold;

    // The median is taken before rounding: (34.24 + 1.05) / 2 = 17.645 gives 17.6. With two fixed
    // runs the p95 rank is 2, the larger time.
    EXPECT_EQ(TtffSummaryLine(StartCold, SummarizeTtff(runs)),
              "TTFF cold: runs 3, fixed 2, min 1.1 s, median 17.6 s, p95 34.2 s, max 34.2 s");
    // With nothing fixed the line ends after the counts, so the zeros held in the statistics never
    // look like measured times.
    EXPECT_EQ(TtffSummaryLine(StartWarm, SummarizeTtff({runs[1]})), "TTFF warm: runs 1, fixed 0");

    // A run without a fix still fills all seven columns, the last five empty, so the columns stay
    // aligned. Coordinates have six decimals and each row, the header included, ends in CR LF.
    EXPECT_EQ(TtffCsv(runs),
              "run,mode,start_utc,ttff_s,latitude,longitude,satellites_used\r\n"
              "1,cold,2025-12-16T00:00:00Z,34.2,24.783333,-121.500000,8\r\n"
              "2,cold,,,,,\r\n"
              "3,cold,2025-12-16T00:01:01Z,1.1,-33.900000,151.200000,11\r\n");
    EXPECT_EQ(TtffModeOf("warm"), StartWarm);
    EXPECT_EQ(TtffModeOf("Cold"), std::nullopt);
}

TEST(TtffWarmStart, TakesTheLastFixAsWholeDegreesAndMetres) {
    const std::time_t now = 1765843261;  // 2025-12-16 00:01:01 UTC
    // Coordinates go in as NMEA degrees and minutes: 2447.0 is 24 degrees 47 minutes, about 24.78
    // degrees.
    auto gga = [](double latitude, char ns, double longitude, char ew, float altitude) {
        GgaRecord record;
        record.latitude = latitude;
        record.northSouth = ns;
        record.longitude = longitude;
        record.eastWest = ew;
        record.altitude = altitude;
        record.fixQuality = '1';
        return record;
    };
    struct Case {
        const char* name;
        std::optional<GgaRecord> fix;
        int16_t latitude, longitude, altitude;
    };
    // Expected positions are hundredths of a degree rounded to whole degrees: 24.78 becomes 25 and
    // then 2500, while 33.9 south becomes -34 and then -3400. An altitude out of range discards
    // the whole position, which shows in the longitude: 12400 instead of 12100.
    const Case cases[] = {
        {"north east, rounded", gga(2447.0000, 'N', 12100.6000, 'E', 119.6f), 2500, 12100, 120},
        {"south west", gga(3354.0000, 'S', 15112.0000, 'W', 40.0f), -3400, -15100, 40},
        {"no fix yet: the dialog's defaults", std::nullopt, 2500, 12400, 100},
        {"above the dialog's altitude: its defaults", gga(2447.0, 'N', 12100.6, 'E', 20000.f), 2500,
         12400, 100},
    };
    for (const Case& c : cases) {
        const RestartParameters p = WarmStartParameters(now, c.fix);
        EXPECT_EQ(p.startMode, StartWarm) << c.name;
        EXPECT_EQ(p.latitude, c.latitude) << c.name;
        EXPECT_EQ(p.longitude, c.longitude) << c.name;
        EXPECT_EQ(p.altitude, c.altitude) << c.name;
        // The date and time come from the passed clock value in UTC, so they are the same with and
        // without a fix.
        EXPECT_EQ(p.year, 2025) << c.name;
        EXPECT_EQ(p.month, 12) << c.name;
        EXPECT_EQ(p.day, 16) << c.name;
        EXPECT_EQ(p.minute, 1) << c.name;
        EXPECT_EQ(p.second, 1) << c.name;
    }
}

TEST(TtffChart, BarsScaleToWholeTicksAndANoFixRunFillsTheHeight) {
    const TtffChartLayout layout = LayoutTtffChart(RunsOf({10.0, std::nullopt, 5.0}), 200, 100);
    const PixelRect& plot = layout.plot;
    ASSERT_EQ(layout.bars.size(), 3u);
    const int plotHeight = plot.bottom - plot.top;
    // 10 s needs ticks of 2 s up to 10: the longest bar is the full height.
    ASSERT_FALSE(layout.ticks.empty());
    EXPECT_EQ(layout.ticks.front().label, "0");
    EXPECT_EQ(layout.ticks.back().label, "10");
    // Pixel rows grow downwards, so the zero tick sits at the larger y.
    EXPECT_EQ(layout.ticks.front().y, plot.bottom);
    EXPECT_EQ(layout.ticks.back().y, plot.top);
    EXPECT_EQ(layout.bars[0].rect.top, plot.top);
    // 5 s on a scale of 10 s is half the height; one pixel of tolerance absorbs integer rounding.
    EXPECT_NEAR(layout.bars[2].rect.bottom - layout.bars[2].rect.top, plotHeight / 2, 1);
    // This bar is as tall as the 10 s one, so only the flag tells a missing fix from the longest
    // time.
    EXPECT_FALSE(layout.bars[1].fixed);
    EXPECT_EQ(layout.bars[1].rect.top, plot.top);
    for (size_t i = 0; i < layout.bars.size(); ++i) {
        const PixelRect& bar = layout.bars[i].rect;
        EXPECT_EQ(bar.bottom, plot.bottom);
        EXPECT_GE(bar.left, plot.left);
        EXPECT_LE(bar.right, plot.right);
        EXPECT_LT(bar.left, bar.right);
        EXPECT_EQ(layout.bars[i].label, std::to_string(i + 1));
        if (i > 0) {
            // Equality is allowed: neighbouring bars may touch.
            EXPECT_GE(bar.left, layout.bars[i - 1].rect.right) << "bars overlap";
        }
    }
    // Too many runs for a number under each bar: every k-th is labelled.
    const TtffChartLayout crowded =
        LayoutTtffChart(RunsOf(std::vector<std::optional<double>>(100, 3.0)), 200, 100);
    // A hundred bars in 200 pixels leave at most two pixels each, too narrow for a number.
    EXPECT_EQ(crowded.bars.front().label, "1");
    EXPECT_TRUE(crowded.bars[1].label.empty());
}

// Time that moves only when the test says so.
class SteppedClock : public Clock {
public:
    uint32_t NowMs() override { return now; }
    // Sleeping returns at once and only advances the time, so waits cost no real time and
    // differences are exact.
    void SleepMs(uint32_t ms) override { now += ms; }
    uint32_t now = 5000;
};

// Stands behind the watch and counts what is passed on to it.
class CountingSink : public NullNmeaSink {
public:
    bool Parse(const uint8_t*, int) override {
        ++lines;
        return true;
    }
    void ClearStatus() override { ++clears; }
    int lines = 0;
    int clears = 0;
};

class TtffFixWatchTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock); }
    // The installed pointer refers to a fixture member, so it has to be cleared before the fixture
    // is destroyed.
    void TearDown() override { SetClock(nullptr); }

    // Only the fix quality varies; the satellite count stays 07, which the test reads back from
    // the last fix.
    void Gga(char quality) {
        FeedSentence(watch,
                     WithChecksum(std::string("$GPGGA,001122.000,2447.0000,N,12100.6000,E,") +
                                  quality + ",07,1.1,119.6,M,15.0,M,,0000"));
    }
    void Gsa(char type) {
        // Appended in place: gcc 12 takes `string + char + text` for an out-of-bounds copy.
        std::string sentence = "$GPGSA,A,";
        sentence += type;
        sentence += ",05,12,14,18,22,25,31,,,,,,2.0,1.1,1.7";
        FeedSentence(watch, WithChecksum(sentence));
    }

    SteppedClock clock;
    // Declared before the watch, which takes its address, so it is constructed first and destroyed
    // last.
    CountingSink inner;
    TtffFixWatch watch{&inner};
};

TEST_F(TtffFixWatchTest, TimesTheFirstFixAfterTheRestartsAnswer) {
    Gga('1');
    Gsa('3');
    clock.now += 4000;
    // The hold time is inclusive: fixed at 5000 and read at 9000, it satisfies 4000 but not 4001.
    EXPECT_TRUE(watch.FixHeldFor(4000));
    EXPECT_FALSE(watch.FixHeldFor(4001));
    ASSERT_TRUE(watch.LastFix());
    EXPECT_EQ(watch.LastFix()->satellitesUsed, 7);

    // A clear before arming is no restart.
    watch.ClearStatus();
    EXPECT_FALSE(watch.SinceMark());
    EXPECT_TRUE(watch.FixHeldFor(4000));

    // From here on the next clear counts as the restart's answer and sets the mark, at 9100 on
    // this clock.
    watch.Arm();
    Gga('1');  // before the answer: still the old fix, not the new one
    Gsa('3');
    EXPECT_FALSE(watch.FixAfterMark());
    clock.now += 100;
    watch.ClearStatus();  // the restart's answer
    EXPECT_FALSE(watch.FixHeldFor(0)) << "the restart lost the fix";
    clock.now += 1000;
    Gga('0');
    Gsa('1');
    clock.now += 1000;
    Gga('1');  // GGA fixed, but the GSA still says none
    EXPECT_FALSE(watch.FixAfterMark());
    clock.now += 234;
    Gsa('2');  // the sentence that completes the fix
    const auto fix = watch.FixAfterMark();
    ASSERT_TRUE(fix);
    // Counted from the mark to the GSA that completed the fix: 1000 + 1000 + 234. The GGA alone,
    // at 2000, did not count.
    EXPECT_EQ(fix->afterMs, 2234u);
    EXPECT_EQ(fix->gga.fixQuality, '1');
    clock.now += 1000;
    Gga('2');
    Gsa('3');
    EXPECT_EQ(watch.FixAfterMark()->afterMs, 2234u) << "the first fix counts";
    EXPECT_EQ(*watch.SinceMark(), 3234u);
    // The hold began with the completing GSA at 11334 and it is now 12334. Going from quality 1 to
    // 2 and from a 2D to a 3D fix does not restart it.
    EXPECT_TRUE(watch.FixHeldFor(1000));

    // A fix lost again breaks the settle time.
    Gga('6');
    // Quality 6 is an estimated position, which does not count as a fix even though the last GSA
    // reported 3D.
    EXPECT_FALSE(watch.FixHeldFor(0));

    // Everything reached the live status behind it.
    EXPECT_EQ(inner.lines, 11);
    // Both clears arrive, the one before arming as well as the one that set the mark.
    EXPECT_EQ(inner.clears, 2);
}

}  // namespace
}  // namespace orbilux
