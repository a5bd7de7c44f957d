#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "nmea/nmea_parser.h"
#include "tools/nmea_fixes.h"

namespace orbilux {

// A calendar date and a time of day in UTC, to the millisecond.
struct UtcTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int64_t millisecond = 0;  // of the day, 0 … 86 399 999

    bool operator==(const UtcTime&) const = default;
};

// ISO 8601 in UTC: "2019-03-12T10:51:53Z", or "…53.408Z" when the second has a fraction.
std::string IsoUtcText(const UtcTime& time);
// A system time (seconds since 1970) as a UTC date and time of day.
UtcTime UtcTimeOf(std::time_t time);
// The same date `days` days later (or earlier).
UtcTime AddDays(const UtcTime& time, int days);

// One point of a timed track: a fix with what a GPX or a replayable KML carries.
struct TrackFix {
    double longitude = 0;            // degrees, west negative
    double latitude = 0;             // degrees, south negative
    std::optional<double> altitude;  // metres
    std::optional<int> satellites;
    std::optional<double> hdop;
    std::optional<UtcTime> time;
    // The first fix after a loss of fix (or after a pause of the lines): a new track segment.
    bool newSegment = false;
};

// Turns the sentences of an NMEA stream into one timed point per fix. A GGA with a fix (quality
// 1 … 6: GPS, DGPS, PPS, RTK, float RTK, estimated) opens a point with its position, altitude,
// satellites and HDOP; it is handed on when the next GGA arrives or at Finish, so the RMC of its
// own epoch, which usually follows the GGA, can date it. The date is the latest RMC's, moved a day
// when the GGA's time of day lies more than half a day from that RMC's (midnight between them).
// Without any RMC date the point has no time. A GGA without a fix ends the segment.
class NmeaTrackCollector {
public:
    using PointHandler = std::function<void(const TrackFix& point)>;

    explicit NmeaTrackCollector(PointHandler handler) : m_handler(std::move(handler)) {}

    // After each line: its kind and the records as they stand after it.
    void Line(SentenceType type, const StatusRecords& records);
    // Hands on the point still open (the end of the input).
    void Finish();
    // The next point starts a new segment (lines were left out).
    void BreakSegment() { m_breakSegment = true; }

private:
    PointHandler m_handler;
    std::optional<TrackFix> m_pending;
    int64_t m_pendingMillisecond = 0;
    // The latest RMC's date and time of day.
    std::optional<UtcTime> m_lastRmc;
    bool m_breakSegment = true;
};

// Reads the NMEA text `input` to its end into timed points (see NmeaTrackCollector), with the
// same line rules, opening and cancelling as ReadNmeaFileFixes. `points` counts the points.
KmlConversionResult ReadNmeaFileTrack(const std::string& input, const std::function<bool()>& opened,
                                      const NmeaTrackCollector::PointHandler& point,
                                      const std::atomic<bool>* cancel = nullptr);

}  // namespace orbilux
