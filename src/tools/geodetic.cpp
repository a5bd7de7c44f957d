/*
 * Converts earth-centred coordinates to degrees and height in one pass: an auxiliary angle gives
 * the latitude, which gives the curvature radius and from that the height.
 */
#include "tools/geodetic.h"

#include <cmath>

namespace orbilux {

GeodeticPosition EcefToGeodetic(double x, double y, double z) {
    constexpr double a = kWgs84SemiMajorAxis;
    constexpr double b = kWgs84SemiMinorAxis;
    constexpr double e2 = (a * a - b * b) / (a * a);
    constexpr double ep2 = (a * a - b * b) / (b * b);

    const double p = std::sqrt(x * x + y * y);
    const double theta = std::atan((z * a) / (p * b));
    const double sinTheta = std::sin(theta);
    const double cosTheta = std::cos(theta);
    const double phi = std::atan((z + ep2 * b * sinTheta * sinTheta * sinTheta) /
                                 (p - e2 * a * cosTheta * cosTheta * cosTheta));
    const double sinPhi = std::sin(phi);
    const double n = a / std::sqrt(1.0 - kWgs84FirstEccentricitySquared * sinPhi * sinPhi);

    GeodeticPosition position;
    // Needs `phi` still in radians. With x = a and y = z = 0, phi is 0, n equals a and the height
    // is 0.
    position.height = p / std::cos(phi) - n;
    position.latitude = phi * kDegreesPerRadian;
    // atan2 keeps the quadrant: x = -1, y = 1 gives 135 degrees, not -45.
    position.longitude = std::atan2(y, x) * kDegreesPerRadian;
    return position;
}

}  // namespace orbilux
