#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "nmea/live_status.h"
#include "ui/sky_view_widget.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

enum class Hue { Blue, Green, Red, White };

Hue HueOf(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r > 230 && g > 230 && b > 230) {
        return Hue::White;
    }
    if (b > r + 40 && b > g + 40) {
        return Hue::Blue;
    }
    if (g > r + 40 && g > b + 40) {
        return Hue::Green;
    }
    // Any other hue fails the comparisons below unless red was expected.
    return r > g + 40 && r > b + 40 ? Hue::Red : Hue::White;
}

const char* Name(Hue hue) {
    switch (hue) {
        case Hue::Blue:
            return "blue";
        case Hue::Green:
            return "green";
        case Hue::Red:
            return "red";
        case Hue::White:
            return "white";
    }
    return "?";
}

struct Sky {
    GsaRecord gsa;
    GsvRecord gsv;
    GgaRecord gga;
    SatelliteTable table;
};

QImage Paint(Sky sky) {
    SkyViewWidget widget;
    widget.resize(450, 330);
    widget.ShowSatellites(LayoutSkyView(sky.gsa, sky.gsv, sky.gga, sky.table));
    return widget.grab().toImage();
}

// Below the number printed on the ball, inside the ball.
QRgb BallPixel(const QImage& image, int x, int y) {
    return image.pixel(x + 10, y + 17);
}

TEST(SkyViewWidget, BallsLandWhereElevationAndAzimuthPutThem) {
    Sky sky;
    sky.table.entries[0] = {5, 90, 0, 40};   // overhead
    sky.table.entries[1] = {9, 0, 90, 40};   // on the eastern horizon
    sky.table.entries[2] = {12, 0, 270, 0};  // western horizon, no signal
    sky.gsv.satellitesInView = 3;
    sky.gsa.satellites = {5, 9};
    sky.gga.fixQuality = '1';
    const QImage image = Paint(sky);
    EXPECT_EQ(HueOf(BallPixel(image, 81, 80)), Hue::Blue);
    EXPECT_EQ(HueOf(BallPixel(image, 151, 80)), Hue::Blue);
    EXPECT_EQ(HueOf(BallPixel(image, 11, 80)), Hue::Red);
    // Nothing where the balls would be if azimuth ran the other way.
    const QImage background = Paint(Sky{});
    EXPECT_EQ(BallPixel(image, 81, 10), BallPixel(background, 81, 10));
}

TEST(SkyViewWidget, BallAndBarColoursFollowFixUseAndSignal) {
    const struct {
        const char* name;
        uint16_t quality;
        uint16_t snr;
        Hue ball;
        Hue barFill;
    } cases[] = {
        {"used, 20", '1', 20, Hue::Blue, Hue::Blue},
        {"used, 19", '1', 19, Hue::Green, Hue::Green},
        {"no fix", '0', 45, Hue::Red, Hue::White},
        {"no gga", 0, 45, Hue::Red, Hue::White},
    };
    for (const auto& c : cases) {
        Sky sky;
        sky.table.entries[0] = {3, 45, 0, c.snr};
        sky.gsv.satellitesInView = 1;
        sky.gsa.satellites = {3};
        sky.gga.fixQuality = c.quality;
        const QImage image = Paint(sky);
        // Sky ball at (81, 45): rho 35 straight north.
        EXPECT_EQ(HueOf(BallPixel(image, 81, 45)), c.ball) << c.name;
        // Bar ball in slot 0.
        EXPECT_EQ(HueOf(BallPixel(image, 12, 235)), c.ball) << c.name;
        // The only satellite has the highest ratio: its bar runs from the base to the top.
        EXPECT_EQ(HueOf(image.pixel(21, 193)), c.barFill)
            << c.name << ": " << Name(HueOf(image.pixel(21, 193)));
        if (c.ball == Hue::Red) {
            EXPECT_EQ(HueOf(image.pixel(13, 200)), Hue::Red) << c.name << ": red outline";
        }
    }
}

TEST(SkyViewWidget, BarHeightsScaleToTheHighestRatio) {
    Sky sky;
    sky.table.entries[0] = {1, 45, 0, 40};
    sky.table.entries[1] = {2, 45, 0, 20};
    sky.table.entries[2] = {3, 45, 0, 0};
    sky.gsv.satellitesInView = 3;
    sky.gsa.satellites = {1, 2, 3};
    sky.gga.fixQuality = '1';
    const QImage image = Paint(sky);
    const int full = 21, half = 41, empty = 61;  // mid-bar columns of slots 0, 1, 2
    EXPECT_EQ(HueOf(image.pixel(full, 192)), Hue::Blue);
    EXPECT_EQ(HueOf(image.pixel(half, 200)), Hue::White) << "above a half bar";
    EXPECT_EQ(HueOf(image.pixel(half, 225)), Hue::Blue);
    EXPECT_EQ(HueOf(image.pixel(empty, 225)), Hue::White) << "a ratio of 0 draws no bar";
}

TEST(SkyViewWidget, NumbersAbove38AreNotPlotted) {
    Sky sky;
    sky.table.entries[0] = {3, 90, 0, 40};
    sky.table.entries[1] = {120, 0, 90, 40};
    sky.gsv.satellitesInView = 2;
    sky.gsa.satellites = {3, 120};
    sky.gga.fixQuality = '1';
    const QImage image = Paint(sky);
    const QImage background = Paint(Sky{});
    EXPECT_EQ(HueOf(BallPixel(image, 81, 80)), Hue::Blue);
    EXPECT_EQ(BallPixel(image, 151, 80), BallPixel(background, 151, 80));
    EXPECT_EQ(BallPixel(image, 32, 235), BallPixel(background, 32, 235)) << "a ball in slot 1";
}

TEST(SkyViewWidget, TheBackgroundStaysBetweenRefreshes) {
    Sky sky;
    const QImage empty = Paint(sky);
    // The globe is dark; the panel light.
    EXPECT_LT(qGray(empty.pixel(20, 170)), 100);
    EXPECT_GT(qGray(empty.pixel(420, 200)), 200);
}

QImage PaintEverySystem(const SkyTable& sky) {
    SkyViewWidget widget;
    widget.resize(450, 330);
    GgaRecord gga;
    gga.fixQuality = '1';
    widget.ShowSatellites(LayoutSkyView(sky, gga));
    return widget.grab().toImage();
}

// A pixel within `reach` of (x, y) in about `colour`.
bool ColourNear(const QImage& image, int x, int y, Rgb colour, int reach = 2) {
    for (int dx = -reach; dx <= reach; ++dx) {
        for (int dy = -reach; dy <= reach; ++dy) {
            const QRgb p = image.pixel(x + dx, y + dy);
            if (std::abs(qRed(p) - colour.red) < 40 && std::abs(qGreen(p) - colour.green) < 40 &&
                std::abs(qBlue(p) - colour.blue) < 40) {
                return true;
            }
        }
    }
    return false;
}

// Every system's satellite gets a ring in the system's colour around its sky ball and a strip
// under its bar ball, its ball keeping the colour rule; one without elevation and azimuth only
// gets its bar.
TEST(SkyViewWidget, EachSystemsRingIsDrawnInItsColour) {
    SkyTable sky;
    sky.entries[sky.count++] = {SatelliteSystem::Gps, 5, 45, 0, 40, true, true};
    sky.entries[sky.count++] = {SatelliteSystem::Glonass, 70, 45, 90, 40, true, true};
    sky.entries[sky.count++] = {SatelliteSystem::BeiDou, 21, 0, 0, 40, false, false};
    const QImage image = PaintEverySystem(sky);
    const QImage background = PaintEverySystem(SkyTable{});
    const Rgb gps = SystemColour(SatelliteSystem::Gps);
    const Rgb glonass = SystemColour(SatelliteSystem::Glonass);
    // Sky balls at (81, 45) and (116, 80): the rings' left edges two pixels out, mid-height.
    EXPECT_TRUE(ColourNear(image, 80, 55, gps));
    EXPECT_FALSE(ColourNear(image, 80, 55, glonass));
    EXPECT_TRUE(ColourNear(image, 115, 90, glonass));
    EXPECT_FALSE(ColourNear(image, 115, 90, gps));
    EXPECT_EQ(HueOf(BallPixel(image, 81, 45)), Hue::Blue);
    EXPECT_EQ(HueOf(BallPixel(image, 116, 80)), Hue::Blue);
    // Strips under the bar balls of slots 0 and 1 (balls at x 12 and 32, y 235).
    EXPECT_TRUE(ColourNear(image, 22, 257, gps, 0));
    EXPECT_TRUE(ColourNear(image, 42, 257, glonass, 0));
    EXPECT_FALSE(ColourNear(background, 42, 257, glonass));
    // BeiDou 21 has no place on the sky (not at the northern horizon), but a bar in slot 2.
    EXPECT_EQ(BallPixel(image, 81, 10), BallPixel(background, 81, 10));
    EXPECT_EQ(HueOf(BallPixel(image, 52, 235)), Hue::Red);
}

}  // namespace
}  // namespace orbilux::ui::test
