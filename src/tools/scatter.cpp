/*
 * Turns GGA fixes into points east and north of an origin and measures how widely they spread.
 * Each fix goes from degrees to an earth-centred position, through the local frame to metres, and
 * is stored as float kilometres. The earth-centred positions are kept beside the offsets, so a new
 * origin can place every point again. Methods that change the points take the locks one after
 * another and raise the revision once the locks are released, so a reader may briefly find a new
 * fix in one list and not yet in the other.
 */
#include "tools/scatter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "nmea/nmea_parser.h"
#include "tools/nmea_fixes.h"

namespace orbilux {

namespace {

// A decimal number with nothing before or after it; finite.
std::optional<double> Decimal(const std::string& text) {
    // strtod would skip leading white space by itself, so that is refused beforehand.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end pointer catches trailing text such as "12x"; the finite test catches "nan", "inf"
    // and an overflow such as "1e999", which strtod accepts.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<GeodeticPosition> ParseGeodeticPosition(const std::string& text) {
    const size_t first = text.find(',');
    // A missing first comma is passed on as npos, so the next test covers zero, one and more than
    // two commas alike. "47.5,8.25,400" has commas at 4 and 9, which makes the longitude the 9 - 4
    // - 1 = 4 characters from index 5.
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos || text.find(',', second + 1) != std::string::npos) {
        return std::nullopt;
    }
    const auto latitude = Decimal(text.substr(0, first));
    const auto longitude = Decimal(text.substr(first + 1, second - first - 1));
    const auto height = Decimal(text.substr(second + 1));
    if (!latitude || !longitude || !height || std::fabs(*latitude) > 90 ||
        std::fabs(*longitude) > 180) {
        return std::nullopt;
    }
    return GeodeticPosition{*latitude, *longitude, *height};
}

bool ScatterFixFromGga(const GgaRecord& gga, GeodeticPosition& fix) {
    // The quality is compared as a character, not a number; `fix` is left untouched when it does
    // not match.
    if (gga.fixQuality != '1' && gga.fixQuality != '2' && gga.fixQuality != '3') {
        return false;
    }
    fix.latitude = SignedNmeaDegrees(gga.latitude, gga.northSouth);
    fix.longitude = SignedNmeaDegrees(gga.longitude, gga.eastWest);
    fix.height = static_cast<double>(gga.altitude) + static_cast<double>(gga.geoidSeparation);
    return true;
}

LocalFrame::LocalFrame() {
    m_rotation.SetSize(3, 3);
}

void LocalFrame::SetOrigin(const GeodeticPosition& origin) {
    m_origin = origin;
    const double lambda = origin.longitude / kDegreesPerRadian;
    const double phi = origin.latitude / kDegreesPerRadian;
    // The rows are the east, north and up unit vectors in earth-centred axes. At latitude 0 and
    // longitude 0 they are (0,1,0), (0,0,1) and (1,0,0): east is +y, north is +z and up is +x.
    const double rows[3][3] = {
        {-std::sin(lambda), std::cos(lambda), 0},
        {-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda), std::cos(phi)},
        {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)},
    };
    for (size_t r = 0; r < 3; ++r) {
        for (size_t c = 0; c < 3; ++c) {
            // Float is enough here because the rotation is applied to offsets from the origin: a
            // rounding of about 6e-8 is roughly 0.06 mm at 1 km.
            m_rotation(r, c) = static_cast<float>(rows[r][c]);
        }
    }
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    m_primeVerticalRadius = orbilux::PrimeVerticalRadius(origin.latitude);
    m_originEcef = GeodeticToEcef(origin);
}

EnuOffset LocalFrame::ToEnu(const Ecef& position) const {
    const double d[3] = {position.x - m_originEcef.x, position.y - m_originEcef.y,
                         position.z - m_originEcef.z};
    double out[3];
    for (size_t r = 0; r < 3; ++r) {
        out[r] = 0;
        for (size_t c = 0; c < 3; ++c) {
            out[r] += static_cast<double>(m_rotation(r, c)) * d[c];
        }
    }
    return {out[0], out[1], out[2]};
}

ScatterFigures ComputeScatterFigures(const float* eastKm, const float* northKm, size_t count,
                                     std::vector<double>& scratch) {
    ScatterFigures figures;
    figures.count = count;
    if (count == 0) {
        return figures;
    }
    scratch.resize(count);
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const double e = static_cast<double>(eastKm[i]) * 1000.0;
        const double n = static_cast<double>(northKm[i]) * 1000.0;
        const double squared = e * e + n * n;
        scratch[i] = squared;
        sum += squared;
    }
    figures.rms2d = std::sqrt(sum / static_cast<double>(count));
    // The median of the squares is the square of the median distance; only the middle is sorted.
    const auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(count / 2);
    // Afterwards nothing before `middle` is greater than it, so for an even count the largest of
    // that half is the lower middle value. Distances of 1, 2, 3 and 4 m give squares 1, 4, 9 and
    // 16: the upper is √9 = 3, the lower √4 = 2 and the CEP 2.5 m. The roots are averaged, not the
    // squares, which would give √6.5.
    std::nth_element(scratch.begin(), middle, scratch.end());
    const double upper = std::sqrt(*middle);
    if (count % 2 == 1) {
        figures.cep50 = upper;
    } else {
        const double lower = std::sqrt(*std::max_element(scratch.begin(), middle));
        figures.cep50 = (lower + upper) / 2;
    }
    return figures;
}

std::string MetresText(double metres) {
    char text[64];
    // A text beyond 63 characters is cut by snprintf, still terminated.
    std::snprintf(text, sizeof text, "%.3f m", metres);
    return text;
}

void ScatterPoints::AddFix(const GeodeticPosition& fix) {
    {
        std::lock_guard lock(m_lockC);
        m_latest = fix;
        m_hasLatest = true;
    }
    {
        std::lock_guard lock(m_lockA);
        m_lla.push_back(fix);
    }
    {
        std::lock_guard lock(m_lockB);
        // The first fix is its own origin and so lands at 0, 0. After Clear the origin is still
        // set, and new fixes are placed from the old one.
        if (!m_hasOrigin) {
            m_frame.SetOrigin(fix);
            m_hasOrigin = true;
        }
        const Ecef position = GeodeticToEcef(fix);
        const EnuOffset enu = m_frame.ToEnu(position);
        m_ecef.push_back(position);
        m_eastKm.push_back(static_cast<float>(enu.east * 0.001));
        m_northKm.push_back(static_cast<float>(enu.north * 0.001));
    }
    ++m_revision;
}

void ScatterPoints::Replace(const std::vector<GeodeticPosition>& fixes) {
    {
        std::lock_guard lock(m_lockC);
        // An empty list also takes away the current position and, below, the origin; the next fix
        // added then becomes the origin.
        m_hasLatest = !fixes.empty();
        if (m_hasLatest) {
            m_latest = fixes.back();
        }
    }
    {
        std::lock_guard lock(m_lockA);
        m_lla = fixes;
    }
    {
        std::lock_guard lock(m_lockB);
        m_hasOrigin = !fixes.empty();
        if (m_hasOrigin) {
            m_frame.SetOrigin(fixes.front());
        }
        m_ecef.clear();
        m_ecef.reserve(fixes.size());
        for (const GeodeticPosition& fix : fixes) {
            m_ecef.push_back(GeodeticToEcef(fix));
        }
        PlaceAllLocked();
    }
    ++m_revision;
}

void ScatterPoints::Clear() {
    {
        std::lock_guard lock(m_lockA);
        m_lla.clear();
    }
    {
        std::lock_guard lock(m_lockB);
        // The three lists of lock B share their indices, so they are emptied under one hold of it.
        m_ecef.clear();
        m_eastKm.clear();
        m_northKm.clear();
    }
    ++m_revision;
}

void ScatterPoints::Reset() {
    // Clear takes locks A and B itself and the mutexes are not recursive, so it must run before
    // either is held here.
    Clear();
    {
        std::lock_guard lock(m_lockB);
        m_hasOrigin = false;
    }
    {
        std::lock_guard lock(m_lockC);
        m_hasLatest = false;
    }
    ++m_revision;
}

bool ScatterPoints::SetOriginAtLatest() {
    GeodeticPosition latest;
    // The position is copied out and lock C released before SetOrigin takes lock B, which keeps
    // the locks unnested. A fix arriving in between does not alter the origin chosen.
    if (!CurrentPosition(latest)) {
        return false;
    }
    SetOrigin(latest);
    return true;
}

void ScatterPoints::SetOrigin(const GeodeticPosition& origin) {
    {
        std::lock_guard lock(m_lockB);
        m_frame.SetOrigin(origin);
        m_hasOrigin = true;
        PlaceAllLocked();
    }
    ++m_revision;
}

// Offsets are computed from the stored earth-centred positions rather than shifted from their old
// values, so rounding does not build up however often the origin moves.
void ScatterPoints::PlaceAllLocked() {
    m_eastKm.resize(m_ecef.size());
    m_northKm.resize(m_ecef.size());
    for (size_t i = 0; i < m_ecef.size(); ++i) {
        const EnuOffset enu = m_frame.ToEnu(m_ecef[i]);
        m_eastKm[i] = static_cast<float>(enu.east * 0.001);
        m_northKm[i] = static_cast<float>(enu.north * 0.001);
    }
}

bool ScatterPoints::CurrentPosition(GeodeticPosition& position) const {
    std::lock_guard lock(m_lockC);
    if (m_hasLatest) {
        position = m_latest;
    }
    return m_hasLatest;
}

size_t ScatterPoints::Count() const {
    std::lock_guard lock(m_lockB);
    return m_eastKm.size();
}

ScatterSummary ScatterPoints::Summarise() {
    ScatterSummary summary;
    // Lock C is released again before lock B is taken, so the latest fix and the figures may
    // differ by a fix just being added.
    summary.hasLatest = CurrentPosition(summary.latest);
    std::lock_guard lock(m_lockB);
    summary.hasOrigin = m_hasOrigin;
    if (m_hasOrigin) {
        summary.origin = m_frame.Origin();
        // Without both an origin and a latest fix the offset stays at zero; the two flags tell
        // that apart from a real zero.
        if (summary.hasLatest) {
            summary.latestEnu = m_frame.ToEnu(GeodeticToEcef(summary.latest));
        }
    }
    // The scratch buffer is shared by all calls and guarded by lock B, which is held until the
    // figures are done.
    summary.figures =
        ComputeScatterFigures(m_eastKm.data(), m_northKm.data(), m_eastKm.size(), m_scratch);
    return summary;
}

void ScatterPoints::VisitEnu(
    const std::function<void(const std::vector<float>&, const std::vector<float>&)>& visit) const {
    // The lock is held for the whole visit: AddFix waits meanwhile, and `visit` must not call a
    // method that takes lock B, such as Count or SetOrigin, or it would deadlock.
    std::lock_guard lock(m_lockB);
    visit(m_eastKm, m_northKm);
}

void ScatterPoints::VisitLla(
    const std::function<void(const std::vector<GeodeticPosition>&)>& visit) const {
    // The same holds for lock A: `visit` must not call AddFix, Replace, Clear or VisitLla.
    std::lock_guard lock(m_lockA);
    visit(m_lla);
}

bool ReadScatterFixes(const std::string& path, std::vector<GeodeticPosition>& fixes,
                      std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // Cleared only once the file is open, so a failed open leaves the caller's list as it was; a
    // read error later leaves the fixes gathered up to then.
    fixes.clear();
    NmeaParser parser;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        // The parser takes a line through its CR with the LF readable behind it.
        line += "\r\n";
        const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
        // The count takes in the CR but not the LF: "ABC" becomes 5 bytes and is passed as 4.
        const int count = static_cast<int>(line.size()) - 1;
        if (NmeaParser::Identify(bytes, count) != SentenceType::Gga) {
            continue;
        }
        parser.Parse(bytes, count);
        GeodeticPosition fix;
        if (ScatterFixFromGga(parser.Records().gga, fix)) {
            fixes.push_back(fix);
        }
    }
    // Reaching the end of the file also stops getline, but sets only the eof and fail bits; bad
    // means the read itself failed.
    if (in.bad()) {
        error = "Cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace orbilux
