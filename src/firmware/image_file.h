#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orbilux {

// The loader's header carries the image size as a signed 32-bit number.
inline constexpr uint64_t kMaxImageBytes = 0x7FFFFFFF;

// A file the update reads (image or loader), closed when the object goes, on every path.
class ImageFile {
public:
    // Binary reading of a regular file; false with Reason() set when it cannot be opened. Never
    // blocks: a FIFO or a device is refused by its type before anything is read from it.
    bool Open(const std::filesystem::path& path);
    void Close() { m_file.reset(); }
    bool IsOpen() const { return m_file != nullptr; }
    // Why Open failed, as the end of "Cannot open PATH: reason.".
    const std::string& Reason() const { return m_reason; }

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
    std::string m_reason;
};

// What the user is told about a file that cannot be used: "Cannot open PATH: reason."
std::string FileErrorMessage(const std::filesystem::path& path, const std::string& reason);

// Why `path` cannot be sent: it is no regular file, does not open for reading or holds more than
// `maxBytes`. nullopt when it will do. Touches nothing but the file.
std::optional<std::string> InputFileProblem(const std::filesystem::path& path,
                                            uint64_t maxBytes = kMaxImageBytes);

// The message for the user when `path` cannot be sent (InputFileProblem), else nullopt.
std::optional<std::string> CheckFileOpens(const std::filesystem::path& path,
                                          uint64_t maxBytes = kMaxImageBytes);

}  // namespace orbilux
