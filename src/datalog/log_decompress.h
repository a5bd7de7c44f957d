#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "datalog/log_format.h"
#include "tools/track_points.h"

namespace orbilux {

// The calendar time of a log fix: GPS week (full, with the 1024 weeks the log drops added) and
// time of week, less a fixed 13 s to UTC.
struct LogCalendar {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    float seconds = 0;
};
LogCalendar LogCalendarOf(int week, uint32_t timeOfWeek);

// The text table's first line and the line of one fix (both end with CR LF).
inline constexpr std::string_view kLogTextHeader =
    "WNO TOW Time Date DECEF_X DECEF_Y DECEF_Z ECEF_X ECEF_Y ECEF_Z Speed Longitude Latitude "
    "Altitude\r\n";
void AppendLogTextLine(std::string& out, const LogFix& fix, double longitude, double latitude,
                       double height);

// Where the outputs of a log go by default: beside it, its name + "g" and + "g.kml".
std::string DefaultLogTextPath(const std::string& logPath);
std::string DefaultLogKmlPath(const std::string& logPath);
// + "g.gpx".
std::string DefaultLogGpxPath(const std::string& logPath);

// The files a decompression writes: the text table always, the KML track and the GPX track each
// unless its path is empty.
struct LogOutputs {
    std::string text;
    std::string kml;
    std::string gpx;
};

struct LogDecompressResult {
    bool ok = false;
    // Lines below the text header (= coordinate lines of the track).
    int64_t fixes = 0;
    // Records before the first full record, left out for want of a position.
    int64_t skipped = 0;
    // The log ended inside a record (not an error: everything before it is written).
    bool cut = false;
    // Set when !ok: what failed, naming the file and the reason.
    std::string error;
};

// Decompresses the log at `logPath` into a text table and a red track document. The log is only
// read. It is opened before any output is touched, so an unreadable log creates nothing; an output
// naming the log itself (or both outputs the same file) is refused likewise. A write error names
// the output and the reason. `stop`, when given and set, ends the run early with an error.
LogDecompressResult DecompressLog(const std::string& logPath, const std::string& textPath,
                                  const std::string& kmlPath,
                                  const std::atomic<bool>* stop = nullptr);
// The same into the chosen outputs. The GPX track has a point per fix with its height and its UTC
// time (the text table's date and time).
LogDecompressResult DecompressLog(const std::string& logPath, const LogOutputs& outputs,
                                  const std::atomic<bool>* stop = nullptr);
// A fix of the log as a GPX point.
TrackFix LogTrackFix(const LogFix& fix, double longitude, double latitude, double height);

}  // namespace orbilux
