/*
 * Tests the binary log format in both directions. The decoder is first held to hand-written bytes;
 * after that it serves to check the encoder: Drive makes up fixes, LogEncoder packs them,
 * DecodeAll unpacks them, WithoutRepeats drops the padding and SameFix compares what is left. A
 * difference record builds on the fix before it, so a log has to go through one decoder in order,
 * and nothing can be decoded until a full record has come.
 */
#include "datalog/log_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "datalog/log_encoder.h"

namespace orbilux::test {
namespace {

// Codes 0 to 511 stand for themselves and 512 to 1023 for 511 - code, so 512 is -1 and 1023 is
// -512. This is not two's complement, where 1023 would be -1.
TEST(LogDifferenceCode, BothWays) {
    struct Case {
        unsigned code;
        int difference;
    };
    const Case cases[] = {{0, 0},    {1, 1},    {3, 3},       {511, 511},
                          {512, -1}, {513, -2}, {1022, -511}, {1023, -512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LogDifferenceFromCode(c.code), c.difference);
        // Lies outside the code range, so a call that succeeds without setting the code is
        // noticed.
        unsigned code = 9999;
        ASSERT_TRUE(LogCodeFromDifference(c.difference, code));
        EXPECT_EQ(code, c.code);
    }
    unsigned code = 0;
    // The first values beyond either end of the range; the encoder needs a full record for such a
    // step.
    EXPECT_FALSE(LogCodeFromDifference(512, code));
    EXPECT_FALSE(LogCodeFromDifference(-513, code));
}

std::vector<uint8_t> Hex(std::initializer_list<int> bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(LogDecoder, KnownRecordsAndTheirEnds) {
    LogDecoder decoder;
    size_t used = 0;
    // The top two bits of the first byte give the kind, 01 for a full record, and 0x19 = 25 is the
    // speed. Week 476 is 1500 - 1024, as the decoder gives the week modulo 1024.
    const auto full = Hex({0x40, 0x19, 0x77, 0x0D, 0x00, 0x00, 0xE2, 0xAD, 0xFF, 0xD1, 0x40, 0x89,
                           0x00, 0x4B, 0xE1, 0x38, 0x00, 0x28});
    ASSERT_EQ(decoder.Next(full.data(), full.size(), used), LogDecoder::Step::Fix);
    EXPECT_EQ(used, 18u);
    EXPECT_EQ(decoder.Fix(), (LogFix{476, 13, -3022163, 4931721, 2679096, 0, 0, 0, 25}));

    // Kind 10, a difference: speed 0x1E = 30, one second added, and the codes 3, 513 and 5 for
    // steps of +3, -2 and +5. So x goes from -3022163 to -3022160 and y from 4931721 to 4931719.
    // The speed is the new value, not a step.
    const auto difference = Hex({0x80, 0x1E, 0x00, 0x01, 0x14, 0x03, 0x02, 0x01});
    ASSERT_EQ(decoder.Next(difference.data(), difference.size(), used), LogDecoder::Step::Fix);
    EXPECT_EQ(used, 8u);
    EXPECT_EQ(decoder.Fix(), (LogFix{476, 14, -3022160, 4931719, 2679101, 3, -2, 5, 30}));

    // Kinds 00 and 11 are empty records: the same fix again.
    for (const auto& empty : {Hex({0x00, 0x00}), Hex({0xC1, 0x23}), Hex({0xFF, 0x00})}) {
        // FF 00 has the same first byte as the end mark FF FF and still counts as an empty record,
        // so both bytes must be looked at.
        ASSERT_EQ(decoder.Next(empty.data(), empty.size(), used), LogDecoder::Step::Fix);
        EXPECT_EQ(used, 2u);
        EXPECT_EQ(decoder.Fix(), (LogFix{476, 14, -3022160, 4931719, 2679101, 3, -2, 5, 30}));
    }

    // FF FF ends the log even with more bytes behind it, and so does having no bytes left. A
    // record that is only partly there, from 1 byte up to one short of its length, is a cut
    // instead, and `used` is then 0 so that a caller's offset stays at its start.
    const auto end = Hex({0xFF, 0xFF, 0x40, 0x00});
    EXPECT_EQ(decoder.Next(end.data(), end.size(), used), LogDecoder::Step::End);
    EXPECT_EQ(decoder.Next(end.data(), 0, used), LogDecoder::Step::End);
    EXPECT_EQ(decoder.Next(full.data(), 1, used), LogDecoder::Step::Cut);
    EXPECT_EQ(decoder.Next(full.data(), 17, used), LogDecoder::Step::Cut);
    EXPECT_EQ(decoder.Next(difference.data(), 7, used), LogDecoder::Step::Cut);
    EXPECT_EQ(used, 0u);
}

TEST(LogDecoder, RecordsBeforeTheFirstFullRecordAreSkipped) {
    LogDecoder decoder;
    size_t used = 0;
    const auto difference = Hex({0x80, 0x1E, 0x00, 0x01, 0x14, 0x03, 0x02, 0x01});
    const auto empty = Hex({0x00, 0x00});
    // A skipped record still reports its length, so the caller can step over it to the next one.
    EXPECT_EQ(decoder.Next(difference.data(), difference.size(), used), LogDecoder::Step::Skipped);
    EXPECT_EQ(used, 8u);
    EXPECT_EQ(decoder.Next(empty.data(), empty.size(), used), LogDecoder::Step::Skipped);
    EXPECT_FALSE(decoder.HasPosition());
}

// A drive with everything that forces a full record: a jump beyond the difference range, a long
// pause, a new week, and a time of week starting over.
std::vector<LoggedFix> Drive() {
    std::vector<LoggedFix> fixes;
    // Carried from one round to the next, so each fix is a step from the one before and the
    // changes made at 1000 and 2000 last.
    LoggedFix fix{2345, 600000, -3022163, 4931721, 2679096, 0};
    for (int i = 0; i < 3000; ++i) {
        fix.timeOfWeek += 1 + (i % 7 == 0 ? 4 : 0);
        if (fix.timeOfWeek >= 604800) {
            fix.timeOfWeek -= 604800;
            ++fix.gpsWeek;
        }
        fix.x += static_cast<int32_t>(std::lround(300 * std::sin(i * 0.01)));
        // The steps in y and z reach for the limits of a difference, -512 to 511, without passing
        // them, so they force no full record.
        fix.y += static_cast<int32_t>(std::lround(-511 * std::cos(i * 0.013)));
        fix.z += (i % 2 == 0) ? 511 : -512;
        // Runs past 1023 on purpose: fix 29 has 29 * 37 = 1073, which comes back from the decoder
        // as 1023.
        fix.speed = (i * 37) % 1100;
        if (i == 1000) {
            fix.x += 5000;
        }
        if (i == 2000) {
            // Comes after the week check, so fix 2000 is stored with time 673145, past the week's
            // end, and fix 2001 wraps to 68346 in the next week. That gives two separate reasons
            // for a full record, one after the other.
            fix.timeOfWeek += 70000;
        }
        fixes.push_back(fix);
    }
    return fixes;
}

// Decodes a whole log, one entry per record decoded as a fix.
struct Decoded {
    std::vector<LogFix> fixes;
    int64_t skipped = 0;
    // Offsets where a record crossed a sector boundary.
    std::vector<size_t> crossings;
};
Decoded DecodeAll(const std::vector<uint8_t>& log) {
    Decoded decoded;
    LogDecoder decoder;
    size_t at = 0;
    while (true) {
        size_t used = 0;
        const LogDecoder::Step step = decoder.Next(log.data() + at, log.size() - at, used);
        // A cut has to end the loop too, since it moves `at` by nothing. The checks then demand a
        // real end, exactly at the last byte.
        if (step == LogDecoder::Step::End || step == LogDecoder::Step::Cut) {
            EXPECT_EQ(step, LogDecoder::Step::End);
            EXPECT_EQ(at, log.size());
            break;
        }
        // Compares the sectors of the record's first and last byte. With the - 1, a record that
        // ends just at a sector's edge does not count as crossing.
        if (at / kLogSectorBytes != (at + used - 1) / kLogSectorBytes) {
            decoded.crossings.push_back(at);
        }
        at += used;
        if (step == LogDecoder::Step::Skipped) {
            ++decoded.skipped;
        } else {
            decoded.fixes.push_back(decoder.Fix());
        }
    }
    return decoded;
}

// What the decoder gives back for a fix: the week modulo 1024 and the speed held at 1023.
bool SameFix(const LogFix& got, const LoggedFix& want) {
    return got.week == want.gpsWeek % 1024 && got.timeOfWeek == want.timeOfWeek &&
           got.x == want.x && got.y == want.y && got.z == want.z &&
           got.speed == std::min(want.speed, 1023);
}

// Padding repeats the fix before; drop those repeats to get one entry per fix logged.
std::vector<LogFix> WithoutRepeats(const std::vector<LogFix>& fixes) {
    std::vector<LogFix> out;
    for (const LogFix& fix : fixes) {
        // Only neighbours are compared. This loses no real fix as long as each logged fix differs
        // from the one before, which holds in these tests because time moves on with each.
        if (out.empty() || !(out.back() == fix)) {
            out.push_back(fix);
        }
    }
    return out;
}

TEST(LogEncoder, RoundTripGivesBackEveryFixExactly) {
    const std::vector<LoggedFix> drive = Drive();
    LogEncoder encoder;
    for (const LoggedFix& fix : drive) {
        ASSERT_TRUE(encoder.Add(fix));
    }
    const Decoded decoded = DecodeAll(encoder.Bytes());
    // The encoder fills the rest of a sector with empty records when the next record does not fit,
    // so no record lies across the edge.
    EXPECT_TRUE(decoded.crossings.empty());
    EXPECT_EQ(decoded.skipped, 0);
    const std::vector<LogFix> fixes = WithoutRepeats(decoded.fixes);
    ASSERT_EQ(fixes.size(), drive.size());
    for (size_t i = 0; i < drive.size(); ++i) {
        ASSERT_TRUE(SameFix(fixes[i], drive[i])) << "fix " << i;
    }
    // Beyond the regular full record per 60 differences: the jump, the pause, the new week.
    EXPECT_GE(encoder.FullRecords(), 3000 / 61 + 3);
    EXPECT_LE(encoder.FullRecords(), 3000 / 61 + 6);
    // Padding is counted as neither kind, so the two counts add up to the fixes logged.
    EXPECT_EQ(encoder.FullRecords() + encoder.DifferenceRecords(), 3000);
    EXPECT_GT(encoder.SectorsUsed(), 1);
}

TEST(LogEncoder, FullRecordInterval) {
    struct Case {
        int every;
        int64_t fulls;
    };
    // The option is the number of differences between two full records: 0 makes all 100 full, 1
    // makes every other one full, 60 puts them at fixes 0 and 61, and 99 leaves just the first.
    for (const Case c : {Case{0, 100}, Case{1, 50}, Case{60, 2}, Case{99, 1}}) {
        SCOPED_TRACE(c.every);
        LogEncoder encoder({.fullRecordEvery = c.every});
        // Time and x move by 1 a step, so nothing but the interval calls for a full record.
        LoggedFix fix{1500, 0, 1000, 2000, 3000, 10};
        for (int i = 0; i < 100; ++i) {
            ++fix.timeOfWeek;
            ++fix.x;
            ASSERT_TRUE(encoder.Add(fix));
        }
        EXPECT_EQ(encoder.FullRecords(), c.fulls);
        const std::vector<LogFix> fixes = WithoutRepeats(DecodeAll(encoder.Bytes()).fixes);
        ASSERT_EQ(fixes.size(), 100u);
        EXPECT_TRUE(SameFix(fixes.back(), fix));
    }
}

TEST(LogEncoder, CircularLogDropsTheOldestSector) {
    const std::vector<LoggedFix> drive = Drive();
    // Sectors of about 500 records and a full record per 300: the oldest sector kept opens in
    // the middle of a run of difference records.
    LogEncoder encoder({.fullRecordEvery = 300, .maxSectors = 2, .circular = true});
    for (const LoggedFix& fix : drive) {
        ASSERT_TRUE(encoder.Add(fix));
        ASSERT_LE(encoder.SectorsUsed(), 2);
    }
    const std::vector<uint8_t>& log = encoder.Bytes();
    ASSERT_GT(log.size(), kLogSectorBytes);
    // The first two bytes, high byte first, show the kind of the opening record. It must be a
    // difference, or the skipping checked below would not be tested.
    EXPECT_EQ(LogRecordKindOf(static_cast<uint16_t>((log[0] << 8) | log[1])),
              LogRecordKind::Difference);
    const Decoded decoded = DecodeAll(log);
    EXPECT_TRUE(decoded.crossings.empty());
    EXPECT_GT(decoded.skipped, 0);
    const std::vector<LogFix> fixes = WithoutRepeats(decoded.fixes);
    ASSERT_FALSE(fixes.empty());
    // The fixes kept must be the newest ones without a gap, so they are lined up with the end of
    // the drive.
    const size_t first = drive.size() - fixes.size();
    for (size_t i = 0; i < fixes.size(); ++i) {
        ASSERT_TRUE(SameFix(fixes[i], drive[first + i])) << "fix " << i;
    }
}

TEST(LogEncoder, OneWayLogStopsWhenFull) {
    const std::vector<LoggedFix> drive = Drive();
    LogEncoder encoder({.fullRecordEvery = 60, .maxSectors = 1, .circular = false});
    size_t taken = 0;
    // Ends at the first fix refused, so `taken` is both the number stored and the index of that
    // fix.
    while (taken < drive.size() && encoder.Add(drive[taken])) {
        ++taken;
    }
    ASSERT_LT(taken, drive.size());
    // A copy, because Bytes gives a reference: after the next Add the log would otherwise be
    // compared with itself.
    const std::vector<uint8_t> full = encoder.Bytes();
    EXPECT_FALSE(encoder.Add(drive[taken + 1]));
    EXPECT_EQ(encoder.Bytes(), full);
    EXPECT_EQ(encoder.SectorsUsed(), 1);
    // The sector is used up to the last record that fitted.
    EXPECT_GT(full.size(), kLogSectorBytes - kLogFullRecordBytes);
    const std::vector<LogFix> fixes = WithoutRepeats(DecodeAll(full).fixes);
    ASSERT_EQ(fixes.size(), taken);
    for (size_t i = 0; i < taken; ++i) {
        ASSERT_TRUE(SameFix(fixes[i], drive[i])) << "fix " << i;
    }
    // Clearing makes room again and also forgets the last fix, so the next record has nothing to
    // differ from and must be a full one.
    encoder.Clear();
    EXPECT_TRUE(encoder.Bytes().empty());
    EXPECT_TRUE(encoder.Add(drive[0]));
    EXPECT_EQ(encoder.Bytes().size(), kLogFullRecordBytes);
}

}  // namespace
}  // namespace orbilux::test
