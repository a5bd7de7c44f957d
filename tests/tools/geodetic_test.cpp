/*
 * Checks the conversion from Earth-centred X, Y, Z in metres to latitude, longitude and height.
 * One test compares printed digits with known figures; the other computes X, Y, Z from chosen
 * positions with the forward formula and expects EcefToGeodetic to return them.
 */
#include "tools/geodetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace orbilux::test {
namespace {

// `format` must hold exactly one conversion for a double, as nothing else is passed.
std::string Fixed(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Figures known from the receiver's own log examples (only the longitude for the last one).
TEST(EcefToGeodetic, PrintsTheKnownFigures) {
    struct Case {
        double x, y, z;
        const char* longitude;
        const char* latitude;
        const char* height;
    };
    const Case cases[] = {
        {-3022163, 4931721, 2679096, "121.5000", "25.0000", "49.9938"},
        {-3022160, 4931719, 2679101, "121.5000", "25.0001", "49.1407"},
        // X > 0 keeps the longitude in the eastern half near Greenwich, not mirrored across it.
        {4198945, 174747, 4781887, "2.3831", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longitude);
        const GeodeticPosition p = EcefToGeodetic(c.x, c.y, c.z);
        EXPECT_EQ(Fixed(p.longitude, "%.4f"), c.longitude);
        // A null latitude skips the height as well, so a case gives both or neither.
        if (c.latitude != nullptr) {
            EXPECT_EQ(Fixed(p.latitude, "%.4f"), c.latitude);
            EXPECT_EQ(Fixed(p.height, "%.4f"), c.height);
        }
    }
    // Six decimals show what four hide: 121.499989 prints as 121.5000 above.
    const GeodeticPosition second = EcefToGeodetic(-3022160, 4931719, 2679101);
    EXPECT_EQ(Fixed(second.longitude, "%f") + "," + Fixed(second.latitude, "%f"),
              "121.499989,25.000057");
}

// The closed form must agree with the textbook geodetic→ECEF in every quadrant.
TEST(EcefToGeodetic, InvertsTheForwardFormulaInEveryQuadrant) {
    const double a = kWgs84SemiMajorAxis;
    const double b = kWgs84SemiMinorAxis;
    // The squared first eccentricity, 1 - (b / a)^2; it would be 0 for a sphere.
    const double e2 = (a * a - b * b) / (a * a);
    struct Case {
        double latitude, longitude, height;
    };
    // Mixes both hemispheres, longitudes close to either side of 180 degrees, a latitude almost on
    // the equator and a height below the ellipsoid.
    const Case cases[] = {{-33.9, 151.2, 40},  {51.5, -0.1, 100}, {-70.25, -60.5, 0},
                          {10.0, 179.9, 3000}, {25.0, 121.5, 50}, {0.001, -179.999, -20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + " " + std::to_string(c.longitude));
        const double phi = c.latitude / kDegreesPerRadian;
        const double lambda = c.longitude / kDegreesPerRadian;
        // The radius of curvature in the prime vertical: equal to `a` at the equator and growing
        // towards the poles.
        const double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        const double x = (n + c.height) * std::cos(phi) * std::cos(lambda);
        const double y = (n + c.height) * std::cos(phi) * std::sin(lambda);
        // The factor 1 - e2 accounts for the flattening and applies to `n` alone, not to the
        // height.
        const double z = (n * (1 - e2) + c.height) * std::sin(phi);
        const GeodeticPosition p = EcefToGeodetic(x, y, z);
        EXPECT_NEAR(p.latitude, c.latitude, 1e-7);
        // 1e-7 degrees is about a centimetre on the ground, in line with the height tolerance. The
        // comparison does not wrap, so -179.999 must not come back as 180.001.
        EXPECT_NEAR(p.longitude, c.longitude, 1e-7);
        EXPECT_NEAR(p.height, c.height, 0.01);
    }
}

}  // namespace
}  // namespace orbilux::test
