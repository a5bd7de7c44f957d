/*
 * Two independent passes over recorded bytes. SplitLines copies nothing: its spans index into the
 * caller's stream, while WithCrLfLineEnds builds a new buffer.
 */
#include "nmea/line_splitter.h"

namespace orbilux {

std::vector<LineSpan> SplitLines(std::span<const uint8_t> stream, int maximum) {
    std::vector<LineSpan> lines;
    size_t position = 0;
    while (position < stream.size() && maximum > 0) {
        LineSpan line{position, 0};
        while (position < stream.size()) {
            const uint8_t byte = stream[position++];
            // The count test also keeps position - 2 inside the stream. For "A\r\n" the count is 2
            // when the LF arrives, and the LF is skipped uncounted.
            if (byte == '\n' && line.count > 0 && stream[position - 2] == '\r') {
                break;
            }
            if (++line.count == maximum) {
                break;
            }
        }
        if (line.count > 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<uint8_t> WithCrLfLineEnds(std::span<const uint8_t> stream) {
    std::vector<uint8_t> result;
    result.reserve(stream.size() + stream.size() / 32);
    size_t lineStart = 0;
    // Runs one step past the end, so an unfinished last line is copied too, but gets no CR LF.
    for (size_t i = 0; i <= stream.size(); ++i) {
        if (i < stream.size() && stream[i] != '\n') {
            continue;
        }
        size_t end = i;
        while (end > lineStart && stream[end - 1] == '\r') {
            --end;
        }
        result.insert(result.end(), stream.begin() + lineStart, stream.begin() + end);
        if (i < stream.size()) {
            result.push_back('\r');
            result.push_back('\n');
        }
        lineStart = i + 1;
    }
    return result;
}

}  // namespace orbilux
