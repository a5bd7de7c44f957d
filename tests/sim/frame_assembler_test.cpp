/*
 * Feeds byte streams to a FrameAssembler and checks which payloads come out. Feed appends the
 * payload of each complete frame to the caller's list and holds back an unfinished rest, which
 * HasPartial reports and Expire gives up. The tests cover noise around frames, a frame that comes
 * in single bytes and a false header in front of a real frame.
 */
#include "sim/frame_assembler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame.h"

namespace orbilux::sim {
namespace {

using ::testing::ElementsAre;
using Payloads = std::vector<std::vector<uint8_t>>;

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Payloads FeedAll(const std::vector<uint8_t>& stream) {
    FrameAssembler assembler;
    Payloads payloads;
    assembler.Feed(stream.data(), stream.size(), payloads);
    return payloads;
}

const std::vector<uint8_t> kProbe = BuildFrame({0x09, 0x01});
const std::vector<uint8_t> kQuery = BuildFrame({0x02, 0x01});

TEST(FrameAssembler, FindsFramesAmongNoise) {
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
    };
    // A frame is A0 A1, a two-byte length, the payload, a checksum and CR LF, so with a payload of
    // two bytes offset 6 is the checksum and offset 8 the LF.
    std::vector<uint8_t> badChecksum = kProbe;
    badChecksum[6] ^= 0x01;
    std::vector<uint8_t> noCrLf = kProbe;
    noCrLf[8] = 0x0B;
    // The false start claims three bytes and would take 09 A0 A1 as its payload, so the search has
    // to go on inside bytes already looked at. The length FFFF must be refused without waiting,
    // because FeedAll never calls Expire.
    const Case cases[] = {
        {"back to back", Concat({kProbe, kQuery})},
        {"text and stray A0 between",
         Concat({{'$', 'G', 'P', 0xA0, 0x00}, kProbe, {0xA0, 0x0D, 0x0A}, kQuery})},
        {"bad checksum skipped", Concat({badChecksum, kProbe, kQuery})},
        {"missing line end skipped", Concat({noCrLf, kProbe, kQuery})},
        {"false start inside noise", Concat({{0xA0, 0xA1, 0x00, 0x03, 0x09}, kProbe, kQuery})},
        {"oversized length", Concat({{0xA0, 0xA1, 0xFF, 0xFF}, kProbe, kQuery})},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(FeedAll(c.stream),
                    ElementsAre(ElementsAre(0x09, 0x01), ElementsAre(0x02, 0x01)))
            << c.name;
    }
}

TEST(FrameAssembler, JoinsAFrameDeliveredByteByByte) {
    FrameAssembler assembler;
    Payloads payloads;
    for (size_t i = 0; i < kProbe.size(); ++i) {
        // Checked before each byte, the last time with 8 of the 9 bytes fed.
        EXPECT_TRUE(payloads.empty()) << "complete after only " << i << " bytes";
        assembler.Feed(&kProbe[i], 1, payloads);
    }
    EXPECT_THAT(payloads, ElementsAre(ElementsAre(0x09, 0x01)));
    EXPECT_FALSE(assembler.HasPartial());
}

TEST(FrameAssembler, ExpireRecoversAFrameBehindAnUnfinishedOne) {
    // A cut-off header that claims 32 bytes hides a complete frame until it is given up.
    const std::vector<uint8_t> stream = Concat({{0xA0, 0xA1, 0x00, 0x20, 0x05}, kProbe});
    FrameAssembler assembler;
    Payloads payloads;
    assembler.Feed(stream.data(), stream.size(), payloads);
    EXPECT_TRUE(payloads.empty());
    EXPECT_TRUE(assembler.HasPartial());
    // The false frame would need 39 bytes and only 14 came, so Feed alone can't decide.
    assembler.Expire(payloads);
    EXPECT_THAT(payloads, ElementsAre(ElementsAre(0x09, 0x01)));
    EXPECT_FALSE(assembler.HasPartial());
}

}  // namespace
}  // namespace orbilux::sim
