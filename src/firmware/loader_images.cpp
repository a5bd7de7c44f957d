/*
 * Supplies the flash loader's S-record text, either from the data built into the program or from a
 * file the user names. The built-in text is handed out as a view of its bytes; a user's file is
 * parsed line by line and rebuilt with uniform line ends. The two functions share no state, and
 * PrepareFirmwareUpdate picks one of them by whether a loader path is set.
 */
#include "firmware/loader_images.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "firmware/image_file.h"
#include "firmware/loader_image_data.h"
#include "firmware/srecord.h"

namespace orbilux {

namespace {

// A loader is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxLoaderFileBytes = 1 << 20;

}  // namespace

// Goes from id to file name through kLoaderImages, then from name to data: 191 leads to
// flash115200.srec. A listed id whose file is not among the embedded ones also gives an empty
// view.
std::string_view EmbeddedLoaderImage(int id) {
    for (const LoaderImageEntry& entry : kLoaderImages) {
        if (entry.id != id) {
            continue;
        }
        for (int i = 0; i < kEmbeddedLoaderFileCount; ++i) {
            const EmbeddedFile& file = kEmbeddedLoaderFiles[i];
            if (std::strcmp(file.name, entry.name) == 0) {
                return {reinterpret_cast<const char*>(file.data), static_cast<size_t>(file.size)};
            }
        }
    }
    return {};
}

std::optional<std::string> ReadLoaderFile(const std::filesystem::path& path, std::string& error) {
    const std::string shown = path.string();
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    // A file of exactly 1048576 bytes passes. When the size cannot be read here, the check below
    // supplies the reason.
    if (!sizeError && size > kMaxLoaderFileBytes) {
        error = "The loader file " + shown + " is too large to be a flash loader.";
        return std::nullopt;
    }
    // Refused by type first: a FIFO or a device named as the loader must not block the caller.
    if (const auto problem = InputFileProblem(path, kMaxLoaderFileBytes)) {
        error = "Cannot open the loader file " + shown + ": " + *problem + ".";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "Cannot open the loader file " + shown + ": " + std::strerror(errno) + ".";
        return std::nullopt;
    }
    std::string text;
    std::string line;
    int number = 0;
    bool started = false;
    while (std::getline(file, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const auto record = ParseSRecord(line);
        // Only blank lines may follow the start record: a further line is refused even when it
        // parses.
        if (!record || started) {
            error = "The loader file " + shown + " is not an S-record file (line " +
                    std::to_string(number) + ").";
            return std::nullopt;
        }
        started = IsStartRecord(record->type);
        text += line + "\r\n";
    }
    // An empty file, or one with only blank lines, also ends here.
    if (!started) {
        error = "The loader file " + shown + " has no start record (S7, S8 or S9).";
        return std::nullopt;
    }
    return text;
}

}  // namespace orbilux
