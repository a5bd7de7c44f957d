#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nmea/nmea_records.h"
#include "tools/geodetic.h"
#include "tools/matrix.h"

namespace orbilux {

// "LAT,LON,HEIGHT": degrees within ±90 and ±180 (south and west negative), metres above the
// ellipsoid; nothing for any other text.
std::optional<GeodeticPosition> ParseGeodeticPosition(const std::string& text);

// A GGA with fix quality "1", "2" or "3" as a position: degrees negative for "S" and "W", the
// height above the ellipsoid as altitude plus geoid separation. False for any other quality.
bool ScatterFixFromGga(const GgaRecord& gga, GeodeticPosition& fix);

// East, north and up of a position from an origin, in metres.
struct EnuOffset {
    double east = 0;
    double north = 0;
    double up = 0;
};

// The local frame at an origin: the rotation from earth-centred axes to east/north/up and the
// origin's earth-centred position.
class LocalFrame {
public:
    LocalFrame();

    void SetOrigin(const GeodeticPosition& origin);
    // The offset of an earth-centred position; the difference to the origin is taken in double
    // precision before the rotation, so centimetres survive at earth-radius magnitudes.
    EnuOffset ToEnu(const Ecef& position) const;

    const GeodeticPosition& Origin() const { return m_origin; }
    const Ecef& OriginEcef() const { return m_originEcef; }
    // The prime vertical radius at the origin's latitude, metres.
    double PrimeVerticalRadius() const { return m_primeVerticalRadius; }
    const matrixT<float>& Rotation() const { return m_rotation; }

private:
    GeodeticPosition m_origin;
    Ecef m_originEcef;
    double m_primeVerticalRadius = 0;
    matrixT<float> m_rotation{6, 6};
};

// "2D RMS" and "CEP 50%" of a set of points, metres.
struct ScatterFigures {
    size_t count = 0;
    // √(Σ(e² + n²)/k): the RMS horizontal distance from the origin.
    double rms2d = 0;
    // The median horizontal distance (the mean of the two middle ones for an even count).
    double cep50 = 0;
};

// The figures of points given as east and north in kilometres. `scratch` is reused between calls
// so a refresh of a million points allocates nothing.
ScatterFigures ComputeScatterFigures(const float* eastKm, const float* northKm, size_t count,
                                     std::vector<double>& scratch);

// "1.234 m".
std::string MetresText(double metres);

// What the page and the command line show of the points.
struct ScatterSummary {
    bool hasOrigin = false;
    GeodeticPosition origin;
    bool hasLatest = false;
    GeodeticPosition latest;
    // The latest fix from the origin.
    EnuOffset latestEnu;
    ScatterFigures figures;
};

// The fixes of the scatter plot, shared between whoever adds them (the link's reader thread, a
// file load) and the page that draws them. Three locks, never nested: A guards the geodetic
// list the LLA plot draws, B the east/north lists (kilometres) with the origin and its frame, C
// the current position. Until an origin is set, the first fix becomes it.
class ScatterPoints {
public:
    void AddFix(const GeodeticPosition& fix);
    // Puts `fixes` in place of every point (a file load); the first of them is the origin, as
    // after a new connection.
    void Replace(const std::vector<GeodeticPosition>& fixes);
    // "Clear": the points go; the origin and the current position stay.
    void Clear();
    // On connecting: the points, the origin and the current position go.
    void Reset();
    // "Set Origin": the current position becomes the origin and every point is placed anew from
    // it. False when no fix came yet.
    bool SetOriginAtLatest();
    void SetOrigin(const GeodeticPosition& origin);

    bool CurrentPosition(GeodeticPosition& position) const;
    // How many points the plot holds.
    size_t Count() const;
    ScatterSummary Summarise();
    // Under lock B: the points in kilometres, index-aligned.
    void VisitEnu(const std::function<void(const std::vector<float>& eastKm,
                                           const std::vector<float>& northKm)>& visit) const;
    // Under lock A: the fixes as latitude and longitude.
    void VisitLla(const std::function<void(const std::vector<GeodeticPosition>&)>& visit) const;

    // Goes up with every change, so a refresh can tell whether anything moved.
    uint64_t Revision() const { return m_revision; }

private:
    // Requires lock B.
    void PlaceAllLocked();

    mutable std::mutex m_lockA;
    std::vector<GeodeticPosition> m_lla;

    mutable std::mutex m_lockB;
    std::vector<Ecef> m_ecef;
    std::vector<float> m_eastKm;
    std::vector<float> m_northKm;
    bool m_hasOrigin = false;
    LocalFrame m_frame;
    std::vector<double> m_scratch;

    mutable std::mutex m_lockC;
    bool m_hasLatest = false;
    GeodeticPosition m_latest;

    std::atomic<uint64_t> m_revision{0};
};

// The fixes of an NMEA text file by the rule above, in file order (a GGA with a bad checksum is
// no fix). Lines end at LF (with any CR before it) or at the file's end. False with `error`
// naming the file and the reason when it cannot be read.
bool ReadScatterFixes(const std::string& path, std::vector<GeodeticPosition>& fixes,
                      std::string& error);

}  // namespace orbilux
