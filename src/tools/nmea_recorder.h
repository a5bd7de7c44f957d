#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <memory>

#include "link/user_interface.h"
#include "nmea/nmea_parser.h"
#include "tools/gpx_document.h"
#include "tools/track_points.h"

namespace orbilux {

// "123 Bytes": the recording window's size text.
std::string RecordedSizeText(int64_t bytes);

// The NMEA recording: every line the reader hands the parser, byte for byte, into one file. The
// reader thread appends through the parser's recording hook; the window or the CLI starts, pauses,
// resumes and ends it. One lock (the recording lock) guards the flag, the file and the count, so
// no caller needs to stop the reader. The file is held with an exclusive flock, so a second
// writer is refused before it can truncate the first one's file. The byte count is the file's
// size; it reaches the user interface at most five times a second from a reporter thread of its
// own, and the last report is exact. A write error ends the recording with a message naming the
// file and the reason. Beside the text, a GPX track can be written from the same lines (only
// those recorded): each point reaches the file as it is made, and Close (or a new Start) writes
// the last point and the closing tags.
class NmeaRecorder {
public:
    explicit NmeaRecorder(IUserInterface& ui);
    ~NmeaRecorder();
    NmeaRecorder(const NmeaRecorder&) = delete;
    NmeaRecorder& operator=(const NmeaRecorder&) = delete;

    // Closes a file still open, then creates or truncates `path` and records into it from 0
    // bytes, and into the GPX track `gpxPath` too unless it is empty. False after a message naming
    // the file and why (then nothing is recorded and neither file is touched).
    bool Start(const std::string& path, const std::string& gpxPath = {});
    // "Stop": lines are left out until Continue.
    void Pause();
    void Continue();
    // Closes the file; the count stays as the last exact report.
    void Close();

    // The parser's recording hook. `line` holds `count` bytes; the byte after them is readable
    // and is the LF when the line ended there (the reader's buffer keeps a spare byte for it).
    void Append(const uint8_t* line, int count);
    NmeaParser::RecordingHook Hook() {
        return [this](const uint8_t* line, int count) { Append(line, count); };
    }

    bool IsOpen() const;
    bool IsRecording() const;
    int64_t Bytes() const;
    std::string Path() const;
    // The GPX track's file ("" without one) and its points so far.
    std::string GpxPath() const;
    int64_t GpxPoints() const;
    // How often the size reaches the user interface at most (tests make it shorter).
    void SetReportInterval(std::chrono::milliseconds interval) {
        m_reportIntervalMs = interval.count();
    }

private:
    // Requires m_lock. Closes the files; returns what failed ("" when all went well).
    std::string CloseLocked();
    // Asks the reporter for an exact report of the current count.
    void RequestReport();
    void ReportLoop();

    IUserInterface& m_ui;

    mutable std::mutex m_lock;  // the recording lock
    int m_fd = -1;
    bool m_recording = false;
    int64_t m_bytes = 0;
    std::string m_path;
    // The GPX track, fed the recorded lines through a parser of its own (all under m_lock).
    GpxDocumentWriter m_gpx;
    std::string m_gpxPath;
    std::unique_ptr<NmeaTrackCollector> m_gpxCollector;
    std::unique_ptr<NmeaFixReader> m_gpxLines;

    // The reporter thread: wakes when the count changed, reports it, then lets the interval pass.
    std::mutex m_reportLock;
    std::condition_variable m_reportWake;
    bool m_reportPending = false;  // under m_reportLock
    bool m_quit = false;           // under m_reportLock
    std::atomic<int64_t> m_reportIntervalMs{200};
    std::thread m_reporter;
};

}  // namespace orbilux
