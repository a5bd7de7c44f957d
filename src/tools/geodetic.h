#pragma once

namespace orbilux {

// WGS-84, as the log export and the scatter page use it.
inline constexpr double kWgs84SemiMajorAxis = 6378137.0;
inline constexpr double kWgs84SemiMinorAxis = 6356752.314;
// Used for the prime vertical radius; it differs slightly from (a² − b²) / a² of the axes above,
// and the outputs keep that difference.
inline constexpr double kWgs84FirstEccentricitySquared = 0.0066943800649859955;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

// Degrees (north and east positive) and metres above the ellipsoid.
struct GeodeticPosition {
    double latitude = 0;
    double longitude = 0;
    double height = 0;
};

// Earth-centred, earth-fixed metres to latitude, longitude and height by Bowring's closed form
// (one step, no iteration). Longitude is in −180..180.
GeodeticPosition EcefToGeodetic(double x, double y, double z);

}  // namespace orbilux
