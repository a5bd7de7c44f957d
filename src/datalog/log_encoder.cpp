/*
 * Packs fixes into log records held in one byte vector, divided into 4096-byte sectors. Add picks
 * the record kind by comparing the fix with m_last, asks Place for room, then appends the record
 * and updates the counters. Place can refuse, so it runs before any state changes.
 */
#include "datalog/log_encoder.h"

#include <algorithm>

namespace orbilux {

namespace {

bool FitsDifference(int64_t difference) {
    return difference >= kLogDifferenceMin && difference <= kLogDifferenceMax;
}

}  // namespace

void LogEncoder::Clear() {
    m_bytes.clear();
    m_hasLast = false;
    m_differencesInRow = 0;
    m_fullRecords = 0;
    m_differenceRecords = 0;
}

// Makes room for a record of `recordBytes` at the end: pads the sector when it does not fit and,
// at the sector limit, drops the oldest sector or refuses.
bool LogEncoder::Place(size_t recordBytes) {
    const size_t used = m_bytes.size() % kLogSectorBytes;
    const bool opensSector = used == 0 || used + recordBytes > kLogSectorBytes;
    if (!opensSector) {
        return true;
    }
    // Sectors in use, rounded up, plus the one about to open: 4090 bytes and an 18-byte record
    // give 1 + 1 = 2, too many for a limit of 1.
    const size_t sectorsAfter = (m_bytes.size() + kLogSectorBytes - 1) / kLogSectorBytes + 1;
    if (m_options.maxSectors > 0 && sectorsAfter > static_cast<size_t>(m_options.maxSectors)) {
        if (!m_options.circular) {
            return false;
        }
        // Dropping a whole sector keeps the later records at their offsets within a sector. With a
        // limit of 1 the only sector may be partly filled, hence the min.
        const size_t drop = std::min(m_bytes.size(), kLogSectorBytes);
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    // Record lengths are all even, so two-byte padding lands exactly on the boundary.
    while (m_bytes.size() % kLogSectorBytes != 0) {
        AppendLogEmptyRecord(m_bytes);
    }
    return true;
}

bool LogEncoder::Add(const LoggedFix& fix) {
    const int speed = std::clamp(fix.speed, 0, kLogSpeedMax);
    bool full = !m_hasLast || m_differencesInRow >= m_options.fullRecordEvery ||
                fix.timeOfWeek > kLogTimeOfWeekMax;
    if (!full) {
        const int64_t seconds =
            static_cast<int64_t>(fix.timeOfWeek) - static_cast<int64_t>(m_last.timeOfWeek);
        full = fix.gpsWeek != m_last.gpsWeek || seconds < 0 || seconds > kLogSecondsToAddMax ||
               !FitsDifference(static_cast<int64_t>(fix.x) - m_last.x) ||
               !FitsDifference(static_cast<int64_t>(fix.y) - m_last.y) ||
               !FitsDifference(static_cast<int64_t>(fix.z) - m_last.z);
    }
    if (!Place(full ? kLogFullRecordBytes : kLogDifferenceRecordBytes)) {
        return false;
    }
    if (full) {
        LogFix record;
        // The second modulo keeps a negative week in range: -1 gives 1023, while 2200 gives 152.
        record.week = static_cast<uint16_t>(((fix.gpsWeek % 1024) + 1024) % 1024);
        record.timeOfWeek = fix.timeOfWeek & kLogTimeOfWeekMax;
        record.x = fix.x;
        record.y = fix.y;
        record.z = fix.z;
        record.speed = static_cast<uint16_t>(speed);
        AppendLogFullRecord(m_bytes, record);
        m_differencesInRow = 0;
        ++m_fullRecords;
    } else {
        AppendLogDifferenceRecord(m_bytes, speed, fix.timeOfWeek - m_last.timeOfWeek,
                                  fix.x - m_last.x, fix.y - m_last.y, fix.z - m_last.z);
        ++m_differencesInRow;
        ++m_differenceRecords;
    }
    // Keeps the fix as given, not as stored, so the next comparison sees the full week rather than
    // its value modulo 1024.
    m_last = fix;
    m_hasLast = true;
    return true;
}

}  // namespace orbilux
