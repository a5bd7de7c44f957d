#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "nmea/line_splitter.h"
#include "nmea/live_status.h"
#include "nmea_test_support.h"
#include "record_printers.h"

namespace orbilux {
namespace {

using test::CaptureFolder;
using test::CaptureNames;

// Each capture as stored (LF, CR CR LF and torn lines included) and as the receiver would have
// sent it (every line ending in CR LF), through the live status the way the link drives it.
class CaptureReplay : public testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(CaptureReplay, GoesThroughTheLiveStatus) {
    const auto& [name, crLfLineEnds] = GetParam();
    std::vector<uint8_t> stream = FileBytes(CaptureFolder() / name);
    ASSERT_FALSE(stream.empty());
    if (crLfLineEnds) {
        stream = WithCrLfLineEnds(stream);
    }

    test::ViewFieldRecorder ui;
    LiveStatus status(&ui);
    size_t recordedBytes = 0;
    status.Parser().SetRecordingHook([&recordedBytes](const uint8_t*, int count) {
        recordedBytes += static_cast<size_t>(count);
    });

    size_t lineBytes = 0;
    int lineNumber = 0;
    for (const LineSpan& line : SplitLines(stream)) {
        const uint8_t* bytes = stream.data() + line.offset;
        const bool parsed = status.Parse(bytes, line.count);
        EXPECT_EQ(parsed, NmeaParser::Identify(bytes, line.count) != SentenceType::BadChecksum)
            << name << " line " << lineNumber;
        status.CopyWorkingToSnapshot();
        lineBytes += static_cast<size_t>(line.count);
        // About one timer tick per epoch of sentences.
        if (++lineNumber % 6 == 0) {
            status.UpdateTtff();
            status.CopySnapshotToDisplay();
            status.ShowStatusTexts(ui);
        }
    }
    EXPECT_EQ(recordedBytes, lineBytes);
}

INSTANTIATE_TEST_SUITE_P(Captures, CaptureReplay,
                         testing::Combine(testing::ValuesIn(CaptureNames()), testing::Bool()),
                         [](const auto& info) {
                             return test::CaptureTestName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_CrLf" : "_AsStored");
                         });

// Every line of every capture that does not come from the GPS talker.
TEST(CaptureTalkers, OtherTalkersChangeNothing) {
    NmeaParser parser;
    int fed = 0;
    for (const std::string& name : CaptureNames()) {
        const std::vector<uint8_t> stream = WithCrLfLineEnds(FileBytes(CaptureFolder() / name));
        for (const LineSpan& line : SplitLines(stream)) {
            const uint8_t* bytes = stream.data() + line.offset;
            if (line.count >= 3 && bytes[0] == '$' && bytes[1] == 'G' && bytes[2] == 'P') {
                continue;
            }
            EXPECT_TRUE(parser.Parse(bytes, line.count)) << name;
            ++fed;
        }
    }
    EXPECT_GT(fed, 5000);
    EXPECT_EQ(parser.Records(), StatusRecords{});
    EXPECT_EQ(parser.Satellites(), SatelliteTable{});
}

// The long track comes with the sentence type another decoder found on each of its lines.
TEST(CaptureTalkers, GpSentencesOfTheLongTrackAreRecognised) {
    const std::string name = "aerorust__nmea1.log";
    const std::vector<uint8_t> stream = FileBytes(CaptureFolder() / name);
    std::ifstream expectedFile(CaptureFolder() / (name + ".expected"));
    const char* names[] = {"", "GGA", "VTG", "GLL", "GSA", "GSV", "RMC", "ZDA", "bad checksum"};
    int gpLines = 0;
    std::string expected;
    for (const LineSpan& line : SplitLines(stream)) {
        ASSERT_TRUE(std::getline(expectedFile, expected));
        const uint8_t* bytes = stream.data() + line.offset;
        if (bytes[1] != 'G' || bytes[2] != 'P') {
            continue;
        }
        ++gpLines;
        EXPECT_EQ(names[static_cast<int>(NmeaParser::Identify(bytes, line.count))], expected)
            << "line at byte " << line.offset;
    }
    EXPECT_FALSE(std::getline(expectedFile, expected));
    EXPECT_GT(gpLines, 10000);
}

}  // namespace
}  // namespace orbilux
