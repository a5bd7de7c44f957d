#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "firmware/update_status.h"

namespace orbilux {

// The loader talks at 115200 bit/s.
inline constexpr int kLoaderBaudIndex = 5;

class LinkController;

// The texts of the two front ends that upload "flash.srec".
enum class LoaderFileStyle : uint8_t { DownloadPage, ProgressDialog };

// "$LOADER DOWNLOAD" and its NUL: puts the receiver into its download mode.
std::vector<uint8_t> LoaderModeCommand();

// An S-record line as it goes on the wire: its characters without CR and LF, then LF and NUL
// (as many bytes as the line with CR LF).
std::vector<uint8_t> RecordWireForm(std::string_view line);

// The loader-mode command, then every line of `image` with no reply awaited; percent by bytes
// sent. False ("Firmware download fail.") when the command is refused or not answered.
bool UploadEmbeddedLoader(LinkController& link, std::string_view image, UpdateStatus& status);

// The loader file `path` line by line, after the loader-mode command when `sendCommand`; the
// host then moves to 115200 bit/s. False after a message when the file cannot be read or the
// receiver does not answer the command.
bool UploadLoaderFile(LinkController& link, const std::filesystem::path& path, bool sendCommand,
                      LoaderFileStyle style, UpdateStatus& status);

}  // namespace orbilux
