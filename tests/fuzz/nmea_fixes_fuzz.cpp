// The NMEA-to-KML reader over any text: the fixes do not depend on how the file was read in
// pieces, and the file reader finds the same fixes as the reader fed from memory.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tools/nmea_fixes.h"

namespace {

using orbilux::TrackPoint;

// Same points, where NaN equals NaN (a position of "nan" text is the input's business).
bool SamePoints(const std::vector<TrackPoint>& a, const std::vector<TrackPoint>& b) {
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const TrackPoint& p, const TrackPoint& q) {
                          return same(p.longitude, q.longitude) && same(p.latitude, q.latitude);
                      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    static fuzz::InputFile input;

    std::vector<TrackPoint> whole;
    NmeaFixReader wholeReader([&](const TrackPoint& point) { whole.push_back(point); });
    wholeReader.Feed(data, size);

    // Pieces of 1 to 256 bytes, their sizes taken from the text itself.
    std::vector<TrackPoint> pieces;
    NmeaFixReader piecesReader([&](const TrackPoint& point) { pieces.push_back(point); });
    for (size_t at = 0; at < size;) {
        const size_t n = std::min<size_t>(1 + data[at], size - at);
        piecesReader.Feed(data + at, n);
        at += n;
    }
    FUZZ_CHECK(SamePoints(pieces, whole));

    std::vector<TrackPoint> fromFile;
    const KmlConversionResult result = ReadNmeaFileFixes(
        input.Write(data, size), [] { return true; },
        [&](const TrackPoint& point) { fromFile.push_back(point); });
    FUZZ_CHECK(result.Ok());
    FUZZ_CHECK(result.points == static_cast<int>(fromFile.size()));
    FUZZ_CHECK(SamePoints(fromFile, whole));
    return 0;
}
