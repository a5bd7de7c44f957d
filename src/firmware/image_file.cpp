#include "firmware/image_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace orbilux {

bool ImageFile::Open(const std::filesystem::path& path) {
    m_file.reset(std::fopen(path.c_str(), "rb"));
    m_error = m_file ? 0 : errno;
    // A directory opens for reading but has no bytes to send.
    struct stat info {};
    if (m_file && ::fstat(::fileno(m_file.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
        m_file.reset();
        m_error = EISDIR;
    }
    return m_file != nullptr;
}

std::optional<uint64_t> ImageFile::MeasureSize() {
    if (!m_file || std::fseek(m_file.get(), 0, SEEK_END) != 0) {
        return std::nullopt;
    }
    const long size = std::ftell(m_file.get());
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
        if (c == '\n' && !line.empty() && line.back() == '\r') {
            line.back() = '\n';
            return true;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n') {
            return true;
        }
    }
    return !line.empty();
}

std::string FileErrorMessage(const std::filesystem::path& path, int error) {
    return "Cannot open " + path.string() + ": " + std::strerror(error) + ".";
}

std::optional<std::string> CheckFileOpens(const std::filesystem::path& path) {
    ImageFile file;
    if (!file.Open(path)) {
        return FileErrorMessage(path, file.Error());
    }
    return std::nullopt;
}

}  // namespace orbilux
