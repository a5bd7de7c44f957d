/*
 * Turns a binary receiver log into a text table and, if asked, KML and GPX tracks. DecompressLog
 * checks the paths before creating an output, then reads the log in chunks and lets a LogDecoder
 * take records from the buffer. Each decoded fix is converted once from ECEF to geodetic
 * coordinates, and that one position goes to the chosen outputs. Text lines gather in batches,
 * with dates worked out by LogCalendarOf. Errors come back in the result, with `ok` set only when
 * the reading and the closes succeeded.
 */
#include "datalog/log_decompress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "tools/fixed_format.h"
#include "tools/geodetic.h"
#include "tools/gpx_document.h"
#include "tools/output_file.h"
#include "tools/track_document.h"

namespace orbilux {

namespace {

constexpr size_t kReadChunk = 1 << 20;
// Text lines are handed to the output stream in batches of about this size.
constexpr size_t kLinesBatch = 1 << 16;

// The line is built in place (printf's "%d" and "%.Nf" without its per-call cost: a log holds
// millions of fixes) and appended once.
char* PutInt(char* at, char* end, int64_t value) {
    return std::to_chars(at, end, value).ptr;
}

// Same file: the same device and inode, when the output exists already.
bool SameFile(const struct stat& log, const std::string& path) {
    struct stat other {};
    // stat follows links, so another name for the log is recognised too. An output that does not
    // exist yet fails stat and counts as different.
    return ::stat(path.c_str(), &other) == 0 && other.st_dev == log.st_dev &&
           other.st_ino == log.st_ino;
}

}  // namespace

// Example: week 2048 and time of week 13 give s = 2048 * 604800, so 14336 whole days since 6
// January 1980 and no seconds over. Then y = (14336 - 10 + 5) / 365 = 39, the year 2019; doy =
// 14341 - 14235 - 10 = 96, counted from 0; the table gives month 4 and day 96 - 90 + 1 = 7.
LogCalendar LogCalendarOf(int week, uint32_t timeOfWeek) {
    static constexpr int kCumulative[13] = {0,   31,  59,  90,  120, 151, 181,
                                            212, 243, 273, 304, 334, 365};
    static constexpr int kCumulativeLeap[13] = {0,   31,  60,  91,  121, 152, 182,
                                                213, 244, 274, 305, 335, 366};
    // Taking off the 13 s can move a fix into the day before: time of week 0 lands on Saturday at
    // 23:59:47.
    const int64_t s = static_cast<int64_t>(week) * 604800 + timeOfWeek - 13;
    const int64_t days = s / 86400;
    const int64_t sod = s - days * 86400;
    // (days + 1406) / 1461 counts the leap days passed: it first becomes 1 at day 55, which is 1
    // March 1980. Without it 31 December 1980, day 360, would fall in 1981.
    const int64_t y = (days - (days + 1406) / 1461 + 5) / 365;
    LogCalendar calendar;
    calendar.year = static_cast<int>(y + 1980);
    // The 5 moves the start from 6 to 1 January, and (y + 3) / 4 is the number of leap days in the
    // years before this one.
    const int64_t doy = days + 5 - 365 * y - (y + 3) / 4;
    const int* counts = calendar.year % 4 == 0 ? kCumulativeLeap : kCumulative;
    int month = 1;
    while (month <= 12 && counts[month] <= doy) {
        ++month;
    }
    calendar.month = month;
    calendar.day = static_cast<int>(doy - counts[month - 1] + 1);
    int64_t hour = sod / 3600;
    if (hour > 23) {
        hour = 23;
    }
    int64_t minute = (sod - 3600 * hour) / 60;
    if (minute > 59) {
        minute = 59;
    }
    calendar.hour = static_cast<int>(hour);
    calendar.minute = static_cast<int>(minute);
    calendar.seconds = static_cast<float>(sod - 60 * (60 * hour + minute));
    return calendar;
}

void AppendLogTextLine(std::string& out, const LogFix& fix, double longitude, double latitude,
                       double height) {
    const int week = fix.week + 1024;
    const LogCalendar calendar = LogCalendarOf(week, fix.timeOfWeek);
    // Room for the longest figures: "%.4f" of a double reaches 309 digits before the point.
    char line[1400];
    char* const end = line + sizeof line;
    char* at = PutInt(line, end, week);
    *at++ = ' ';
    at = PutInt(at, end, static_cast<int32_t>(fix.timeOfWeek));
    *at++ = ' ';
    at = PutInt(at, end, calendar.hour);
    *at++ = ':';
    at = PutInt(at, end, calendar.minute);
    *at++ = ':';
    at = PutFixed(at, end, calendar.seconds, 0);
    *at++ = ' ';
    at = PutInt(at, end, calendar.month);
    *at++ = '/';
    at = PutInt(at, end, calendar.day);
    *at++ = '/';
    at = PutInt(at, end, calendar.year);
    for (const int64_t value : {int64_t{fix.dx}, int64_t{fix.dy}, int64_t{fix.dz}, int64_t{fix.x},
                                int64_t{fix.y}, int64_t{fix.z}, int64_t{fix.speed}}) {
        *at++ = ' ';
        at = PutInt(at, end, value);
    }
    for (const double value : {longitude, latitude, height}) {
        *at++ = ' ';
        at = PutFixed(at, end, value, 4);
    }
    *at++ = '\r';
    *at++ = '\n';
    out.append(line, static_cast<size_t>(at - line));
}

std::string DefaultLogTextPath(const std::string& logPath) {
    return logPath + "g";
}

std::string DefaultLogKmlPath(const std::string& logPath) {
    return logPath + "g.kml";
}

std::string DefaultLogGpxPath(const std::string& logPath) {
    return logPath + "g.gpx";
}

TrackFix LogTrackFix(const LogFix& fix, double longitude, double latitude, double height) {
    const LogCalendar calendar = LogCalendarOf(fix.week + 1024, fix.timeOfWeek);
    TrackFix point;
    point.longitude = longitude;
    point.latitude = latitude;
    point.altitude = height;
    // The last member is the time of day in milliseconds: 01:02:03 is (3600 + 120) * 1000 + 3000 =
    // 3723000.
    point.time = UtcTime{calendar.year, calendar.month, calendar.day,
                         (int64_t{calendar.hour} * 3600 + int64_t{calendar.minute} * 60) * 1000 +
                             std::llround(calendar.seconds * 1000.0)};
    return point;
}

LogDecompressResult DecompressLog(const std::string& logPath, const std::string& textPath,
                                  const std::string& kmlPath, const std::atomic<bool>* stop) {
    return DecompressLog(logPath, LogOutputs{textPath, kmlPath, {}}, stop);
}

LogDecompressResult DecompressLog(const std::string& logPath, const LogOutputs& outputs,
                                  const std::atomic<bool>* stop) {
    const std::string& textPath = outputs.text;
    const std::string& kmlPath = outputs.kml;
    const std::string& gpxPath = outputs.gpx;
    LogDecompressResult result;
    const int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = "Cannot open " + logPath + ": " + std::strerror(errno);
        return result;
    }
    struct stat logStat {};
    // A directory can be opened for reading without an error, so it is refused here, before any
    // output exists.
    if (::fstat(fd, &logStat) != 0 || S_ISDIR(logStat.st_mode)) {
        result.error = "Cannot read " + logPath + ": " +
                       (S_ISDIR(logStat.st_mode) ? "Is a directory" : std::strerror(errno));
        ::close(fd);
        return result;
    }
    // Must come before the outputs are created, as writing one over the log would destroy the
    // input.
    for (const std::string* output : {&textPath, &kmlPath, &gpxPath}) {
        if (!output->empty() && SameFile(logStat, *output)) {
            result.error = "Refusing to write " + *output + ": it is the log being read";
            ::close(fd);
            return result;
        }
    }
    const std::pair<const std::string*, const char*> named[] = {
        {&textPath, "text table"}, {&kmlPath, "KML track"}, {&gpxPath, "GPX track"}};
    // Compares the paths as text, each pair once: 0-1, 0-2, 1-2. Two empty paths are equal but
    // allowed, since they only mean that both tracks are left out.
    for (size_t i = 0; i < 3; ++i) {
        for (size_t j = i + 1; j < 3; ++j) {
            if (!named[j].first->empty() && *named[i].first == *named[j].first) {
                result.error = std::string("The ") + named[i].second + " and the " +
                               named[j].second + " cannot both be " + *named[i].first;
                ::close(fd);
                return result;
            }
        }
    }

    OutputFile text;
    TrackDocumentWriter track;
    GpxDocumentWriter gpx;
    if (!text.Create(textPath, result.error)) {
        ::close(fd);
        return result;
    }
    if ((!kmlPath.empty() && !track.Open(kmlPath, kTrackColourRed, result.error)) ||
        (!gpxPath.empty() && !gpx.Open(gpxPath, result.error))) {
        // No part of the set is left behind.
        text.Discard();
        track.Discard();
        gpx.Discard();
        ::close(fd);
        return result;
    }
    text.Write(kLogTextHeader);

    LogDecoder decoder;
    std::vector<uint8_t> buffer;
    std::string lines;
    size_t start = 0;
    bool atEnd = false;
    bool ended = false;
    std::string readError;
    while (!ended) {
        // Keep the unread tail and top the buffer up, so a record across chunks stays whole.
        if (!atEnd && buffer.size() - start < kLogFullRecordBytes) {
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
            start = 0;
            const size_t have = buffer.size();
            buffer.resize(have + kReadChunk);
            ssize_t n;
            // A read interrupted by a signal before any data came is repeated, not taken for an
            // error.
            do {
                n = ::read(fd, buffer.data() + have, kReadChunk);
            } while (n < 0 && errno == EINTR);
            // A read error is treated as the end of the log, so what is already buffered is still
            // decoded and written before the run stops.
            if (n < 0) {
                readError = "Cannot read " + logPath + ": " + std::strerror(errno);
                n = 0;
            }
            buffer.resize(have + static_cast<size_t>(n));
            atEnd = n == 0;
        }
        // Looked at once per outer pass, so up to about a chunk of records may be decoded after
        // `stop` is set. The bytes just read are then dropped.
        if (stop != nullptr && stop->load()) {
            readError = "Decompression of " + logPath + " stopped";
            break;
        }
        lines.clear();
        // Decode what is buffered, keeping a full record's worth for the next top-up.
        while (true) {
            const size_t left = buffer.size() - start;
            // Until the end is known, a short remainder may be a record that continues in the next
            // chunk. At the end the decoder gets it anyway and tells End from Cut.
            if (!atEnd && left < kLogFullRecordBytes) {
                break;
            }
            size_t used = 0;
            const LogDecoder::Step step = decoder.Next(buffer.data() + start, left, used);
            start += used;
            if (step == LogDecoder::Step::End || step == LogDecoder::Step::Cut) {
                result.cut = step == LogDecoder::Step::Cut;
                ended = true;
                break;
            }
            if (step == LogDecoder::Step::Skipped) {
                ++result.skipped;
                continue;
            }
            const LogFix& fix = decoder.Fix();
            const GeodeticPosition position = EcefToGeodetic(fix.x, fix.y, fix.z);
            if (!kmlPath.empty()) {
                track.AddFix(position.longitude, position.latitude);
            }
            if (!gpxPath.empty()) {
                gpx.AddPoint(
                    LogTrackFix(fix, position.longitude, position.latitude, position.height));
            }
            AppendLogTextLine(lines, fix, position.longitude, position.latitude, position.height);
            ++result.fixes;
            if (lines.size() >= kLinesBatch) {
                text.Write(lines);
                lines.clear();
            }
        }
        text.Write(lines);
        if (!readError.empty()) {
            break;
        }
    }
    ::close(fd);

    std::string textError;
    std::string kmlError;
    std::string gpxError;
    // The closes are separate statements, so a failure of one does not keep the others from
    // running. After a read error or a stop the outputs are closed, not discarded.
    const bool textOk = text.Close(textError);
    const bool kmlOk = kmlPath.empty() || track.Close(kmlError);
    const bool gpxOk = gpxPath.empty() || gpx.Close(gpxError);
    // The first cause in this order is reported: read error or stop, then text, KML and GPX.
    // `fixes`, `skipped` and `cut` keep their values even when `ok` stays false.
    if (!readError.empty()) {
        result.error = readError;
    } else if (!textOk) {
        result.error = textError;
    } else if (!kmlOk) {
        result.error = kmlError;
    } else if (!gpxOk) {
        result.error = gpxError;
    } else {
        result.ok = true;
    }
    return result;
}

}  // namespace orbilux
