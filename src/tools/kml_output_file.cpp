/*
 * Wraps a C stream so that a run of writes needs only one check at the end. The first failure is
 * kept in m_error, later writes then do nothing, and Close returns the verdict. A null m_file
 * means nothing is open.
 */
#include "tools/kml_output_file.h"

#include <cerrno>
#include <cstring>

namespace orbilux {

namespace {
constexpr size_t kBufferSize = 1 << 16;
}

// Closes the stream but neither reports an error nor removes the file; that takes Close or
// Discard.
KmlOutputFile::~KmlOutputFile() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool KmlOutputFile::Open(const std::string& path) {
    m_path = path;
    m_error.clear();
    m_created = false;
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        Fail(errno);
        return false;
    }
    m_created = true;
    // The buffer must be set before the first read or write on the stream.
    std::setvbuf(m_file, nullptr, _IOFBF, kBufferSize);
    return true;
}

void KmlOutputFile::Write(std::string_view text) {
    if (m_file == nullptr || !m_error.empty()) {
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) {
        Fail(errno);
    }
}

bool KmlOutputFile::Close() {
    if (m_file == nullptr) {
        return m_error.empty();
    }
    const bool flushed = std::fflush(m_file) == 0;
    // Saved at once because fclose may change errno. It has meaning only if the flush failed.
    const int flushError = errno;
    const bool closed = std::fclose(m_file) == 0;
    const int closeError = errno;
    m_file = nullptr;
    // An earlier write error wins over flush and close errors, so the message names the first
    // cause.
    if (m_error.empty() && !flushed) {
        Fail(flushError);
    } else if (m_error.empty() && !closed) {
        Fail(closeError);
    }
    return m_error.empty();
}

void KmlOutputFile::Discard() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // Only a file this writer made goes; one it could not open stays as it was.
    if (m_created) {
        std::remove(m_path.c_str());
        m_created = false;
    }
}

void KmlOutputFile::Fail(int error) {
    m_error = m_path + ": " + std::strerror(error);
}

}  // namespace orbilux
