#pragma once

#include <cstdint>
#include <vector>

#include "datalog/log_format.h"

namespace orbilux {

// One fix for the logger: the full GPS week, whole seconds of the week, ECEF metres and the
// speed figure the logger keeps (clamped to 0 … 1023).
struct LoggedFix {
    int gpsWeek = 0;
    uint32_t timeOfWeek = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int speed = 0;
};

struct LogEncoderOptions {
    // A full record after this many difference records in a row (at least 0).
    int fullRecordEvery = 60;
    // 0: no limit. Otherwise the log holds at most this many sectors.
    int maxSectors = 0;
    // When full: true drops the oldest sector, false refuses further fixes.
    bool circular = true;
};

// Turns fixes into the logger's records (the layout is in log_format.h), the way the receiver's
// logger fills its flash.
//
// In:  fixes in time order.
// Out: Bytes(): the log as a read returns it, oldest sector first, the last sector only as far
//      as written (erased flash, FF FF, would follow).
//
// Which record: a full record for the first fix, after `fullRecordEvery` difference records, and
// whenever a difference record cannot carry the change (a coordinate moving by more than
// −512 … 511 m, time going back or more than 65535 s, another week, a time of week beyond 20
// bits). Otherwise a difference record; the decoder's sums then give back the fix exactly.
// Sectors: a record never crosses a 4096-byte sector boundary. When the next record does not fit
// in what is left of the sector, the rest is filled with empty records (00 00), which a decoder
// reads as the fix before repeated, and the record opens the next sector.
// Capacity (maxSectors > 0): a record that would need one sector more either drops the oldest
// sector first (circular; the log may then open with difference records, which a decoder skips
// up to the next full record) or is refused (one-way; Add returns false, nothing changes).
class LogEncoder {
public:
    explicit LogEncoder(LogEncoderOptions options = {}) : m_options(options) {}

    // False only when a one-way log is full.
    bool Add(const LoggedFix& fix);
    // Forgets every record (the logger's clear); the next fix is a full record.
    void Clear();

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // Sectors holding at least one byte.
    int SectorsUsed() const {
        return static_cast<int>((m_bytes.size() + kLogSectorBytes - 1) / kLogSectorBytes);
    }
    // Records written since the start or the last Clear (padding not counted).
    int64_t FullRecords() const { return m_fullRecords; }
    int64_t DifferenceRecords() const { return m_differenceRecords; }

private:
    bool Place(size_t recordBytes);

    LogEncoderOptions m_options;
    std::vector<uint8_t> m_bytes;
    bool m_hasLast = false;
    LoggedFix m_last;
    int m_differencesInRow = 0;
    int64_t m_fullRecords = 0;
    int64_t m_differenceRecords = 0;
};

}  // namespace orbilux
