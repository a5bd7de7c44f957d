#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orbilux {

// One line of a byte stream as the serial reader would hand it over: `count` bytes from
// `offset`, ending with the CR of a CR LF, whose LF is the stream byte right behind them.
struct LineSpan {
    size_t offset = 0;
    int count = 0;
};

// Cuts a recorded stream the way the serial reader cuts the port's bytes, so that a capture
// replays exactly as the receiver would have delivered it: a line ends at CR LF (a lone LF or a
// LF as a line's first byte does not end it) or after `maximum` bytes; what is left at the end
// of the stream is a last, shorter line.
std::vector<LineSpan> SplitLines(std::span<const uint8_t> stream, int maximum = 300);

// The same text with every line ending in CR LF, as a receiver sends it; captures stored with
// LF or CR CR LF line ends become what came over the wire.
std::vector<uint8_t> WithCrLfLineEnds(std::span<const uint8_t> stream);

}  // namespace orbilux
