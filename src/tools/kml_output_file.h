#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orbilux {

// One KML output: a buffered stream that remembers its first error, so a converter writes freely
// and asks once at the end. Discard() removes a file that is not to be kept.
class KmlOutputFile {
public:
    KmlOutputFile() = default;
    ~KmlOutputFile();
    KmlOutputFile(const KmlOutputFile&) = delete;
    KmlOutputFile& operator=(const KmlOutputFile&) = delete;

    // Creates or truncates `path`. False with Error() set when it cannot.
    bool Open(const std::string& path);
    void Write(std::string_view text);
    // Flushes and closes; false with Error() set when a write failed.
    bool Close();
    // Closes and removes the file, if Open made it.
    void Discard();

    // "PATH: reason".
    const std::string& Error() const { return m_error; }

private:
    void Fail(int error);

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_error;
    bool m_created = false;
};

}  // namespace orbilux
