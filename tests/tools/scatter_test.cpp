/*
 * Follows a position from NMEA text to the scatter plot, stage by stage. A GGA record becomes a
 * geodetic fix, a local frame turns the fix into east, north and up offsets from an origin, and
 * the points store hands both forms to the summary figures and the drawing code. Horizontal
 * offsets travel as float kilometres, while the figures and the ENU plot scale are in metres,
 * hence the factors of 1000 in the cases. Expected values come from hand arithmetic or the
 * ellipsoid's size.
 */
#include "tools/scatter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "nmea/live_status.h"
#include "tools/matrix.h"
#include "tools/scatter_feed.h"
#include "tools/scatter_plot.h"

namespace orbilux {

// Readable failures for the plot's values.
void PrintTo(const PlotLabel& label, std::ostream* out) {
    *out << "(" << label.x << ", " << label.y << ", \"" << label.text << "\")";
}
// Both overloads stand in orbilux, outside the unnamed namespace below, because GoogleTest finds
// PrintTo by argument-dependent lookup on the printed type.
void PrintTo(const PlotPixel& pixel, std::ostream* out) {
    *out << "(" << pixel.x << ", " << pixel.y << ")";
}

namespace test {
namespace {

using ::testing::ElementsAre;

// About 111319.49 m, so a step of 0.001° along the equator is 111.319 m; the same step along the
// meridian, from the next constant, is 110.574 m.
constexpr double kEquatorMetresPerDegree = 6378137.0 * std::numbers::pi / 180.0;
// The meridian's radius of curvature at the equator, a·(1 − e²).
constexpr double kEquatorMeridianMetresPerDegree =
    6378137.0 * (1.0 - 0.0066943800649859955) * std::numbers::pi / 180.0;

// The cells start as {1, 2, 3} and {11, 12, 13}. Going to two columns changes the row length, so a
// resize that kept only the flat array would leave 3 at (1, 0); each kept cell has to stay at its
// own row and column.
TEST(MatrixT, ResizeKeepsTheOverlapAndZeroesTheRest) {
    matrixT<float> m(2, 3);
    for (size_t r = 0; r < 2; ++r) {
        for (size_t c = 0; c < 3; ++c) {
            m(r, c) = static_cast<float>(10 * r + c + 1);
        }
    }
    m.SetSize(3, 2);
    ASSERT_EQ(m.RowNo(), 3u);
    ASSERT_EQ(m.ColNo(), 2u);
    const float expected[3][2] = {{1, 2}, {11, 12}, {0, 0}};
    for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(m(r, c), expected[r][c]) << r << "," << c;
        }
    }
    // Growing again brings back zeros, not the column the shrink dropped.
    m.SetSize(3, 3);
    EXPECT_EQ(m(0, 2), 0.0f);
    EXPECT_EQ(m(1, 1), 12.0f);
}

TEST(MatrixT, CopiesShareUntilOneIsWritten) {
    matrixT<float> a(2, 2);
    a(0, 0) = 1;
    matrixT<float> b = a;
    // b is not const, so b(0, 0) would pick the operator() that allows writing. The const
    // reference makes this a plain read, which has to leave the store shared.
    const matrixT<float>& readOnly = b;
    EXPECT_EQ(readOnly(0, 0), 1.0f);
    EXPECT_TRUE(a.SharesStoreWith(b)) << "a read made a copy";
    b(0, 0) = 2;
    EXPECT_FALSE(a.SharesStoreWith(b));
    EXPECT_EQ(a(0, 0), 1.0f);
    EXPECT_EQ(b(0, 0), 2.0f);
    // The writer that was copied from keeps its own store too.
    matrixT<float> c = a;
    // Here the write goes through the source of the copy, so a has to split off before the 5 lands
    // or c would see it.
    a(1, 1) = 5;
    EXPECT_EQ(c(1, 1), 0.0f);
}

TEST(MatrixT, AnIndexOutsideThrowsMatrixError) {
    LocalFrame frame;
    const matrixT<float>& rotation = frame.Rotation();
    matrixT<float> vector(6, 6);
    // (0, 1) and (3, 0) were inside the matrix while it was 6×6. They throw only if the index is
    // checked against the current 3×1 size and not against the earlier extent.
    vector.SetSize(3, 1);
    struct Case {
        const matrixT<float>* m;
        size_t row;
        size_t column;
    };
    const Case cases[] = {{&rotation, 3, 0}, {&rotation, 0, 3}, {&vector, 0, 1}, {&vector, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        try {
            (void)(*c.m)(c.row, c.column);
            ADD_FAILURE() << "no exception";
        } catch (const matrix_error& error) {
            EXPECT_STREQ(error.what(), "matrixT::operator(): Index out of range!");
        }
    }
    matrixT<float> writable(3, 3);
    // One past the last cell in both directions, this time through the writing operator().
    // EXPECT_THROW also accepts types derived from std::logic_error, so callers may catch that
    // base class.
    EXPECT_THROW(writable(3, 3) = 1, std::logic_error);
}

TEST(LocalFrame, OriginAtZeroIsOnTheEquatorAndGreenwich) {
    LocalFrame frame;
    frame.SetOrigin({0, 0, 0});
    EXPECT_EQ(frame.OriginEcef().x, 6378137.0);
    EXPECT_EQ(frame.OriginEcef().y, 0.0);
    EXPECT_EQ(frame.OriginEcef().z, 0.0);
    EXPECT_EQ(frame.PrimeVerticalRadius(), 6378137.0);
    // The rows are the east, north and up axes in ECEF: at latitude and longitude 0, east is y,
    // north is z and up is x. Only magnitudes are compared; the signs show in the offset cases of
    // the next test.
    const float rows[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(std::abs(frame.Rotation()(r, c)), rows[r][c]) << r << "," << c;
        }
    }
}

TEST(LocalFrame, OffsetsComeOutInEastNorthUp) {
    struct Case {
        const char* what;
        GeodeticPosition origin;
        GeodeticPosition fix;
        double east, north, up;
    };
    const Case cases[] = {
        {"north on the equator",
         {0, 0, 0},
         {0.001, 0, 0},
         0,
         0.001 * kEquatorMeridianMetresPerDegree,
         0},
        {"west on the equator", {0, 0, 0}, {0, -0.001, 0}, -0.001 * kEquatorMetresPerDegree, 0, 0},
        {"straight up far south-west", {-33.9, -70.6, 40}, {-33.9, -70.6, 47.5}, 0, 0, 7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalFrame frame;
        frame.SetOrigin(c.origin);
        const EnuOffset enu = frame.ToEnu(GeodeticToEcef(c.fix));
        // The 2 mm margin leaves room for the Earth's curve: over 111.3 m the surface falls d²/2R
        // = 111.3² / (2 · 6378137), about 1 mm, below the tangent plane, although the table says 0
        // for up.
        EXPECT_NEAR(enu.east, c.east, 0.002);
        EXPECT_NEAR(enu.north, c.north, 0.002);
        EXPECT_NEAR(enu.up, c.up, 0.002);
    }
}

TEST(ScatterFix, OnlyFixQualitiesOneToThreeAndSignedHemispheres) {
    struct Case {
        char quality;
        char northSouth;
        char eastWest;
        bool fix;
        double latitude;
        double longitude;
    };
    const Case cases[] = {
        {'1', 'N', 'E', true, 25.052057, 121.5},
        {'2', 'S', 'E', true, -25.052057, 121.5},
        {'3', 'N', 'W', true, 25.052057, -121.5},
        {'0', 'N', 'E', false, 0, 0},
        {'6', 'N', 'E', false, 0, 0},
        {0, 'N', 'E', false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.quality ? c.quality : '-') + c.northSouth + c.eastWest);
        GgaRecord gga;
        // The record holds the quality as a character code, so '0' is 48. The plain 0 in the last
        // case is a different value and must be refused as well.
        gga.fixQuality = static_cast<uint16_t>(c.quality);
        // Degrees and minutes run together: 2503.1234 is 25 + 3.1234/60 = 25.0520567° and 12130.0
        // is 121 + 30/60 = 121.5°. The hemisphere letter supplies the sign.
        gga.latitude = 2503.1234;
        gga.northSouth = c.northSouth;
        gga.longitude = 12130.0;
        gga.eastWest = c.eastWest;
        gga.altitude = 100.5f;
        gga.geoidSeparation = -20.25f;
        GeodeticPosition fix;
        ASSERT_EQ(ScatterFixFromGga(gga, fix), c.fix);
        if (c.fix) {
            EXPECT_NEAR(fix.latitude, c.latitude, 5e-7);
            EXPECT_NEAR(fix.longitude, c.longitude, 1e-9);
            // Height is the altitude plus the geoid separation, 100.5 − 20.25 = 80.25. Float holds
            // all three values exactly, so no wider margin is needed.
            EXPECT_DOUBLE_EQ(fix.height, 80.25);
        }
    }
}

TEST(ScatterFigures, HandWorkedSets) {
    struct Case {
        const char* what;
        std::vector<float> eastM;
        std::vector<float> northM;
        double rms;
        double cep;
    };
    const Case cases[] = {
        // Distances 5, 0, 10, 5: RMS √(150/4), median of 0 5 5 10 is 5.
        {"even count", {3, 0, 6, 0}, {4, 0, 8, -5}, std::sqrt(37.5), 5},
        // Distances 1, 2, 3, 4: the two middle ones differ, their mean is 2.5.
        {"even, middle apart", {0, -2, 0, 4}, {1, 0, -3, 0}, std::sqrt(7.5), 2.5},
        // Distances 5, 10, 1: RMS √(126/3), median 5.
        {"odd count", {3, 6, 0}, {4, -8, 1}, std::sqrt(42.0), 5},
        {"one point", {-3}, {4}, 5, 5},
    };
    // One scratch vector serves sets of 4, 4, 3, 1 and finally 0 points, so a value left from a
    // larger set would show in the median of a smaller one.
    std::vector<double> scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> east, north;
        for (size_t i = 0; i < c.eastM.size(); ++i) {
            // The table is in metres, but the function takes kilometres and answers in metres. The
            // float rounding of this step is why the results are compared within 1e-5.
            east.push_back(c.eastM[i] * 0.001f);
            north.push_back(c.northM[i] * 0.001f);
        }
        const ScatterFigures figures =
            ComputeScatterFigures(east.data(), north.data(), east.size(), scratch);
        EXPECT_EQ(figures.count, east.size());
        EXPECT_NEAR(figures.rms2d, c.rms, 1e-5);
        EXPECT_NEAR(figures.cep50, c.cep, 1e-5);
    }
    // A count of 0 comes with null pointers, so neither array may be read.
    const ScatterFigures none = ComputeScatterFigures(nullptr, nullptr, 0, scratch);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(MetresText(2.8284), "2.828 m");
}

TEST(ScatterFile, TakesGoodFixesFromAnyLineEnd) {
    std::vector<GeodeticPosition> fixes;
    std::string error;
    ASSERT_TRUE(ReadScatterFixes(ORBILUX_TEST_DATA "/scatter/fixes.nmea", fixes, error)) << error;
    // The bad checksum, the quality 0 and the RMC give none.
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_DOUBLE_EQ(fixes[1].latitude, 0.001);
    EXPECT_DOUBLE_EQ(fixes[2].longitude, -0.001);
    EXPECT_DOUBLE_EQ(fixes[2].height, 2.0);

    ScatterPoints points;
    // A file starts afresh: its first fix is the origin, whatever came before.
    points.AddFix({45, 10, 0});
    points.SetOrigin({45, 10, 0});
    points.Replace(fixes);
    const ScatterSummary summary = points.Summarise();
    ASSERT_TRUE(summary.hasOrigin);
    EXPECT_EQ(summary.origin.latitude, 0.0);
    // Distances 0, 110.574 (north) and 111.319 (west): the median is the north one.
    const double north = 0.001 * kEquatorMeridianMetresPerDegree;
    const double west = 0.001 * kEquatorMetresPerDegree;
    EXPECT_NEAR(summary.figures.cep50, north, 0.005);
    // The origin fix counts with distance 0, so the divisor is 3, not 2: √((110.574² + 111.319²) /
    // 3) is about 90.59 m.
    EXPECT_NEAR(summary.figures.rms2d, std::sqrt((north * north + west * west) / 3), 0.005);
    EXPECT_NEAR(summary.latestEnu.east, -west, 0.005);
    EXPECT_NEAR(summary.latestEnu.up, 2.0, 0.005);

    EXPECT_FALSE(ReadScatterFixes("/nonexistent-orbilux/x.nmea", fixes, error));
    EXPECT_EQ(error, "Cannot read /nonexistent-orbilux/x.nmea: No such file or directory");
}

TEST(ScatterPoints, FirstFixIsTheOriginUntilSetOriginTakesTheLatest) {
    ScatterPoints points;
    // With no fix stored there is no latest one to take, and the call says so by returning false.
    EXPECT_FALSE(points.SetOriginAtLatest());
    points.AddFix({0, 0, 0});
    points.AddFix({0.001, 0, 0});
    points.AddFix({0.002, 0, 0});
    // Rounds the north offsets from kilometres to whole metres: 0.001° is 110.574 m and becomes
    // 111, 0.002° is 221.149 m and becomes 221.
    auto northMetres = [&points] {
        std::vector<long> metres;
        points.VisitEnu([&](const std::vector<float>&, const std::vector<float>& north) {
            for (float km : north) {
                metres.push_back(std::lround(km * 1000));
            }
        });
        return metres;
    };
    EXPECT_THAT(northMetres(), ElementsAre(0, 111, 221));

    const uint64_t before = points.Revision();
    ASSERT_TRUE(points.SetOriginAtLatest());
    // Moving the origin changes the offsets without adding a fix, so the revision has to rise for
    // this too; a reader comparing revisions would otherwise keep the old offsets.
    EXPECT_GT(points.Revision(), before);
    EXPECT_THAT(northMetres(), ElementsAre(-221, -111, 0));
    EXPECT_EQ(points.Summarise().origin.latitude, 0.002);

    // Clear keeps the origin: a new fix is placed from it.
    points.Clear();
    EXPECT_EQ(points.Summarise().figures.count, 0u);
    points.AddFix({0.001, 0, 0});
    // Measured from the origin still at 0.002°; had Clear dropped it, the new fix would be its own
    // origin and give 0.
    EXPECT_THAT(northMetres(), ElementsAre(-111));

    // A new connection forgets the origin: the next fix is it.
    points.Reset();
    GeodeticPosition current;
    EXPECT_FALSE(points.CurrentPosition(current));
    points.AddFix({0.001, 0, 0});
    EXPECT_THAT(northMetres(), ElementsAre(0));
    size_t llaCount = 0;
    points.VisitLla([&](const std::vector<GeodeticPosition>& lla) { llaCount = lla.size(); });
    EXPECT_EQ(llaCount, 1u);
}

TEST(ScatterFeed, EachGoodGgaWithAFixAddsAPointAndTheStatusStillParses) {
    LiveStatus status;
    ScatterPoints points;
    ScatterFeed feed(status, points);
    const char* lines[] = {
        "$GPGGA,120000.000,0000.0000,N,00000.0000,E,1,08,1.0,0.0,M,0.0,M,,0000*66\r\n",
        "$GPGGA,120002.000,4530.0000,N,01000.0000,E,1,08,1.0,0.0,M,0.0,M,,0000*32\r\n",
        "$GPGGA,120002.500,4530.0000,N,01000.0000,E,0,00,,,M,,M,,*44\r\n",
        "$GPRMC,120000.000,A,0000.0000,N,00000.0000,E,000.0,000.0,151226,,,A*6E\r\n",
        "$GPGGA,120001.000,0000.0600,N,00000.0000,E,2,08,1.0,0.0,M,0.0,M,,0000*62\r\n",
    };
    for (const char* line : lines) {
        const std::string text = line;
        // The length leaves out the final '\n', so each call hands over one sentence that ends in
        // '\r'.
        feed.Parse(reinterpret_cast<const uint8_t*>(text.data()),
                   static_cast<int>(text.size()) - 1);
    }
    // Every sentence handed in counts as a line, including the one with the wrong checksum and the
    // RMC, while only the two usable GGAs count as fixes.
    EXPECT_EQ(feed.Lines(), 5u);
    EXPECT_EQ(feed.FixesAdded(), 2u);
    // The second line's checksum is wrong and the third has no fix.
    EXPECT_EQ(points.Summarise().figures.count, 2u);
    EXPECT_EQ(status.Working().gga.fixQuality, '2');
    // The last sentence has 0000.0600, which is 0.06 minutes or 0.06/60 = 0.001° north of the
    // first fix, the origin.
    EXPECT_NEAR(points.Summarise().latestEnu.north, 0.001 * kEquatorMeridianMetresPerDegree, 0.005);

    // A limit ends the feed's fixes at exactly that count; the status still parses.
    feed.StopAfter(3);
    for (int i = 0; i < 2; ++i) {
        const std::string text = lines[0];
        feed.Parse(reinterpret_cast<const uint8_t*>(text.data()),
                   static_cast<int>(text.size()) - 1);
    }
    EXPECT_EQ(points.Count(), 3u);
    EXPECT_EQ(status.Working().gga.fixQuality, '1');
}

TEST(ScatterPosition, ReadsLatLonHeightWithinRange) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The limits themselves are accepted, as 90 and −180 show. There must be exactly three
    // numbers, and even a space after a comma makes the text invalid.
    const Case cases[] = {{"-33.9,151.2,40", true}, {"90,-180,0", true}, {"90.1,0,0", false},
                          {"0,180.5,0", false},     {"1,2", false},      {"1,2,3,4", false},
                          {"a,2,3", false},         {"1, 2,3", false},   {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseGeodeticPosition(c.text).has_value(), c.ok);
    }
    const auto position = ParseGeodeticPosition("-33.9,151.2,40");
    ASSERT_TRUE(position);
    EXPECT_EQ(position->latitude, -33.9);
    EXPECT_EQ(position->longitude, 151.2);
    EXPECT_EQ(position->height, 40.0);
}

TEST(ScatterPlot, EnuPointsLandOnTheGridOnlyInsideTheFrame) {
    struct Case {
        float eastKm;
        float northKm;
        int scale;
        bool drawn;
        double x;
        double y;
    };
    // One grid square is 50 pixels and stands for the scale in metres; the centre is (200, 140)
    // and y grows downwards. So 15 m east and 5 m north at scale 10 give 200 + 75 and 140 − 25.
    // Two squares, 100 pixels, is already outside: 2 m north at scale 1 is not drawn. Results are
    // whole pixels, 233.3 becoming 233.
    const Case cases[] = {
        {0.015f, 0.005f, 10, true, 275, 115}, {0.025f, 0.0f, 10, false, 0, 0},
        {0.0f, 0.0f, 1, true, 200, 140},      {-0.0019f, -0.0019f, 1, true, 105, 235},
        {0.0f, 0.002f, 1, false, 0, 0},       {0.2f, -0.2f, 300, true, 233, 173},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.eastKm) + "," + std::to_string(c.northKm));
        const auto pixel = EnuPixel(c.eastKm, c.northKm, c.scale);
        ASSERT_EQ(pixel.has_value(), c.drawn);
        if (c.drawn) {
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(*pixel, (PlotPixel{c.x, c.y}));
        }
    }
}

TEST(ScatterPlot, EnuLabelsFollowTheScale) {
    const std::vector<PlotLabel> labels = EnuTickLabels(300);
    // The first five labels run left to right under the plot, the last five top to bottom beside
    // it, so the north values fall from +2 to −2 times the scale.
    const std::vector<PlotLabel> expected = {
        {95, 243, "-600"}, {145, 243, "-300"}, {195, 243, "0"}, {245, 243, "300"},
        {295, 243, "600"}, {70, 30, "600"},    {70, 80, "300"}, {80, 130, "0"},
        {65, 180, "-300"}, {65, 230, "-600"},
    };
    EXPECT_EQ(labels, expected);
    // The indent by width: 20 for 0-9, 25 for 10-99 and -1 to -99, 35 for -100 and below.
    const std::vector<PlotLabel> small = EnuTickLabels(5);
    // These labels start at x = 100 minus the indent: 100 − 25 = 75 for "10" and 100 − 20 = 80 for
    // "5". The "600" above, at x = 70, has an indent of 30.
    EXPECT_EQ(small[5], (PlotLabel{75, 30, "10"}));
    EXPECT_EQ(small[6], (PlotLabel{80, 80, "5"}));
    EXPECT_EQ(small[9], (PlotLabel{75, 230, "-10"}));
    EXPECT_EQ(EnuTickLabels(100)[9], (PlotLabel{65, 230, "-200"}));
}

TEST(ScatterPlot, LlaPointsArePlacedFromTheCentreAndLabelledFromIt) {
    // 24°47'6.4"N 121°0'33.2"E rounds to whole seconds, then to whole minutes.
    const GeodeticPosition taken{24 + 47 / 60.0 + 6.4 / 3600, 121 + 33.2 / 3600, 0};
    const GeodeticPosition seconds = LlaLabelCentre(taken, 1);
    EXPECT_NEAR(seconds.latitude * 3600, (24 * 60 + 47) * 60 + 6, 1e-6);
    const std::vector<PlotLabel> labels = LlaTickLabels(seconds, 1);
    ASSERT_EQ(labels.size(), 10u);
    // The centre is 121°0'33" and 24°47'6". At one second per square the outer labels lie two
    // seconds away: 31 and 35 across, 8 at the top and 4 at the bottom.
    EXPECT_EQ(labels[0], (PlotLabel{85, 248, "121 0'31''"}));
    EXPECT_EQ(labels[4], (PlotLabel{285, 248, "121 0'35''"}));
    EXPECT_EQ(labels[5], (PlotLabel{61, 35, "24 47'8''"}));
    EXPECT_EQ(labels[9], (PlotLabel{61, 235, "24 47'4''"}));

    // A scale of 120 seconds is two minutes per square. The longitude's 33.2 seconds round up to
    // 121°1', and two squares left of it is four minutes less, which borrows from the degrees:
    // 120°57'. Seconds are left out of these labels.
    const GeodeticPosition minutes = LlaLabelCentre(taken, 120);
    const std::vector<PlotLabel> wide = LlaTickLabels(minutes, 120);
    EXPECT_EQ(wide[0], (PlotLabel{85, 248, "120 57'"}));
    EXPECT_EQ(wide[2].text, "121 1'");
    EXPECT_EQ(wide[5], (PlotLabel{70, 35, "24 51'"}));

    // South and west keep their sign.
    const GeodeticPosition south = LlaLabelCentre({-33.9, -151.2, 0}, 10);
    // Indexes 2 and 7 are the middle labels, the centre itself. The sign stands on the degrees
    // alone: −33.9 is "-33 54'0''", since 0.9 · 60 = 54.
    EXPECT_EQ(LlaTickLabels(south, 10)[2].text, "-151 12'0''");
    EXPECT_EQ(LlaTickLabels(south, 10)[7].text, "-33 54'0''");

    // One second east at scale 1 is one grid square right; two squares is the frame's edge.
    const GeodeticPosition east{seconds.latitude, seconds.longitude + 1 / 3600.0, 0};
    const auto pixel = LlaPixel(east, seconds, 1);
    ASSERT_TRUE(pixel);
    EXPECT_EQ(*pixel, (PlotPixel{250, 140}));
    const GeodeticPosition edge{seconds.latitude, seconds.longitude + 2 / 3600.0, 0};
    EXPECT_FALSE(LlaPixel(edge, seconds, 1));
    EXPECT_TRUE(LlaPixel(edge, seconds, 3));
    // Far points are not wrapped into view.
    const GeodeticPosition far{seconds.latitude, seconds.longitude + 1311 / 3600.0, 0};
    EXPECT_FALSE(LlaPixel(far, seconds, 1));
}

}  // namespace
}  // namespace test
}  // namespace orbilux
