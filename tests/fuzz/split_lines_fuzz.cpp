// SplitLines and WithCrLfLineEnds over any byte stream: the lines tile the stream, and the
// CR LF rewrite is idempotent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "nmea/line_splitter.h"

namespace {

bool LineEndAt(std::span<const uint8_t> stream, size_t position) {
    return position >= 1 && position < stream.size() && stream[position] == '\n' &&
           stream[position - 1] == '\r';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    if (size == 0) {
        return 0;
    }
    // The first byte picks the cut length: 1-255, or the reader's own 300.
    const int maximum = data[0] == 0 ? 300 : data[0];
    const std::span<const uint8_t> stream(data + 1, size - 1);

    size_t position = 0;
    for (const LineSpan& line : SplitLines(stream, maximum)) {
        FUZZ_CHECK(line.offset == position);
        FUZZ_CHECK(line.count >= 1 && line.count <= maximum);
        const size_t end = line.offset + static_cast<size_t>(line.count);
        FUZZ_CHECK(end <= stream.size());
        for (size_t i = line.offset + 1; i < end; ++i) {
            FUZZ_CHECK(!LineEndAt(stream, i));
        }
        // A line cut short of the maximum ended at a CR LF (its LF not counted) or the stream.
        if (line.count < maximum && end < stream.size()) {
            FUZZ_CHECK(LineEndAt(stream, end));
            position = end + 1;
        } else {
            position = end;
        }
    }
    FUZZ_CHECK(position == stream.size());

    const std::vector<uint8_t> crlf = WithCrLfLineEnds(stream);
    for (size_t i = 0; i < crlf.size(); ++i) {
        if (crlf[i] == '\n') {
            FUZZ_CHECK(i >= 1 && crlf[i - 1] == '\r');
        }
    }
    FUZZ_CHECK(std::count(crlf.begin(), crlf.end(), '\n') ==
               std::count(stream.begin(), stream.end(), '\n'));
    FUZZ_CHECK(WithCrLfLineEnds(crlf) == crlf);
    return 0;
}
