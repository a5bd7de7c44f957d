#include "link/frame_assembler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"

namespace orbilux {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Bytes = std::vector<uint8_t>;
using Payloads = std::vector<Bytes>;

// The host's limit: a whole frame fills a 300-byte line buffer.
constexpr size_t kHostMaxPayload = 293;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Whole frames, as the host's reader hands them on.
std::vector<Bytes> FramesOf(const Bytes& stream, size_t maxPayload = kHostMaxPayload) {
    FrameAssembler assembler(maxPayload);
    assembler.Append(stream.data(), stream.size());
    std::vector<Bytes> frames;
    Bytes frame;
    while (assembler.NextFrame(frame)) {
        frames.push_back(frame);
    }
    return frames;
}

const Bytes kProbe = BuildFrame({0x09, 0x01});
const Bytes kQuery = BuildFrame({0x02, 0x01});
// A version reply dated 2013.10.21 and a checksum 0x0D0A: CR LF inside the payload.
const Bytes kVersionWithCrLf = BuildFrame(
    {0x80, 0x01, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x04, 0x10, 0x00, 0x0D, 0x0A, 0x15});
const Bytes kCrcWithCrLf = BuildFrame({0x81, 0x01, 0x0D, 0x0A});
const Bytes kNmea =
    Text("$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69\r\n");

TEST(FrameAssemblerTest, FindsEveryGoodFrameAndNothingElse) {
    Bytes badChecksum = kProbe;
    badChecksum[6] ^= 0x01;
    Bytes noCrLf = kProbe;
    noCrLf[8] = 0x0B;
    // A frame cut after 6 of its bytes: its length swallows the start of the next frame.
    const Bytes cut(kVersionWithCrLf.begin(), kVersionWithCrLf.begin() + 6);
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> frames;
    };
    const Case cases[] = {
        {"back to back", Concat({kProbe, kQuery}), {kProbe, kQuery}},
        {"0D 0A inside payloads",
         Concat({kVersionWithCrLf, kCrcWithCrLf}),
         {kVersionWithCrLf, kCrcWithCrLf}},
        {"NMEA around and between",
         Concat({kNmea, kCrcWithCrLf, kNmea, kProbe, kNmea}),
         {kCrcWithCrLf, kProbe}},
        {"text and stray A0 between",
         Concat({{'$', 'G', 'P', 0xA0, 0x00}, kProbe, {0xA0, 0x0D, 0x0A}, kQuery}),
         {kProbe, kQuery}},
        {"bad checksum skipped", Concat({badChecksum, kProbe}), {kProbe}},
        {"missing line end skipped", Concat({noCrLf, kProbe}), {kProbe}},
        {"a cut frame then good ones",
         Concat({cut, kCrcWithCrLf, kProbe, kQuery}),
         {kCrcWithCrLf, kProbe, kQuery}},
        {"a false start of length 0x0FFF", Concat({{0xA0, 0xA1, 0x0F, 0xFF}, kProbe}), {kProbe}},
        {"a false start of length 0x7FF0", Concat({{0xA0, 0xA1, 0x7F, 0xF0}, kQuery}), {kQuery}},
        {"length zero", Concat({{0xA0, 0xA1, 0x00, 0x00, 0x00, 0x0D, 0x0A}, kProbe}), {kProbe}},
        // A false start whose length fits reaches into the good frame; the search resumes at the
        // byte after the false A0 and finds it.
        {"false start inside noise",
         Concat({{0xA0, 0xA1, 0x00, 0x03, 0x09}, kProbe, kQuery}),
         {kProbe, kQuery}},
        {"A0 A0 A1", Concat({{0xA0}, kProbe}), {kProbe}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FramesOf(c.stream), c.frames) << c.name;
    }
}

TEST(FrameAssemblerTest, TheCallersMaximumBoundsTheLength) {
    // A log data frame of 300 bytes: its length's high byte is set.
    Bytes payload(kHostMaxPayload, 0x55);
    payload[0] = 0x95;
    const Bytes longest = BuildFrame(payload);
    ASSERT_EQ(longest.size(), 300u);
    payload.push_back(0x55);
    const Bytes tooLong = BuildFrame(payload);
    EXPECT_THAT(FramesOf(Concat({longest, kProbe})), ElementsAre(longest, kProbe));
    EXPECT_THAT(FramesOf(Concat({tooLong, kProbe})), ElementsAre(kProbe));
    EXPECT_THAT(FramesOf(Concat({tooLong, kProbe}), payload.size()), ElementsAre(tooLong, kProbe));
}

TEST(FrameAssemblerTest, AFrameFedByteByByteArrivesWithItsLastByte) {
    const Bytes stream = Concat({kNmea, kVersionWithCrLf, kCrcWithCrLf});
    FrameAssembler assembler(kHostMaxPayload);
    std::vector<Bytes> frames;
    std::vector<size_t> arrivedAt;
    Bytes frame;
    for (size_t i = 0; i < stream.size(); ++i) {
        assembler.Append(&stream[i], 1);
        while (assembler.NextFrame(frame)) {
            frames.push_back(frame);
            arrivedAt.push_back(i + 1);
        }
    }
    EXPECT_THAT(frames, ElementsAre(kVersionWithCrLf, kCrcWithCrLf));
    const size_t firstEnd = kNmea.size() + kVersionWithCrLf.size();
    EXPECT_THAT(arrivedAt, ElementsAre(firstEnd, firstEnd + kCrcWithCrLf.size()));
    EXPECT_FALSE(assembler.HasPartial());
}

TEST(FrameAssemblerTest, ClearForgetsAHalfReadFrame) {
    FrameAssembler assembler(kHostMaxPayload);
    assembler.Append(kProbe.data(), 5);
    Bytes frame;
    EXPECT_FALSE(assembler.NextFrame(frame));
    EXPECT_TRUE(assembler.HasPartial());
    assembler.Clear();
    EXPECT_FALSE(assembler.HasPartial());
    // The rest of the old frame is noise now; the next whole frame is found.
    const Bytes rest = Concat({Bytes(kProbe.begin() + 5, kProbe.end()), kQuery});
    assembler.Append(rest.data(), rest.size());
    ASSERT_TRUE(assembler.NextFrame(frame));
    EXPECT_EQ(frame, kQuery);
}

TEST(FrameAssemblerTest, APauseGivesUpOnlyACutFrame) {
    // Cut after its length (0x000F claimed): the good frame behind lies within that length.
    const Bytes cut(kVersionWithCrLf.begin(), kVersionWithCrLf.begin() + 6);
    const Bytes stream = Concat({cut, kCrcWithCrLf});
    FrameAssembler assembler(kHostMaxPayload);
    assembler.Append(stream.data(), stream.size());
    Bytes frame;
    EXPECT_FALSE(assembler.NextFrame(frame));
    EXPECT_TRUE(assembler.GiveUpCutFrame());
    ASSERT_TRUE(assembler.NextFrame(frame));
    EXPECT_EQ(frame, kCrcWithCrLf);

    // Half a frame, 0D 0A included, then a pause: kept, and completed by the rest.
    FrameAssembler paused(kHostMaxPayload);
    paused.Append(kVersionWithCrLf.data(), 14);
    EXPECT_FALSE(paused.NextFrame(frame));
    EXPECT_FALSE(paused.GiveUpCutFrame());
    paused.Append(kVersionWithCrLf.data() + 14, kVersionWithCrLf.size() - 14);
    ASSERT_TRUE(paused.NextFrame(frame));
    EXPECT_EQ(frame, kVersionWithCrLf);
}

TEST(FrameAssemblerTest, FeedAndExpireGiveThePayloads) {
    // A cut-off header that claims 32 bytes hides a complete frame until it is given up.
    const Bytes stream = Concat({{0xA0, 0xA1, 0x00, 0x20, 0x05}, kProbe});
    FrameAssembler assembler(4096);
    Payloads payloads;
    assembler.Feed(stream.data(), stream.size(), payloads);
    EXPECT_THAT(payloads, IsEmpty());
    EXPECT_TRUE(assembler.HasPartial());
    assembler.Expire(payloads);
    EXPECT_THAT(payloads, ElementsAre(ElementsAre(0x09, 0x01)));
    EXPECT_FALSE(assembler.HasPartial());
}

TEST(FrameAssemblerTest, ManyFalseStartsCostNoGoodFrame) {
    // False starts of every kind between good frames, many times over.
    Bytes stream;
    for (int i = 0; i < 500; ++i) {
        const Bytes noise = {0xA0, 0xA1, 0x00, static_cast<uint8_t>(i % 40 + 1), 0xA0, 0xA0, 0xA1};
        stream = Concat({stream, noise, kCrcWithCrLf, kNmea});
    }
    const auto frames = FramesOf(stream);
    EXPECT_EQ(frames.size(), 500u);
    EXPECT_EQ(frames.back(), kCrcWithCrLf);
}

}  // namespace
}  // namespace orbilux

namespace orbilux {
namespace {

// Runs the stream through an assembler that watches for "$GP" once `watchFromFrame` frames came.
struct Watched {
    int frames = 0;
    int broken = 0;
    bool seen = false;
};

Watched WatchStream(const Bytes& stream, size_t maxPayload = 65535) {
    FrameAssembler assembler(maxPayload);
    assembler.WatchLineStart("$GP");
    Watched result;
    // Fed in small pieces: the watch must carry its state across calls.
    for (size_t at = 0; at < stream.size(); at += 7) {
        const size_t piece = std::min<size_t>(7, stream.size() - at);
        assembler.Append(stream.data() + at, piece);
        Bytes frame;
        while (assembler.NextFrame(frame)) {
            ++result.frames;
        }
    }
    result.broken = assembler.BrokenFrames();
    result.seen = assembler.LineStartSeen();
    return result;
}

TEST(FrameAssemblerWatchTest, TextOutsideFramesAndBrokenFramesAreTold) {
    Bytes spoilt = BuildFrame({0x95, 0x01, 0x02, 0x03, 0x04});
    spoilt[6] ^= 0x40;
    // A broken frame whose data holds a false start: one broken frame, not two.
    Bytes spoiltWithFalseStart = BuildFrame({0x95, 0xA0, 0xA1, 0x00, 0x02, 0x11, 0x22, 0x33});
    spoiltWithFalseStart[spoiltWithFalseStart.size() - 3] ^= 0xFF;
    const Bytes dataWithGp = BuildFrame({0x95, 0x0D, 0x0A, '$', 'G', 'P', 0x0D, 0x0A});
    const Bytes big = BuildFrame(Bytes(5000, 0x0A));
    struct Case {
        const char* name;
        Bytes stream;
        Watched expected;
    };
    const Case cases[] = {
        {"frames only", Concat({kProbe, dataWithGp, kQuery}), {3, 0, false}},
        {"NMEA after frames", Concat({kProbe, kNmea}), {1, 0, true}},
        {"$GP not at a line start", Concat({kProbe, Text("xx$GPGGA\r\n")}), {1, 0, false}},
        {"$GP after a line of noise", Concat({kProbe, Text("xx\r\n$GPRMC")}), {1, 0, true}},
        {"a frame longer than a line buffer", Concat({big, kQuery}), {2, 0, false}},
        {"one spoilt frame", Concat({kProbe, spoilt, kQuery}), {2, 1, false}},
        {"two spoilt frames", Concat({spoilt, kProbe, spoilt}), {1, 2, false}},
        {"a false start inside a spoilt frame",
         Concat({spoiltWithFalseStart, kQuery}),
         {1, 1, false}},
    };
    for (const Case& c : cases) {
        const Watched got = WatchStream(c.stream);
        EXPECT_EQ(got.frames, c.expected.frames) << c.name;
        EXPECT_EQ(got.broken, c.expected.broken) << c.name;
        EXPECT_EQ(got.seen, c.expected.seen) << c.name;
    }
}

TEST(FrameAssemblerWatchTest, NothingIsWatchedUntilAsked) {
    FrameAssembler assembler(kHostMaxPayload);
    assembler.Append(kNmea.data(), kNmea.size());
    Bytes frame;
    EXPECT_FALSE(assembler.NextFrame(frame));
    EXPECT_FALSE(assembler.LineStartSeen());
    // From the next line start on.
    assembler.WatchLineStart("$GP");
    assembler.Append(kNmea.data(), kNmea.size());
    EXPECT_FALSE(assembler.NextFrame(frame));
    EXPECT_TRUE(assembler.LineStartSeen());
}

}  // namespace
}  // namespace orbilux
