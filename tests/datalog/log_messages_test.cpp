/*
 * Checks the data-log messages both ways: request and configure frames byte for byte, and a status
 * reply decoded into text rows. A frame is A0 A1, a two-byte length, a payload starting with the
 * message id, an XOR over that payload, then 0D 0A. Numbers go out high byte first but come back
 * low byte first. The reply tests build a body with StatusBody, wrap it with StatusFrame and pass
 * it through DecodeLogStatus to LogStatusRows.
 */
#include "datalog/log_messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "protocol/message_ids.h"

namespace orbilux {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(LogMessagesTest, RequestFramesWithoutBody) {
    // With a one-byte payload the length is 1 and the XOR equals the id itself, so the id appears
    // twice.
    EXPECT_EQ(LogRequestFrame(MsgLogRead), (Bytes{0xA0, 0xA1, 0x00, 0x01, 0x16, 0x16, 0x0D, 0x0A}));
    EXPECT_EQ(LogRequestFrame(MsgLogStatusQuery),
              (Bytes{0xA0, 0xA1, 0x00, 0x01, 0x17, 0x17, 0x0D, 0x0A}));
    EXPECT_EQ(LogRequestFrame(MsgLogClear),
              (Bytes{0xA0, 0xA1, 0x00, 0x01, 0x19, 0x19, 0x0D, 0x0A}));
}

TEST(LogMessagesTest, ConfigureFramesSendEachLimitMostSignificantByteFirst) {
    LogFilterSettings extremes;
    extremes.maxTime = -1;
    extremes.minTime = INT32_MIN;
    extremes.maxDistance = INT32_MAX;
    extremes.minDistance = 0x01020304;
    extremes.maxSpeed = -2;
    // 2573 is 0x0A0D, so line-end byte values occur inside the payload and must go out as plain
    // data.
    extremes.minSpeed = 2573;
    extremes.dataLogEnable = 1;
    extremes.fifoMode = 0;
    struct Case {
        const char* name;
        LogFilterSettings filter;
        Bytes frame;
    };
    // The length 1B is 27: the id, six 4-byte limits and two flag bytes, logging before FIFO mode.
    const Case cases[] = {
        {"the initial settings",
         LogFilterSettings{},
         {0xA0, 0xA1, 0x00, 0x1B, 0x18, 0x00, 0x00, 0x0E, 0x10, 0x00, 0x00, 0x00,
          0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x0D, 0x0A}},
        // XOR: 18 ^ 80 ^ 80 ^ (01^02^03^04 = 04) ^ (FF^FF^FF^FE = 01) ^ (0A^0D = 07) ^ 01 = 1B.
        {"negative and extreme values",
         extremes,
         {0xA0, 0xA1, 0x00, 0x1B, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00,
          0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF,
          0xFE, 0x00, 0x00, 0x0A, 0x0D, 0x01, 0x00, 0x1B, 0x0D, 0x0A}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogConfigureFrame(c.filter), c.frame) << c.name;
    }
}

// A status reply frame around `body` (34 bytes after the id).
Bytes StatusFrame(const Bytes& body) {
    // The added 1 counts the id, so a 34-byte body gives 0x23. The high length byte is fixed at 0,
    // which limits the body to 254 bytes.
    Bytes frame{0xA0, 0xA1, 0x00, static_cast<uint8_t>(body.size() + 1), 0x94};
    // The XOR covers the id as well as the body, so it starts from the id.
    uint8_t checksum = 0x94;
    for (uint8_t byte : body) {
        frame.push_back(byte);
        checksum ^= byte;
    }
    frame.insert(frame.end(), {checksum, 0x0D, 0x0A});
    return frame;
}

// The body with `sectors` (4 bytes as sent) and the rest fixed: maxTime 3600, minTime 2573
// (stored 0D 0A 00 00), distances 100 and -1, speeds 0 and 7, logging on, circular.
Bytes StatusBody(Bytes sectors) {
    Bytes body{0x80, 0x00, 0x00, 0x00};
    // Room for all of it up front: growing the 4-byte vector trips a false -Warray-bounds in
    // gcc 12.
    body.reserve(34 + sectors.size());
    body.insert(body.end(), sectors.begin(), sectors.end());
    const Bytes rest{0x10, 0x0E, 0x00, 0x00, 0x0D, 0x0A, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00,
                     0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
    body.insert(body.end(), rest.begin(), rest.end());
    body.push_back(1);
    body.push_back(1);
    return body;
}

TEST(LogMessagesTest, StatusRowsFromALittleEndianReply) {
    struct Case {
        Bytes sectors;
        std::string sectorRow;
        int32_t kept;
    };
    // The top bit of the sector word picks the circular wording and is stripped from the count: 05
    // 00 00 80 reads as 0x80000005 and leaves 5. Zero gives the full text instead of a number.
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, "Sector Full!", 0},
        {{0x05, 0x00, 0x00, 0x80}, "Circular Sector left: 5", 5},
        {{0x07, 0x00, 0x00, 0x00}, "Sector left: 7", 7},
        {{0x2C, 0x01, 0x00, 0x00}, "Sector left: 300", 300},
    };
    for (const Case& c : cases) {
        const Bytes frame = StatusFrame(StatusBody(c.sectors));
        // The count runs through the CR and leaves out the LF: 41 for this 42-byte frame.
        auto status = DecodeLogStatus(frame.data(), static_cast<int>(frame.size()) - 1);
        ASSERT_TRUE(status) << c.sectorRow;
        EXPECT_EQ(status->firstWord, 128u);
        EXPECT_THAT(
            LogStatusRows(*status),
            ::testing::ElementsAre("-----------------  Log Status  -----------------", c.sectorRow,
                                   "max T: 3600, min T: 2573", "max D: 100, min D: -1",
                                   "max V: 0, min V: 7", "Datalog: Enable", "FIFO mode: Circular"));
        EXPECT_EQ(status->sectorsLeft, c.kept);
    }
}

TEST(LogMessagesTest, DisabledOneWayRows) {
    Bytes body = StatusBody({0x01, 0x00, 0x00, 0x00});
    // Bytes 32 and 33 follow eight 4-byte words: the logging flag, then the FIFO mode.
    body[32] = 0;
    body[33] = 0;
    const Bytes frame = StatusFrame(body);
    auto status = DecodeLogStatus(frame.data(), static_cast<int>(frame.size()) - 1);
    ASSERT_TRUE(status);
    const auto rows = LogStatusRows(*status);
    EXPECT_EQ(rows[5], "Datalog: Disable");
    EXPECT_EQ(rows[6], "FIFO mode: Oneway");
}

TEST(LogMessagesTest, OnlyAWholeGoodStatusFrameDecodes) {
    const Bytes good = StatusFrame(StatusBody({0x07, 0x00, 0x00, 0x00}));
    Bytes spoilt = good;
    spoilt[10] ^= 1;
    // The checksum and length agree with this 20-byte body, so its size alone must get it refused.
    const Bytes shortBody = StatusFrame(Bytes(20, 0));
    Bytes otherId = good;
    otherId[4] = 0x95;
    // XORing in the difference of the two ids keeps the checksum right, so the id is the sole
    // reason for refusal.
    otherId[otherId.size() - 3] ^= 0x94 ^ 0x95;
    const int counted = static_cast<int>(good.size()) - 1;
    EXPECT_TRUE(DecodeLogStatus(good.data(), counted));
    EXPECT_FALSE(DecodeLogStatus(spoilt.data(), counted));
    EXPECT_FALSE(DecodeLogStatus(otherId.data(), counted));
    EXPECT_FALSE(DecodeLogStatus(shortBody.data(), static_cast<int>(shortBody.size()) - 1));
    // Cut short: never read past what was received.
    EXPECT_FALSE(DecodeLogStatus(good.data(), counted - 5));
}

}  // namespace
}  // namespace orbilux
