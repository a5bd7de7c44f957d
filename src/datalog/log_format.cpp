/*
 * Converts between log bytes and fixes, one record at a time. The decoder reads the header word,
 * derives the kind and length from it, and then either replaces its running fix (full), adds to it
 * (difference) or leaves it alone (empty). Records must therefore be fed in log order, with the
 * caller advancing by the returned length. The append functions write the same bit layout in
 * reverse, so a change to one side needs the matching change to the other.
 */
#include "datalog/log_format.h"

namespace orbilux {

namespace {

uint16_t Word(const uint8_t* data) {
    return static_cast<uint16_t>((data[0] << 8) | data[1]);
}

// Low word first, each word big-endian.
int32_t Signed32(const uint8_t* data) {
    // For example, 70000 is 0x00011170 and is stored as the bytes 11 70 00 01. The value is
    // assembled unsigned so that the shift cannot touch a sign bit.
    const uint32_t value = (static_cast<uint32_t>(Word(data + 2)) << 16) | Word(data);
    return static_cast<int32_t>(value);
}

void PutWord(std::vector<uint8_t>& out, unsigned word) {
    out.push_back(static_cast<uint8_t>((word >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(word & 0xFF));
}

void PutSigned32(std::vector<uint8_t>& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    PutWord(out, bits & 0xFFFF);
    PutWord(out, bits >> 16);
}

}  // namespace

LogRecordKind LogRecordKindOf(uint16_t header) {
    switch (header >> 14) {
        case 1:
            return LogRecordKind::Full;
        case 2:
            return LogRecordKind::Difference;
        default:
            return LogRecordKind::Empty;
    }
}

size_t LogRecordBytes(LogRecordKind kind) {
    switch (kind) {
        case LogRecordKind::Full:
            return kLogFullRecordBytes;
        case LogRecordKind::Difference:
            return kLogDifferenceRecordBytes;
        case LogRecordKind::Empty:
            break;
    }
    return kLogEmptyRecordBytes;
}

int LogDifferenceFromCode(unsigned code) {
    code &= 0x3FF;
    // Negative codes are not two's complement: 512 gives -1 and 1023 gives -512.
    return code <= 511 ? static_cast<int>(code) : 511 - static_cast<int>(code);
}

bool LogCodeFromDifference(int difference, unsigned& code) {
    // On a refusal `code` is left untouched, so the caller's initial value remains.
    if (difference < kLogDifferenceMin || difference > kLogDifferenceMax) {
        return false;
    }
    code = difference >= 0 ? static_cast<unsigned>(difference)
                           : static_cast<unsigned>(511 - difference);
    return true;
}

LogDecoder::Step LogDecoder::Next(const uint8_t* data, size_t size, size_t& used) {
    used = 0;
    if (size == 0) {
        return Step::End;
    }
    if (size < 2) {
        return Step::Cut;
    }
    // Must come before the kind is taken: the top bits of FF FF are 11, which would otherwise read
    // as an empty record.
    if (data[0] == 0xFF && data[1] == 0xFF) {
        return Step::End;
    }
    const uint16_t header = Word(data);
    const LogRecordKind kind = LogRecordKindOf(header);
    const size_t length = LogRecordBytes(kind);
    if (size < length) {
        return Step::Cut;
    }
    // Set once the whole record is known to be present, so a skipped record can still be stepped
    // over, while End and Cut leave it at 0.
    used = length;
    switch (kind) {
        case LogRecordKind::Full: {
            const uint16_t w1 = Word(data + 2);
            const uint16_t w2 = Word(data + 4);
            m_fix.speed = header & 0x3FF;
            m_fix.week = w1 >> 6;
            // The time is split 16 + 4 bits: 345678 is 0x5464E, stored as 0x5464 in W2 and 0xE in
            // the low bits of W1.
            m_fix.timeOfWeek = (static_cast<uint32_t>(w2) << 4) | (w1 & 0xF);
            m_fix.x = Signed32(data + 6);
            m_fix.y = Signed32(data + 10);
            m_fix.z = Signed32(data + 14);
            m_fix.dx = m_fix.dy = m_fix.dz = 0;
            m_hasPosition = true;
            return Step::Fix;
        }
        case LogRecordKind::Difference: {
            if (!m_hasPosition) {
                return Step::Skipped;
            }
            const uint16_t w1 = Word(data + 2);
            const uint16_t w2 = Word(data + 4);
            const uint16_t w3 = Word(data + 6);
            m_fix.speed = header & 0x3FF;
            // Only the seconds advance here; the week stays that of the last full record, which is
            // why the encoder writes a full record when the week changes.
            m_fix.timeOfWeek += w1;
            m_fix.dx = static_cast<int16_t>(LogDifferenceFromCode(w2 & 0x3FF));
            m_fix.dy = static_cast<int16_t>(LogDifferenceFromCode(w3 & 0x3FF));
            // The dZ code is shared between the spare upper bits of two words. For -100 the code
            // is 611: W2 holds its low six bits, 35, and W3 the high four, 9; (9 << 6) | 35 is 611
            // again, and 511 - 611 gives -100.
            const unsigned dzCode = (w2 >> 10) | (((w3 >> 10) & 0xF) << 6);
            m_fix.dz = static_cast<int16_t>(LogDifferenceFromCode(dzCode));
            // Wrapping like the receiver's 32-bit registers, without signed overflow.
            m_fix.x = static_cast<int32_t>(static_cast<uint32_t>(m_fix.x) +
                                           static_cast<uint32_t>(static_cast<int32_t>(m_fix.dx)));
            m_fix.y = static_cast<int32_t>(static_cast<uint32_t>(m_fix.y) +
                                           static_cast<uint32_t>(static_cast<int32_t>(m_fix.dy)));
            m_fix.z = static_cast<int32_t>(static_cast<uint32_t>(m_fix.z) +
                                           static_cast<uint32_t>(static_cast<int32_t>(m_fix.dz)));
            return Step::Fix;
        }
        case LogRecordKind::Empty:
            break;
    }
    // An empty record repeats the whole state, including the differences of the record before it.
    return m_hasPosition ? Step::Fix : Step::Skipped;
}

void AppendLogFullRecord(std::vector<uint8_t>& out, const LogFix& fix) {
    PutWord(out, 0x4000u | (fix.speed & 0x3FFu));
    PutWord(out, ((fix.week & 0x3FFu) << 6) | (fix.timeOfWeek & 0xFu));
    PutWord(out, (fix.timeOfWeek >> 4) & 0xFFFFu);
    PutSigned32(out, fix.x);
    PutSigned32(out, fix.y);
    PutSigned32(out, fix.z);
}

void AppendLogDifferenceRecord(std::vector<uint8_t>& out, int speed, uint32_t secondsToAdd, int dx,
                               int dy, int dz) {
    unsigned cx = 0;
    unsigned cy = 0;
    unsigned cz = 0;
    // The results are not checked here: a difference out of range would be written as code 0, so
    // callers test the range first.
    LogCodeFromDifference(dx, cx);
    LogCodeFromDifference(dy, cy);
    LogCodeFromDifference(dz, cz);
    PutWord(out, 0x8000u | (static_cast<unsigned>(speed) & 0x3FFu));
    PutWord(out, secondsToAdd & 0xFFFFu);
    PutWord(out, cx | ((cz & 0x3Fu) << 10));
    PutWord(out, cy | ((cz >> 6) << 10));
}

void AppendLogEmptyRecord(std::vector<uint8_t>& out) {
    PutWord(out, 0);
}

}  // namespace orbilux
