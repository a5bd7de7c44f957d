/*
 * Feeds single lines, as the frame reader would hand them over, to the check that decides whether
 * a line answers a given request. CheckedPayload tests the frame itself, and AwaitedReply also
 * wants an id and a length that fit the request. Lines are passed with the count from CountOf, one
 * less than their size, because the reader does not count the LF. An accepted line gives back its
 * payload, from which the datum index is then taken.
 */
#include "protocol/reply_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "link/frame.h"
#include "protocol/datum_table.h"
#include "protocol/frame_count.h"
#include "protocol/message_ids.h"

namespace orbilux {
namespace {

// Works on its own copy. The checksum sits before CR and LF, three bytes from the end, and turning
// one bit is enough to make it wrong.
std::vector<uint8_t> WithBadChecksum(std::vector<uint8_t> frame) {
    frame[frame.size() - 3] ^= 0x01;
    return frame;
}

// A datum reply whose payload is `length` bytes: the index 0x0001, then filler.
Payload LongDatumReply(int length) {
    // `length` must be at least 3, since the next three lines write the id and the index.
    Payload payload(static_cast<size_t>(length), 0x55);
    payload[0] = MsgDatum;
    payload[1] = 0x00;
    payload[2] = 0x01;
    return payload;
}

// Exactly the 14 bytes a version reply must have, so cutting one off makes it too short.
const Payload kVersion = {MsgSoftwareVersion, 1, 0, 1, 2, 3, 0, 1, 2, 3, 0, 10, 11, 12};

// Each refused line misses in one respect, such as checksum, length, id or line end, so a failing
// case points to the rule that broke. Version and checksum replies are both good for either
// software query.
TEST(ReplyCheckTest, TakesOnlyTheAwaitedReplyWithinTheBuffer) {
    struct Case {
        const char* name;
        uint8_t request;
        std::vector<uint8_t> line;
        bool accepted;
    };
    const std::string nmea =
        "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69\r\n";
    const Case cases[] = {
        {"datum reply", MsgQueryDatum, BuildFrame({MsgDatum, 0x00, 0xCF}), true},
        {"datum reply with more bytes", MsgQueryDatum,
         BuildFrame({MsgDatum, 0x00, 0x01, 0x12, 0x34}), true},
        {"bad checksum", MsgQueryDatum, WithBadChecksum(BuildFrame({MsgDatum, 0x00, 0xCF})), false},
        {"short datum reply", MsgQueryDatum, BuildFrame({MsgDatum, 0x00}), false},
        {"id alone", MsgQueryDatum, BuildFrame({MsgDatum}), false},
        {"ack", MsgQueryDatum, BuildFrame({0x83, MsgQueryDatum}), false},
        {"nmea", MsgQueryDatum, std::vector<uint8_t>(nmea.begin(), nmea.end()), false},
        {"another query's reply", MsgQueryDatum, BuildFrame(kVersion), false},
        {"version to version query", MsgQuerySoftwareVersion, BuildFrame(kVersion), true},
        {"version to checksum query", MsgQuerySoftwareCrc, BuildFrame(kVersion), true},
        {"checksum to version query", MsgQuerySoftwareVersion,
         BuildFrame({MsgSoftwareCrc, 1, 0x12, 0x34}), true},
        {"version one byte short", MsgQuerySoftwareVersion,
         BuildFrame(Payload(kVersion.begin(), kVersion.end() - 1)), false},
        {"checksum one byte long", MsgQuerySoftwareCrc,
         BuildFrame({MsgSoftwareCrc, 1, 0x12, 0x34, 0x56}), false},
        {"register", MsgGetRegister, BuildFrame({MsgRegister, 1, 2, 3, 4}), true},
        {"short register", MsgGetRegister, BuildFrame({MsgRegister, 1, 2, 3}), false},
        {"a configuration awaits no reply", MsgConfigureDatum, BuildFrame({MsgDatum, 0, 1}), false},
        {"CR LF missing", MsgQueryDatum,
         [] {
             auto frame = BuildFrame({MsgDatum, 0x00, 0xCF});
             // This overwrites the LF. It lies just behind the counted bytes, so the check has to
             // look at that one byte as well.
             frame.back() = 0x00;
             return frame;
         }(),
         false},
        // The 16-bit length: a whole line buffer, its high byte set.
        {"reply of 293 bytes", MsgQueryDatum, BuildFrame(LongDatumReply(293)), true},
        {"checksum with CR LF", MsgQuerySoftwareCrc, BuildFrame({MsgSoftwareCrc, 1, 0x0D, 0x0A}),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 293-byte payload, length 0x0125, makes a frame of 300 bytes and a count of 299.
        const auto reply = AwaitedReply(c.request, c.line.data(), CountOf(c.line));
        ASSERT_EQ(reply.has_value(), c.accepted);
        if (reply) {
            // The payload, id first, without the frame around it.
            EXPECT_EQ(BuildFrame(*reply), c.line);
        }
    }
}

TEST(ReplyCheckTest, TheWholeFrameMustLieInsideWhatWasRead) {
    const auto frame = BuildFrame(LongDatumReply(95));
    // One byte fewer read than the frame needs: refused, though the bytes behind are right.
    EXPECT_TRUE(CheckedPayload(frame.data(), CountOf(frame)).has_value());
    // The payload of 95 bytes makes a frame of 102 and a count of 101. With 100 the frame no
    // longer fits, even though the missing byte is there in memory.
    EXPECT_FALSE(CheckedPayload(frame.data(), CountOf(frame) - 1).has_value());
    EXPECT_FALSE(AwaitedReply(MsgQueryDatum, frame.data(), CountOf(frame) - 1).has_value());
    // The length's high byte counts: a short datum reply whose length says 0x0103 is no reply.
    auto highByte = BuildFrame({MsgDatum, 0x00, 0xCF});
    // The length 0x0003 becomes 0x0103, that is 259. A check that read only the low byte would
    // still find a good short frame here.
    highByte[2] = 0x01;
    // The zeros make the line long enough for 259 bytes, so the refusal must come from the
    // contents and not from the count.
    highByte.resize(300, 0);
    EXPECT_FALSE(CheckedPayload(highByte.data(), CountOf(highByte)).has_value());
    // A header alone reads nothing past the count.
    const std::vector<uint8_t> header = {0xA0, 0xA1, 0x00, 0xFF, MsgDatum, 0x00, 0x00, 0x00};
    // The header announces 255 payload bytes, but the line has eight bytes in all. The count must
    // be compared before the checksum is worked out, or the read would run past the vector.
    EXPECT_FALSE(CheckedPayload(header.data(), CountOf(header)).has_value());
}

// The check accepts an index whether or not the table has it; only the number of rows tells them
// apart, five for 218 and two for 219.
TEST(ReplyCheckTest, ADatumReplyGivesItsIndexAnyIndexIncluded) {
    struct Case {
        Payload payload;
        int index;
        size_t rows;
    };
    const Case cases[] = {
        {{MsgDatum, 0x00, 0xCF}, 207, 5},
        {{MsgDatum, 0x00, 0xDA}, 218, 5},
        {{MsgDatum, 0x00, 0xDB}, 219, 2},
        {{MsgDatum, 0x01, 0x00}, 256, 2},
    };
    for (const auto& c : cases) {
        const auto frame = BuildFrame(c.payload);
        const auto reply = AwaitedReply(MsgQueryDatum, frame.data(), CountOf(frame));
        ASSERT_TRUE(reply.has_value()) << c.index;
        // The index is two bytes, high byte first, so 01 00 is 256 and not 1.
        EXPECT_EQ(DatumIndexOfReply(*reply), c.index);
        EXPECT_EQ(DatumReplyRows(c.index).size(), c.rows) << c.index;
    }
}

}  // namespace
}  // namespace orbilux
