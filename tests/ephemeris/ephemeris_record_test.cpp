/*
 * Checks the 86-byte ephemeris record, the frames that carry it and the files that store it. A
 * record is a two-byte SV number, high byte first, followed by 84 data bytes; RecordWithZeros
 * builds them with a chosen number of zeros. The frame tests go from record to frame and, through
 * Judge, back again, spoiling one property at a time. The file tests work in a directory of their
 * own and check that a writer leaves the target alone until Commit.
 */
#include "ephemeris/ephemeris_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ephemeris/ephemeris_file.h"
#include "link/frame.h"

namespace orbilux {
namespace {

// Turns space-separated hex pairs into bytes. Reading stops at the first token that is not hex, so
// a typing error shows up as a shorter vector.
std::vector<uint8_t> Hex(const std::string& text) {
    std::istringstream in(text);
    std::vector<uint8_t> bytes;
    unsigned value = 0;
    while (in >> std::hex >> value) {
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

// SV `sv` with `zeros` of its data bytes zero (the first ones), the rest counting up from 1.
EphemerisRecord RecordWithZeros(uint16_t sv, int zeros) {
    EphemerisRecord record;
    record.bytes[0] = static_cast<uint8_t>(sv >> 8);
    record.bytes[1] = static_cast<uint8_t>(sv);
    for (int i = 0; i < kEphemerisDataSize; ++i) {
        // The non-zero values run from 1 to 250 and cannot wrap to 0, so the record has exactly
        // the requested number of zero data bytes.
        record.bytes[2 + i] = i < zeros ? 0 : static_cast<uint8_t>(1 + i % 250);
    }
    return record;
}

TEST(EphemerisRecordTest, RequestsForAllAndOneSv) {
    // The byte after the id selects the SV, with 0 for all of them. For SV 5 the XOR is 30 ^ 05 =
    // 35.
    EXPECT_EQ(GetEphemerisFrame(0), Hex("A0 A1 00 02 30 00 30 0D 0A"));
    EXPECT_EQ(GetEphemerisFrame(5), Hex("A0 A1 00 02 30 05 35 0D 0A"));
}

TEST(EphemerisRecordTest, RecordFramesCarryTheRecordUnderTheirId) {
    // An SV number above 255 makes both of its bytes non-zero, so swapping or dropping one would
    // show.
    const EphemerisRecord record = RecordWithZeros(0x0107, 10);
    const struct {
        std::vector<uint8_t> frame;
        uint8_t id;
    } cases[] = {{SetEphemerisFrame(record), 0x31},
                 {SetPredictedEphemerisFrame(record), 0x32},
                 {EphemerisDataFrame(record), 0xB1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        ASSERT_EQ(c.frame.size(), 94u);
        EXPECT_EQ(c.frame[2], 0x00);
        // The length is the id plus the 86 record bytes. Four bytes before the payload and three
        // after it bring the frame to 94.
        EXPECT_EQ(c.frame[3], 87);
        EXPECT_EQ(c.frame[4], c.id);
        EXPECT_TRUE(std::equal(record.bytes.begin(), record.bytes.end(), c.frame.begin() + 5));
        uint8_t xorOfPayload = 0;
        // The payload lies at indexes 4 to 90, which puts its XOR at 91 and the line end at 92 and
        // 93.
        for (int i = 4; i < 91; ++i) {
            xorOfPayload ^= c.frame[i];
        }
        EXPECT_EQ(c.frame[91], xorOfPayload);
    }
    EXPECT_EQ(record.SvNumber(), 0x0107);
}

TEST(EphemerisRecordTest, EmptyAboveSixtyZeroDataBytes) {
    const struct {
        int zeros;
        bool empty;
    } cases[] = {{0, false}, {60, false}, {61, true}, {84, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zeros);
        EXPECT_EQ(RecordWithZeros(3, c.zeros).IsEmpty(), c.empty);
    }
    // The SV number bytes are not data: zero there does not count.
    EphemerisRecord svZero = RecordWithZeros(0, 60);
    // Counting the two SV bytes would give 62 zeros and wrongly call this record empty.
    EXPECT_FALSE(svZero.IsEmpty());
}

TEST(EphemerisRecordTest, FileSizes) {
    const struct {
        uintmax_t size;
        bool taken;
    } cases[] = {{86, true}, {2752, true}, {0, false}, {85, false}, {87, false}, {2753, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(IsEphemerisFileSize(c.size), c.taken);
    }
}

// A data frame as the frame reader hands it over: exactly its bytes, counted through the CR.
std::optional<EphemerisRecord> Judge(const std::vector<uint8_t>& frame) {
    // A copy of exactly the frame's size, so a read past it is caught by the address sanitizer.
    std::vector<uint8_t> exact(frame);
    return EphemerisRecordOfFrame(exact.data(), static_cast<int>(exact.size()) - 1);
}

TEST(EphemerisRecordTest, OnlyAWholeGoodDataFrameIsARecord) {
    const EphemerisRecord record = RecordWithZeros(12, 5);
    const auto good = EphemerisDataFrame(record);

    auto badXor = good;
    badXor[91] ^= 0x01;
    // Length byte 16 and an XOR over the 16 bytes it names: good as a frame of its own size.
    std::vector<uint8_t> shortPayload(good.begin() + 4, good.begin() + 4 + 16);
    // This frame is 23 bytes long and consistent in itself, so a valid checksum alone must not
    // make it a record.
    const auto sixteen = BuildFrame(shortPayload);
    // The same 16-byte frame padded out to 94 bytes as a read might return it.
    auto sixteenPadded = sixteen;
    // Now the received size is right but the length field still says 16, so the size alone must
    // not be enough either.
    sixteenPadded.resize(94, 0);
    auto lengthFF = good;
    lengthFF[3] = 0xFF;
    auto lengthHigh = good;
    // The length becomes 0x0157. Its low byte is still 87, so a check that ignored the high byte
    // would accept the frame.
    lengthHigh[2] = 0x01;
    auto otherId = EphemerisDataFrame(record);
    otherId[4] = 0xB2;
    // The XOR is adjusted for the new id, which leaves the id as the only fault.
    otherId[91] ^= 0xB1 ^ 0xB2;
    auto noLineEnd = good;
    // Index 93 lies just past the count that Judge passes. Refusing this frame means reading that
    // byte, so a caller's buffer must hold one byte beyond the count.
    noLineEnd[93] = 0x00;

    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        bool isRecord;
    } cases[] = {
        {"good", good, true},
        {"bad XOR", badXor, false},
        {"length 0x10, XOR of 16 bytes", sixteen, false},
        {"length 0x10 read into 94 bytes", sixteenPadded, false},
        {"length 0xFF", lengthFF, false},
        {"length 0x157", lengthHigh, false},
        {"other id", otherId, false},
        {"no LF", noLineEnd, false},
        {"set ephemeris", SetEphemerisFrame(record), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Judge(c.frame);
        ASSERT_EQ(result.has_value(), c.isRecord);
        if (result) {
            EXPECT_EQ(*result, record);
        }
    }
}

// Gives each test an empty directory named after the process and the test, so parallel runs do not
// share files. Tests can then count directory entries to find anything a writer left behind.
class EphemerisFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("eph-file-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, since the tests count
        // the files here.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto path = (m_dir / name).string();
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // A file that cannot be opened reads as empty, the same as one without bytes.
    static std::vector<uint8_t> Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    size_t FilesInDir() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_dir),
                                                 std::filesystem::directory_iterator()));
    }

    std::filesystem::path m_dir;
};

TEST_F(EphemerisFileTest, ReadsOneOrAllRecordsAndRefusesOtherSizes) {
    std::vector<uint8_t> all;
    for (int sv = 1; sv <= 32; ++sv) {
        // Each record has as many zeros as its SV number, so all 32 differ and a wrong order or
        // offset shows in the comparison.
        const auto r = RecordWithZeros(static_cast<uint16_t>(sv), sv);
        all.insert(all.end(), r.bytes.begin(), r.bytes.end());
    }
    const struct {
        const char* name;
        size_t size;
        EphemerisFileStatus status;
    } cases[] = {{"one", 86, EphemerisFileStatus::Read},
                 {"all", 2752, EphemerisFileStatus::Read},
                 {"empty", 0, EphemerisFileStatus::WrongSize},
                 {"87", 87, EphemerisFileStatus::WrongSize},
                 {"2753", 2753, EphemerisFileStatus::WrongSize}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = all;
        // Cuts the full file short or pads it with 7s: 2753 is the 32 records plus one stray byte.
        bytes.resize(c.size, 7);
        std::vector<EphemerisRecord> records;
        std::string why;
        EXPECT_EQ(ReadEphemerisFile(Write(c.name, bytes), records, why), c.status);
        if (c.status == EphemerisFileStatus::Read) {
            ASSERT_EQ(records.size(), c.size / 86);
            EXPECT_EQ(records.back(), RecordWithZeros(static_cast<uint16_t>(records.size()),
                                                      static_cast<int>(records.size())));
        } else {
            EXPECT_TRUE(records.empty());
        }
    }
    std::vector<EphemerisRecord> records;
    std::string why;
    EXPECT_EQ(ReadEphemerisFile((m_dir / "missing.log").string(), records, why),
              EphemerisFileStatus::CannotOpen);
    EXPECT_NE(why.find("missing.log"), std::string::npos);
    // On Linux a directory can be opened for reading and fails only at the read, yet it must still
    // be reported as CannotOpen.
    EXPECT_EQ(ReadEphemerisFile(m_dir.string(), records, why), EphemerisFileStatus::CannotOpen);
}

TEST_F(EphemerisFileTest, TargetChangesOnlyOnCommit) {
    const std::vector<uint8_t> before{1, 2, 3};
    const auto target = Write("eph.log", before);
    const auto a = RecordWithZeros(1, 0);
    const auto b = RecordWithZeros(2, 0);
    std::string why;
    {
        // The inner scope destroys this writer without a Commit, which must discard its new file
        // and keep the three old bytes.
        EphemerisFileWriter writer;
        ASSERT_TRUE(writer.Begin(target, why)) << why;
        ASSERT_TRUE(writer.Append(a));
        EXPECT_EQ(Contents(target), before);
        // Not committed: the old file stays, the new one goes.
    }
    EXPECT_EQ(Contents(target), before);
    EXPECT_EQ(FilesInDir(), 1u);

    EphemerisFileWriter writer;
    ASSERT_TRUE(writer.Begin(target, why)) << why;
    ASSERT_TRUE(writer.Append(a));
    ASSERT_TRUE(writer.Append(b));
    EXPECT_EQ(writer.RecordCount(), 2);
    ASSERT_TRUE(writer.Commit(why)) << why;
    std::vector<uint8_t> expected(a.bytes.begin(), a.bytes.end());
    expected.insert(expected.end(), b.bytes.begin(), b.bytes.end());
    EXPECT_EQ(Contents(target), expected);
    // The writer is still alive here, so Commit itself has to leave no second file beside the
    // target.
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(EphemerisFileTest, RefusesATargetItCannotCreate) {
    std::string why;
    EphemerisFileWriter writer;
    EXPECT_FALSE(writer.Begin((m_dir / "no-such-dir" / "eph.log").string(), why));
    EXPECT_NE(why.find("no-such-dir"), std::string::npos);
    // The same writer is tried again after a failed Begin, this time with an existing directory as
    // the target.
    EXPECT_FALSE(writer.Begin(m_dir.string(), why));
    EXPECT_EQ(FilesInDir(), 0u);
}

}  // namespace
}  // namespace orbilux
