#pragma once

#include <string>
#include <string_view>

namespace orbilux {

// One output file written through a buffer of its own. The first write error is kept and every
// later write is dropped, so a writer can format a whole document and ask once, at Close, whether
// it reached the disk. Messages name the file and the reason ("Cannot create PATH: reason").
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates `path`. False with `error` set when it cannot.
    bool Create(const std::string& path, std::string& error);
    void Write(std::string_view bytes);
    // Writes what the buffer holds and closes. False with `error` set when any write failed.
    bool Close(std::string& error);
    // Closes without reporting and removes the file (a document given up half-way).
    void Discard();
    // Hands what the buffer holds to the file now (a recording's document, point by point).
    void Flush();

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    int m_errno = 0;
    std::string m_path;
    std::string m_buffer;
};

}  // namespace orbilux
