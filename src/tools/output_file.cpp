/*
 * Gathers text in memory and hands it to the descriptor once 256 KiB have piled up, so many small
 * writes cost few system calls. Create must succeed first: without a descriptor, Write drops its
 * bytes and Close fails. The first error number is held until Close turns it into a message, and
 * Create resets it.
 */
#include "tools/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orbilux {

namespace {

constexpr size_t kBufferBytes = 1 << 18;

}  // namespace

// Bytes still in the buffer are dropped here, so a document is complete only after Close.
OutputFile::~OutputFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool OutputFile::Create(const std::string& path, std::string& error) {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_path = path;
    m_errno = 0;
    m_buffer.clear();
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        error = "Cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    m_buffer.reserve(kBufferBytes);
    return true;
}

void OutputFile::Write(std::string_view bytes) {
    if (m_fd < 0 || m_errno != 0) {
        return;
    }
    m_buffer.append(bytes);
    if (m_buffer.size() >= kBufferBytes) {
        Flush();
    }
}

void OutputFile::Flush() {
    if (m_fd < 0) {
        m_buffer.clear();
        return;
    }
    const char* data = m_buffer.data();
    size_t left = m_buffer.size();
    while (left > 0 && m_errno == 0) {
        const ssize_t n = ::write(m_fd, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A short write goes round the loop again; a write of 0 bytes sets no errno, so ENOSPC
        // stands in and ends the loop.
        if (n <= 0) {
            m_errno = n == 0 ? ENOSPC : errno;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    m_buffer.clear();
}

bool OutputFile::Close(std::string& error) {
    if (m_fd < 0) {
        error = "Cannot write " + m_path + ": the file is not open";
        return false;
    }
    Flush();
    if (::close(m_fd) != 0 && m_errno == 0) {
        m_errno = errno;
    }
    m_fd = -1;
    if (m_errno != 0) {
        error = "Cannot write " + m_path + ": " + std::strerror(m_errno);
        return false;
    }
    return true;
}

void OutputFile::Discard() {
    // Only a file still open is removed; after Close the finished one stays.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_path.c_str());
    }
    m_buffer.clear();
}

}  // namespace orbilux
