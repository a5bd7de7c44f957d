/*
 * Pins how SplitLines cuts a byte stream into offset and count spans, and how WithCrLfLineEnds
 * evens out line ends first. The table cases turn the spans back into text, while the capture test
 * checks that the spans account for the whole stream. A line ends only at a CR directly followed
 * by an LF, so a stream with bare LFs has to be normalised before it splits into sentences.
 */
#include "nmea/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nmea_test_support.h"

namespace orbilux {
namespace {

// The span borrows the string's bytes, so the string must outlive every use of it.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Cutting the pieces out of the original stream by offset and count shows exactly which bytes a
// span covers: the CR stays in, the LF does not.
std::vector<std::string> Split(const std::string& stream, int maximum) {
    std::vector<std::string> pieces;
    for (const LineSpan& line : SplitLines(Bytes(stream), maximum)) {
        pieces.push_back(stream.substr(line.offset, static_cast<size_t>(line.count)));
    }
    return pieces;
}

// In the cut case 350 letters and a CR LF give 300 bytes, then the other 50 with the CR.
TEST(SplitLines, CutsAsTheSerialReaderDoes) {
    const std::string longLine(350, 'x');
    const struct {
        const char* name;
        std::string stream;
        int maximum;
        std::vector<std::string> lines;
    } cases[] = {
        {"crlf", "ABC\r\n", 300, {"ABC\r"}},
        {"two lines", "AB\r\nCD\r\n", 300, {"AB\r", "CD\r"}},
        {"lone lf does not end a line", "AB\nCD\r\n", 300, {"AB\nCD\r"}},
        {"lf first does not end a line", "\nAB\r\n", 300, {"\nAB\r"}},
        {"cr cr lf", "AB\r\r\nCD\r\n", 300, {"AB\r\r", "CD\r"}},
        {"cut at the maximum",
         longLine + "\r\n",
         300,
         {longLine.substr(0, 300), longLine.substr(300) + "\r"}},
        {"cr at the cut leaves the lf to the next line", "ABC\r\nD\r\n", 4, {"ABC\r", "\nD\r"}},
        {"unfinished end", "AB\r\nCD", 300, {"AB\r", "CD"}},
        {"empty", "", 300, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.stream, c.maximum), c.lines) << c.name;
    }
}

// The first line has offset 0 and count 12, CR included, so index 12 is its LF; the second starts
// at 13 and its LF is index 25.
TEST(SplitLines, TheLfOfALineSitsRightBehindIt) {
    const std::string stream = "$GPGLL,1*00\r\n$GPGLL,2*00\r\n";
    for (const LineSpan& line : SplitLines(Bytes(stream))) {
        EXPECT_EQ(stream[line.offset + static_cast<size_t>(line.count)], '\n');
    }
}

TEST(SplitLines, EveryCaptureSplitsBackIntoItsBytes) {
    for (const std::string& name : test::CaptureNames()) {
        const std::vector<uint8_t> stream = FileBytes(test::CaptureFolder() / name);
        // An empty stream would pass the tiling check without testing anything.
        ASSERT_FALSE(stream.empty()) << name;
        // The lines and the LFs that end them tile the stream without gap or overlap.
        size_t expectedOffset = 0;
        for (const LineSpan& line : SplitLines(stream)) {
            ASSERT_EQ(line.offset, expectedOffset) << name;
            ASSERT_GE(line.count, 1);
            ASSERT_LE(line.count, 300);
            expectedOffset = line.offset + static_cast<size_t>(line.count);
            // A line cut at the maximum has not read the LF that may follow its CR.
            if (line.count < 300 && expectedOffset < stream.size() &&
                stream[expectedOffset] == '\n' && stream[expectedOffset - 1] == '\r') {
                // Step over the LF that belongs to no span, so that the next line is expected
                // right behind it.
                ++expectedOffset;
            }
        }
        EXPECT_EQ(expectedOffset, stream.size()) << name;
    }
}

// Several CRs before an LF shrink to one, and an end without an LF gets none added.
TEST(WithCrLfLineEnds, EveryLineEndsInOneCrLf) {
    const struct {
        std::string stream;
        std::string normalised;
    } cases[] = {
        {"A\nB\n", "A\r\nB\r\n"},
        {"A\r\nB\r\n", "A\r\nB\r\n"},
        {"A\r\r\nB\n", "A\r\nB\r\n"},
        {"A\nB", "A\r\nB"},
        {"\n", "\r\n"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> result = WithCrLfLineEnds(Bytes(c.stream));
        EXPECT_EQ(std::string(result.begin(), result.end()), c.normalised);
    }
}

}  // namespace
}  // namespace orbilux
