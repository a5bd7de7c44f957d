/*
 * Reads ephemeris files whole and writes them through a temporary file that is renamed over the
 * target. The reader checks the size before reading, so it returns either all the records or none.
 * The writer expects Begin, then Append for each record, then Commit; a failed Append is
 * remembered and makes Commit discard the file. m_file and m_temporary show what is still open or
 * on disk, and Abandon, also run by Begin and the destructor, cleans up from them.
 */
#include "ephemeris/ephemeris_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orbilux {

namespace {

std::string Reason(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

}  // namespace

EphemerisFileStatus ReadEphemerisFile(const std::string& path,
                                      std::vector<EphemerisRecord>& records, std::string& why) {
    records.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        why = Reason(path, errno);
        return EphemerisFileStatus::CannotOpen;
    }
    struct stat info {};
    // fopen can succeed on a directory when reading, so the type is checked on the open file. This
    // also keeps out pipes and devices, whose size says nothing about their content.
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno != 0 ? errno : EISDIR;
        std::fclose(file);
        why = Reason(path, S_ISDIR(info.st_mode) ? EISDIR : error);
        return EphemerisFileStatus::CannotOpen;
    }
    // `why` is not set for a wrong size; callers have only the status to go by.
    if (!IsEphemerisFileSize(static_cast<uintmax_t>(info.st_size))) {
        std::fclose(file);
        return EphemerisFileStatus::WrongSize;
    }
    uint8_t buffer[kEphemerisRecordSize];
    const auto count = static_cast<size_t>(info.st_size) / kEphemerisRecordSize;
    for (size_t i = 0; i < count; ++i) {
        if (std::fread(buffer, 1, sizeof buffer, file) != sizeof buffer) {
            // The file shrank under us: no size is right any more.
            std::fclose(file);
            records.clear();
            return EphemerisFileStatus::WrongSize;
        }
        records.push_back(EphemerisRecord::FromBytes(buffer));
    }
    std::fclose(file);
    return EphemerisFileStatus::Read;
}

EphemerisFileWriter::~EphemerisFileWriter() {
    Abandon();
}

bool EphemerisFileWriter::Begin(const std::string& target, std::string& why) {
    // A file begun earlier and not committed is removed first, so one writer holds at most one
    // temporary file.
    Abandon();
    std::error_code error;
    if (std::filesystem::is_directory(target, error)) {
        why = Reason(target, EISDIR);
        return false;
    }
    const std::filesystem::path path(target);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // For "Ephemeris.log" this gives "./.Ephemeris.log.XXXXXX", and mkstemp replaces the X's in
    // place with the name it created. Sharing the target's folder keeps both on one file system,
    // which rename requires.
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        why = Reason(target, errno);
        return false;
    }
    // On success the stream owns the descriptor and fclose closes it; on failure it must still be
    // closed by hand.
    m_file = ::fdopen(fd, "wb");
    if (m_file == nullptr) {
        why = Reason(target, errno);
        ::close(fd);
        ::unlink(pattern.c_str());
        return false;
    }
    m_target = target;
    m_temporary = pattern;
    m_records = 0;
    m_failed = false;
    return true;
}

bool EphemerisFileWriter::Append(const EphemerisRecord& record) {
    if (m_file == nullptr ||
        std::fwrite(record.bytes.data(), 1, record.bytes.size(), m_file) != record.bytes.size()) {
        m_failed = true;
        return false;
    }
    ++m_records;
    return true;
}

bool EphemerisFileWriter::Commit(std::string& why) {
    if (m_file == nullptr) {
        why = m_target + ": nothing to save";
        return false;
    }
    // The data is forced to disk before the rename, so that a crash does not leave the target's
    // name on a file with missing content.
    const bool flushed = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    // Saved at once because fclose may overwrite errno.
    const int flushError = errno;
    const bool closed = std::fclose(m_file) == 0;
    // fclose ends the stream even when it reports an error, so the pointer is cleared before
    // anything can close it again.
    m_file = nullptr;
    if (m_failed || !flushed || !closed) {
        why = Reason(m_target, m_failed || !flushed ? flushError : errno);
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        return false;
    }
    // mkstemp makes it 0600; an ephemeris file is no secret.
    ::chmod(m_temporary.c_str(), 0644);
    // rename replaces an existing target in one step, so other programs see either the old file or
    // the complete new one.
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        why = Reason(m_target, errno);
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        return false;
    }
    // The temporary name no longer exists, and clearing it leaves nothing for Abandon to delete.
    m_temporary.clear();
    return true;
}

void EphemerisFileWriter::Abandon() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // Tested apart from the stream, so each leftover is cleaned up on its own and a repeated call
    // does nothing.
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

}  // namespace orbilux
