#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orbilux {

// Where every loader image puts its program, and the byte that holds the baud index of the rate
// the loader talks at once it runs.
inline constexpr uint32_t kLoaderBaseAddress = 0x50000000;
inline constexpr uint32_t kLoaderRateByteAddress = 0x500000BF;

struct LoaderImageEntry {
    int id;            // resource number
    const char* name;  // file name, also in the S0 record
    int baudIndex;     // the rate the loader runs at
    int size;          // bytes
};

// The six built-in loader images. These are stand-ins with the real loader's layout (see
// resources/make_loader_images.py); the real loader comes with the receiver.
inline constexpr std::array<LoaderImageEntry, 6> kLoaderImages = {{
    {187, "flash9600.srec", 1, 14256},
    {188, "flash19200.srec", 2, 14258},
    {189, "flash38400.srec", 3, 14258},
    {190, "flash57600.srec", 4, 14258},
    {191, "flash115200.srec", 5, 14260},
    {192, "flash4800.srec", 0, 14256},
}};

// The firmware update uses only the loader that runs at 115200 bit/s.
inline constexpr int kUpdateLoaderId = 191;

// The settings key of a user's loader file that replaces the built-in image.
inline constexpr const char* kLoaderSettingKey = "loader";

// The text of built-in image `id`; empty when there is no such image.
std::string_view EmbeddedLoaderImage(int id);

// A user's loader file, checked to be S-records that end in a start record, with its lines
// ended CR LF as the upload expects. nullopt, with `error` saying why, when it cannot be used.
std::optional<std::string> ReadLoaderFile(const std::filesystem::path& path, std::string& error);

}  // namespace orbilux
