/*
 * Checks the rules of a firmware transfer as plain functions, with no port or receiver: the image
 * header and its checksum, the split into blocks, the matching of replies, the bytes sent and the
 * percent shown. Most tests run a table of inputs with the exact result expected. The values are
 * part of the exchange with the receiver, so a changed byte or a differently rounded number counts
 * as a failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/download_sequences.h"
#include "firmware/image_transfer.h"
#include "firmware/loader_replies.h"
#include "firmware/loader_upload.h"
#include "firmware/update_status.h"

namespace orbilux {
namespace {

// Keeps embedded NULs, but a literal's own terminator is not part of a std::string, so callers
// append '\0' where the wire needs one.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(TransferRulesTest, HeaderCarriesSizeAndEightBitSum) {
    struct Case {
        std::vector<uint8_t> image;
        uint8_t checksum;
        std::string header;
    };
    // The sum wraps at 256: 256 ones give 0, and 300 times 255 is 76500, which leaves 212.
    const Case cases[] = {
        {{0x01, 0x02, 0x03}, 6, "BINSIZE = 3 Checksum = 6 Loopnumber = 1 "},
        {std::vector<uint8_t>(256, 0x01), 0, "BINSIZE = 256 Checksum = 0 Loopnumber = 1 "},
        {std::vector<uint8_t>(300, 0xFF), 212, "BINSIZE = 300 Checksum = 212 Loopnumber = 1 "},
        {{}, 0, "BINSIZE = 0 Checksum = 0 Loopnumber = 1 "},
    };
    for (const auto& c : cases) {
        const uint8_t sum = ImageChecksum(c.image.data(), c.image.size());
        EXPECT_EQ(sum, c.checksum) << c.header;
        EXPECT_EQ(ImageHeader(static_cast<uint32_t>(c.image.size()), sum, 1), c.header);
    }
    // A sum carried over chunks is the sum of the whole.
    const std::vector<uint8_t> image(300, 0xFF);
    // The first 100 bytes leave 156; adding 200 times 255 gives 51156, which again leaves 212.
    EXPECT_EQ(ImageChecksum(image.data() + 100, 200, ImageChecksum(image.data(), 100)), 212);
}

TEST(TransferRulesTest, OkIsAwaitedWhenTheRunningTotalIsAMultipleOfTheBlock) {
    struct Case {
        uint64_t size;
        std::vector<ImageBlock> blocks;
    };
    // The block meant is the one just sent, not the full 8192. After 4096 more bytes the total
    // 12288 is a multiple of 4096, so OK is awaited; 10000 is no multiple of 1808, so it is not.
    // The 2730 and 2731 cases miss a multiple narrowly.
    const Case cases[] = {
        {16384, {{8192, true}, {8192, true}}},
        {12288, {{8192, true}, {4096, true}}},
        {10000, {{8192, true}, {1808, false}}},
        {24576 + 2730, {{8192, true}, {8192, true}, {8192, true}, {2730, false}}},
        {8192 + 2731, {{8192, true}, {2731, false}}},
        {1, {{1, true}}},
        {0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageBlocks(c.size), c.blocks) << c.size;
    }
}

TEST(TransferRulesTest, RepliesMatchWithTheirNulOnly) {
    struct Case {
        std::string received;  // as ReadString leaves it in a zeroed buffer
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"OK", kReplyOk, true},
        {"OKAY", kReplyOk, false},
        {"OK!", kReplyOk, false},
        {"O", kReplyOk, false},
        {"END", kReplyEnd, true},
        {"ENDS", kReplyEnd, false},
        {"Error1", kReplyFlashWrong, true},
        {"Error12", kReplyFlashWrong, false},
        {"Error2", kReplyChecksumWrong, true},
        {"", kReplyOk, false},
    };
    for (const auto& c : cases) {
        // The zeros behind the text supply the NUL that ends a match, so a received text must stay
        // shorter than 16 bytes.
        std::vector<uint8_t> buffer(16, 0);
        std::copy(c.received.begin(), c.received.end(), buffer.begin());
        EXPECT_EQ(ReplyIs(buffer, c.text), c.matches) << c.received << " vs " << c.text;
    }
}

TEST(TransferRulesTest, WhatGoesOnTheWire) {
    EXPECT_EQ(LoaderModeCommand(), Bytes(std::string("$LOADER DOWNLOAD") + '\0'));
    // Sixteen characters and the NUL.
    EXPECT_EQ(LoaderModeCommand().size(), 17u);
    EXPECT_EQ(SoftwareImageDownloadFrame(),
              (std::vector<uint8_t>{0xA0, 0xA1, 0x00, 0x02, 0x0B, 0x00, 0x0B, 0x0D, 0x0A}));
    // A record goes as its characters, LF and NUL: as many bytes as the line with CR LF.
    const std::string line = "S70550000000AA";
    // Whatever line end was read, the 14 characters go out as 16 bytes.
    for (const std::string& read : {line + "\r\n", line + "\n", line}) {
        EXPECT_EQ(RecordWireForm(read), Bytes(line + "\n" + '\0'));
    }
}

TEST(TransferRulesTest, PercentIsTruncated) {
    EXPECT_EQ(PercentOf(13962, 14260), 97);
    EXPECT_EQ(PercentOf(14260, 14260), 100);
    EXPECT_EQ(PercentOf(8192, 10000), 81);
    // An empty total reports 0 instead of dividing by zero.
    EXPECT_EQ(PercentOf(0, 0), 0);
    EXPECT_EQ(FormatStatus("Progress: %d %s", 97, "%"), "Progress: 97 %");
}

}  // namespace
}  // namespace orbilux
