/*
 * Turns GGA and RMC sentences into dated track points and does the calendar work they need. Each
 * GGA first hands on the point held from an earlier one and then may hold its own, so an RMC
 * arriving in between can date it. For a file, bytes go to the reader, its line handler feeds the
 * collector, and the collector calls the caller's handler. A last Finish is needed, or the final
 * fix would stay behind.
 */
#include "tools/track_points.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace orbilux {

namespace {

constexpr int64_t kMillisecondsPerDay = 86'400'000;

int64_t MillisecondOfDay(uint16_t hour, uint16_t minute, float second) {
    return (int64_t{hour} * 3600 + int64_t{minute} * 60) * 1000 +
           std::llround(static_cast<double>(second) * 1000.0);
}

// The quality is a character, so '0' as well as '7' and '8' count as no fix.
bool HasFix(const GgaRecord& gga) {
    return gga.fixQuality >= '1' && gga.fixQuality <= '6';
}

}  // namespace

std::string IsoUtcText(const UtcTime& time) {
    const int64_t ms = time.millisecond;
    char text[48];
    // 39113408 ms gives 10 hours, 651 % 60 = 51 minutes and 39113 % 60 = 53 seconds, with ".408"
    // added below.
    int length =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month,
                      time.day, static_cast<int>(ms / 3'600'000),
                      static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60));
    if (ms % 1000 != 0) {
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ".%03d",
                                static_cast<int>(ms % 1000));
    }
    return std::string(text, static_cast<size_t>(length)) + "Z";
}

UtcTime UtcTimeOf(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
            ((utc.tm_hour * 60 + utc.tm_min) * 60 + utc.tm_sec) * int64_t{1000}};
}

UtcTime AddDays(const UtcTime& time, int days) {
    using namespace std::chrono;
    // Going through a day count carries over month and year ends: 31 December 2019 plus 1 is 1
    // January 2020. The month must be 1 to 12, which Line checks before it stores a date.
    const year_month_day date{sys_days{year{time.year} / month{static_cast<unsigned>(time.month)} /
                                       day{static_cast<unsigned>(time.day)}} +
                              std::chrono::days{days}};
    UtcTime moved = time;
    moved.year = static_cast<int>(date.year());
    moved.month = static_cast<int>(static_cast<unsigned>(date.month()));
    moved.day = static_cast<int>(static_cast<unsigned>(date.day()));
    return moved;
}

void NmeaTrackCollector::Line(SentenceType type, const StatusRecords& records) {
    if (type == SentenceType::Rmc) {
        const RmcRecord& rmc = records.rmc;
        // An RMC without a usable date leaves the earlier one in force.
        if (rmc.month >= 1 && rmc.month <= 12 && rmc.day >= 1 && rmc.day <= 31) {
            m_lastRmc = UtcTime{rmc.year, rmc.month, rmc.day,
                                MillisecondOfDay(rmc.hour, rmc.minute, rmc.second)};
        }
        return;
    }
    if (type != SentenceType::Gga) {
        return;
    }
    // Comes before the fix test, so a GGA without a fix also releases the held point.
    Finish();
    const GgaRecord& gga = records.gga;
    if (!HasFix(gga)) {
        m_breakSegment = true;
        return;
    }
    TrackFix point;
    point.longitude = SignedNmeaDegrees(gga.longitude, gga.eastWest);
    point.latitude = SignedNmeaDegrees(gga.latitude, gga.northSouth);
    point.altitude = gga.altitude;
    point.satellites = gga.satellitesUsed;
    point.hdop = gga.hdop;
    // One point uses up the mark; it starts true, so the first point opens a segment too.
    point.newSegment = m_breakSegment;
    m_breakSegment = false;
    m_pending = point;
    m_pendingMillisecond = MillisecondOfDay(gga.hour, gga.minute, gga.second);
}

void NmeaTrackCollector::Finish() {
    if (!m_pending) {
        return;
    }
    if (m_lastRmc) {
        // Within half a day of the dating RMC: on its day, or the day after or before it when
        // midnight lies between the two.
        const int64_t apart = m_pendingMillisecond - m_lastRmc->millisecond;
        // With the RMC at 23:59:59 and the GGA at 00:00:01, apart is 1000 - 86399000 = -86398000,
        // below -43200000, so the day moves on by one.
        const int days = apart < -kMillisecondsPerDay / 2  ? 1
                         : apart > kMillisecondsPerDay / 2 ? -1
                                                           : 0;
        UtcTime time = AddDays(*m_lastRmc, days);
        time.millisecond = m_pendingMillisecond % kMillisecondsPerDay;
        m_pending->time = time;
    }
    const TrackFix point = *m_pending;
    // Emptied before the handler runs, so a second Finish hands nothing on twice.
    m_pending.reset();
    m_handler(point);
}

KmlConversionResult ReadNmeaFileTrack(const std::string& input, const std::function<bool()>& opened,
                                      const NmeaTrackCollector::PointHandler& point,
                                      const std::atomic<bool>* cancel) {
    int points = 0;
    NmeaTrackCollector collector([&](const TrackFix& fix) {
        ++points;
        point(fix);
    });
    NmeaFixReader reader([](const TrackPoint&) {});
    reader.SetLineHandler(
        [&](SentenceType type, const StatusRecords& records) { collector.Line(type, records); });
    KmlConversionResult result = ReadNmeaFileBytes(
        input, opened, [&](const uint8_t* data, size_t size) { reader.Feed(data, size); }, cancel);
    // After a cancel or a failure the held point is dropped and not counted.
    if (result.Ok()) {
        collector.Finish();
    }
    result.points = points;
    return result;
}

}  // namespace orbilux
