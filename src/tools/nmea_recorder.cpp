#include "tools/nmea_recorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orbilux {

namespace {

// Writes all of `data`; false with errno set when the file takes no more.
bool WriteAll(int fd, const uint8_t* data, size_t length, int64_t& written) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        written += n;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string RecordedSizeText(int64_t bytes) {
    return std::to_string(bytes) + " Bytes";
}

NmeaRecorder::NmeaRecorder(IUserInterface& ui) : m_ui(ui), m_reporter([this] { ReportLoop(); }) {}

NmeaRecorder::~NmeaRecorder() {
    {
        std::lock_guard lock(m_lock);
        CloseLocked();
    }
    {
        std::lock_guard lock(m_reportLock);
        m_quit = true;
    }
    m_reportWake.notify_all();
    m_reporter.join();
}

bool NmeaRecorder::Start(const std::string& path, const std::string& gpxPath) {
    std::string failure;
    std::string closeFailure;
    {
        std::lock_guard lock(m_lock);
        // Closed first: the same file chosen again must not be refused by our own lock.
        closeFailure = CloseLocked();
        m_bytes = 0;
        m_gpxPath.clear();
        // Not truncated yet: a file another writer holds stays as it is. A GPX track into the
        // recording itself is refused before the file is made.
        const bool sameFile = !gpxPath.empty() && gpxPath == path;
        const int fd = sameFile ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (sameFile) {
            failure = "Cannot write the GPX track into " + path +
                      ", the recording itself. Choose another file.";
        } else if (fd < 0) {
            failure = "Cannot create " + path + ": " + std::strerror(errno) +
                      ". Choose another file or folder.";
        } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            failure = errno == EWOULDBLOCK ? path +
                                                 " is being written by another program. Choose "
                                                 "another file, or end the other recording first."
                                           : "Cannot lock " + path + ": " + std::strerror(errno) +
                                                 ". Choose another file.";
            ::close(fd);
        } else if (!gpxPath.empty() && !m_gpx.Open(gpxPath, failure)) {
            failure += ". Choose another file or folder.";
            ::close(fd);
        } else {
            struct stat info {};
            // Devices and pipes have no length to cut.
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
                failure = "Cannot create " + path + ": " + std::strerror(errno) +
                          ". Choose another file.";
                ::close(fd);
                m_gpx.Discard();
            } else {
                m_fd = fd;
                m_path = path;
                m_recording = true;
                m_gpxPath = gpxPath;
                if (!gpxPath.empty()) {
                    m_gpxCollector =
                        std::make_unique<NmeaTrackCollector>([this](const TrackFix& p) {
                            m_gpx.AddPoint(p);
                            // On disk at once: a recording may end by a pulled plug.
                            m_gpx.Flush();
                        });
                    m_gpxLines = std::make_unique<NmeaFixReader>([](const TrackPoint&) {});
                    m_gpxLines->SetLineHandler(
                        [this](SentenceType type, const StatusRecords& records) {
                            m_gpxCollector->Line(type, records);
                        });
                }
            }
        }
    }
    RequestReport();
    if (!closeFailure.empty()) {
        m_ui.ShowMessage(closeFailure);
    }
    if (!failure.empty()) {
        m_ui.ShowMessage(failure);
        return false;
    }
    return true;
}

void NmeaRecorder::Pause() {
    std::lock_guard lock(m_lock);
    m_recording = false;
    if (m_gpxCollector) {
        // The fix under way is written now; the lines left out part the track.
        m_gpxCollector->Finish();
        m_gpxCollector->BreakSegment();
    }
}

void NmeaRecorder::Continue() {
    std::lock_guard lock(m_lock);
    m_recording = m_fd >= 0;
}

void NmeaRecorder::Close() {
    std::string failure;
    {
        std::lock_guard lock(m_lock);
        if (m_fd < 0) {
            return;
        }
        failure = CloseLocked();
    }
    RequestReport();
    if (!failure.empty()) {
        m_ui.ShowMessage(failure);
    }
}

std::string NmeaRecorder::CloseLocked() {
    m_recording = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    std::string failure;
    if (m_gpxCollector) {
        m_gpxCollector->Finish();
        if (!m_gpx.Close(failure)) {
            failure += ". The GPX track beside the recording is incomplete.";
        }
        m_gpxLines.reset();
        m_gpxCollector.reset();
    }
    return failure;
}

void NmeaRecorder::Append(const uint8_t* line, int count) {
    if (line == nullptr || count <= 0) {
        return;
    }
    std::string failure;
    {
        std::lock_guard lock(m_lock);
        if (!m_recording) {
            return;
        }
        // Exactly the bytes read: the LF only where it ended the line, never behind a piece of
        // a long line or of one cut by a time-out.
        const bool ended = line[count - 1] == '\r' && line[count] == '\n';
        const size_t length = static_cast<size_t>(count) + (ended ? 1 : 0);
        if (!WriteAll(m_fd, line, length, m_bytes)) {
            failure = "Cannot write " + m_path + ": " + std::strerror(errno) +
                      ". The recording stopped at " + RecordedSizeText(m_bytes) +
                      "; free some space or record into another file.";
            const std::string gpxFailure = CloseLocked();
            if (!gpxFailure.empty()) {
                failure += " " + gpxFailure;
            }
        } else if (m_gpxLines) {
            m_gpxLines->Feed(line, length);
        }
    }
    RequestReport();
    if (!failure.empty()) {
        m_ui.RecordingFailed(failure);
    }
}

bool NmeaRecorder::IsOpen() const {
    std::lock_guard lock(m_lock);
    return m_fd >= 0;
}

bool NmeaRecorder::IsRecording() const {
    std::lock_guard lock(m_lock);
    return m_recording;
}

int64_t NmeaRecorder::Bytes() const {
    std::lock_guard lock(m_lock);
    return m_bytes;
}

std::string NmeaRecorder::Path() const {
    std::lock_guard lock(m_lock);
    return m_path;
}

std::string NmeaRecorder::GpxPath() const {
    std::lock_guard lock(m_lock);
    return m_gpxPath;
}

int64_t NmeaRecorder::GpxPoints() const {
    std::lock_guard lock(m_lock);
    return m_gpxPath.empty() ? 0 : m_gpx.Points();
}

void NmeaRecorder::RequestReport() {
    {
        std::lock_guard lock(m_reportLock);
        if (m_reportPending) {
            return;
        }
        m_reportPending = true;
    }
    m_reportWake.notify_all();
}

void NmeaRecorder::ReportLoop() {
    std::unique_lock lock(m_reportLock);
    for (;;) {
        m_reportWake.wait(lock, [this] { return m_reportPending || m_quit; });
        if (!m_reportPending) {
            return;
        }
        m_reportPending = false;
        lock.unlock();
        // Read when reported, so the last report carries the count as it stands.
        m_ui.ShowRecordedSize(RecordedSizeText(Bytes()));
        lock.lock();
        // Further changes wait out the interval; they are then reported at once, in one.
        m_reportWake.wait_for(lock, std::chrono::milliseconds(m_reportIntervalMs.load()),
                              [this] { return m_quit; });
    }
}

}  // namespace orbilux
