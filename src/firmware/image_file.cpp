/*
 * Opens regular files for binary reading, measures and reads them, and turns failures into text
 * for the user. Open has to succeed first: with no file held, the other calls report failure or
 * zero bytes. A successful MeasureSize or Rewind leaves the position at the start, so reading can
 * follow at once. InputFileProblem judges a path with a short-lived ImageFile, and CheckFileOpens
 * wraps its answer into a whole sentence.
 */
#include "firmware/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orbilux {

bool ImageFile::Open(const std::filesystem::path& path) {
    m_file.reset();
    m_reason.clear();
    // O_NONBLOCK so that opening a FIFO with no writer cannot hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        m_reason = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        m_reason = std::strerror(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        m_reason = "not a regular file";
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        m_reason = std::strerror(errno);
    } else {
        // Once fdopen succeeds the stream owns the descriptor and fclose closes it; on every
        // failure the descriptor is still ours and is closed below.
        m_file.reset(::fdopen(fd, "rb"));
        if (m_file) {
            return true;
        }
        m_reason = std::strerror(errno);
    }
    ::close(fd);
    return false;
}

std::optional<uint64_t> ImageFile::MeasureSize() {
    if (!m_file || std::fseek(m_file.get(), 0, SEEK_END) != 0) {
        return std::nullopt;
    }
    const off_t size = ::ftello(m_file.get());
    if (size < 0 || !Rewind()) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(size);
}

bool ImageFile::Rewind() {
    return m_file && std::fseek(m_file.get(), 0, SEEK_SET) == 0;
}

size_t ImageFile::Read(uint8_t* buffer, size_t count) {
    return m_file ? std::fread(buffer, 1, count, m_file.get()) : 0;
}

bool ImageFile::ReadTextLine(std::string& line) {
    line.clear();
    if (!m_file) {
        return false;
    }
    for (int c; (c = std::fgetc(m_file.get())) != EOF;) {
        // CR LF becomes a single LF, so "S0\r\n" comes back as "S0\n"; a CR anywhere else is kept.
        if (c == '\n' && !line.empty() && line.back() == '\r') {
            line.back() = '\n';
            return true;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n') {
            return true;
        }
    }
    // A last line without an LF still counts; only an empty remainder means the end.
    return !line.empty();
}

std::string FileErrorMessage(const std::filesystem::path& path, const std::string& reason) {
    return "Cannot open " + path.string() + ": " + reason + ".";
}

std::optional<std::string> InputFileProblem(const std::filesystem::path& path, uint64_t maxBytes) {
    ImageFile file;
    if (!file.Open(path)) {
        return file.Reason();
    }
    const auto size = file.MeasureSize();
    if (!size) {
        return std::string("its size cannot be read");
    }
    // A file of exactly maxBytes passes, and so does an empty one.
    if (*size > maxBytes) {
        return "it holds " + std::to_string(*size) + " bytes, more than the " +
               std::to_string(maxBytes) + " the receiver's loader takes";
    }
    return std::nullopt;
}

std::optional<std::string> CheckFileOpens(const std::filesystem::path& path, uint64_t maxBytes) {
    if (const auto problem = InputFileProblem(path, maxBytes)) {
        return FileErrorMessage(path, *problem);
    }
    return std::nullopt;
}

}  // namespace orbilux
