#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbilux {

// The data logger's record format, read and written in this one place.
//
// A log is records back to back. 16-bit words are big-endian; a 32-bit value is two words, the
// less significant word first. The header word H opens every record; bits 15–14 give its kind:
//   01 full record        18 bytes  H, W1 = week (bits 15–6) | time of week bits 3–0,
//                                   W2 = time of week bits 19–4, then X, Y, Z (signed 32-bit m)
//   10 difference record   8 bytes  H, W1 = seconds to add, W2 = dX code | dZ code bits 5–0 << 10,
//                                   W3 = dY code | dZ code bits 9–6 << 10
//   00, 11 empty record    2 bytes  H only: the fix before, again
// H bits 9–0 are the speed in both non-empty kinds. The header bytes FF FF (erased flash) end the
// log. A 10-bit difference code c means c for c ≤ 511 and 511 − c for c ≥ 512 (−1 … −512).
// The logger writes 4096-byte sectors.

inline constexpr size_t kLogFullRecordBytes = 18;
inline constexpr size_t kLogDifferenceRecordBytes = 8;
inline constexpr size_t kLogEmptyRecordBytes = 2;
inline constexpr size_t kLogSectorBytes = 4096;
inline constexpr int kLogSpeedMax = 1023;
inline constexpr int kLogDifferenceMin = -512;
inline constexpr int kLogDifferenceMax = 511;
inline constexpr uint32_t kLogTimeOfWeekMax = 0xFFFFF;
inline constexpr uint32_t kLogSecondsToAddMax = 0xFFFF;

enum class LogRecordKind : uint8_t { Full, Difference, Empty };

LogRecordKind LogRecordKindOf(uint16_t header);
size_t LogRecordBytes(LogRecordKind kind);

// The signed difference a 10-bit code stands for, and back (false outside −512 … 511).
int LogDifferenceFromCode(unsigned code);
bool LogCodeFromDifference(int difference, unsigned& code);

// One decoded position of the log: the decoder's state after a record.
struct LogFix {
    // The GPS week as stored (modulo 1024).
    uint16_t week = 0;
    uint32_t timeOfWeek = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    // The differences the last difference record added (0 after a full record).
    int16_t dx = 0;
    int16_t dy = 0;
    int16_t dz = 0;
    uint16_t speed = 0;

    bool operator==(const LogFix&) const = default;
};

// Reads a log record by record and keeps the decoder's state. Records before the first full
// record have no position to start from; they are reported as skipped, not as fixes.
class LogDecoder {
public:
    enum class Step {
        // A record was decoded; Fix() holds the position it gives.
        Fix,
        // A difference or empty record before the first full record.
        Skipped,
        // No bytes left, or the end marker FF FF.
        End,
        // The bytes end inside a record (or inside a header); that record is not decoded.
        Cut,
    };

    // Decodes the record at the start of `data` (`size` bytes left); `used` gets its length.
    Step Next(const uint8_t* data, size_t size, size_t& used);
    const LogFix& Fix() const { return m_fix; }
    bool HasPosition() const { return m_hasPosition; }

private:
    LogFix m_fix;
    bool m_hasPosition = false;
};

// Appends one record in the layout above. Values must already be in range (the encoder checks).
void AppendLogFullRecord(std::vector<uint8_t>& out, const LogFix& fix);
void AppendLogDifferenceRecord(std::vector<uint8_t>& out, int speed, uint32_t secondsToAdd, int dx,
                               int dy, int dz);
void AppendLogEmptyRecord(std::vector<uint8_t>& out);

}  // namespace orbilux
