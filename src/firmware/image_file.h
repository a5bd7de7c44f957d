#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orbilux {

// A file the update reads (image or loader), closed when the object goes, on every path.
class ImageFile {
public:
    // Binary reading; false with Error() set when it cannot be opened.
    bool Open(const std::filesystem::path& path);
    void Close() { m_file.reset(); }
    bool IsOpen() const { return m_file != nullptr; }
    int Error() const { return m_error; }

    // The size, measured by seeking to the end, then back at the start; nullopt on failure.
    std::optional<uint64_t> MeasureSize();
    bool Rewind();
    // Bytes read; fewer than `count` at the end of the file or when it shrank.
    size_t Read(uint8_t* buffer, size_t count);
    // The next line with its LF, a CR before the LF dropped (text reading); false at the end.
    bool ReadTextLine(std::string& line);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> m_file;
    int m_error = 0;
};

// What the user is told about a file that cannot be opened: "Cannot open PATH: reason."
std::string FileErrorMessage(const std::filesystem::path& path, int error);

// Opens and closes `path`; the message for the user when it cannot be opened, else nullopt.
std::optional<std::string> CheckFileOpens(const std::filesystem::path& path);

}  // namespace orbilux
