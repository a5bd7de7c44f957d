#include "firmware/srecord.h"

#include <gtest/gtest.h>

namespace orbilux {
namespace {

TEST(SRecordTest, KnownRecordsParseAndFormatBackToTheSameLine) {
    struct Case {
        const char* line;
        SRecord record;
    };
    const Case cases[] = {
        {"S00F000068656C6C6F202020202000003C",
         {'0', 0x0000, {'h', 'e', 'l', 'l', 'o', ' ', ' ', ' ', ' ', ' ', 0, 0}}},
        {"S11F00007C0802A6900100049421FFF07C6C1B787C8C23783C6000003863000026",
         {'1', 0x0000, {0x7C, 0x08, 0x02, 0xA6, 0x90, 0x01, 0x00, 0x04, 0x94, 0x21,
                        0xFF, 0xF0, 0x7C, 0x6C, 0x1B, 0x78, 0x7C, 0x8C, 0x23, 0x78,
                        0x3C, 0x60, 0x00, 0x00, 0x38, 0x63, 0x00, 0x00}}},
        {"S5030003F9", {'5', 0x0003, {}}},
        {"S9030000FC", {'9', 0x0000, {}}},
        {"S70550000000AA", {'7', 0x50000000, {}}},
        {"S20701234501020389", {'2', 0x012345, {0x01, 0x02, 0x03}}},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseSRecord(c.line);
        ASSERT_TRUE(parsed) << c.line;
        EXPECT_EQ(*parsed, c.record) << c.line;
        EXPECT_EQ(FormatSRecord(c.record), c.line);
    }
    // Lower-case hex is read as well.
    EXPECT_EQ(ParseSRecord("S70550000000aa"), (SRecord{'7', 0x50000000, {}}));
}

TEST(SRecordTest, DamagedLinesAreNoRecords) {
    const char* lines[] = {
        "S9030000FD",                           // checksum off by one
        "S9040000FC",                           // count says one byte more
        "S9020000FC",                           // count too small for the address
        "S4030000FC",                           // no such type
        "X9030000FC",                           // not an S
        "S9030000F",                            // odd number of digits
        "S90300G0FC",                           // not hex
        "S9",                                   // nothing after the type
        "S00F000068656C6C6F20202020200000 3C",  // blank inside
        "",
    };
    for (const char* line : lines) {
        EXPECT_FALSE(ParseSRecord(line)) << '"' << line << '"';
    }
}

}  // namespace
}  // namespace orbilux
