#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "firmware/update_status.h"

namespace orbilux {

class LinkController;

// The three front ends of the transfer: same protocol, their own waits and texts.
enum class TransferForm : uint8_t { ViewPage, DownloadPage, ProgressDialog };

inline constexpr uint32_t kImageBlockSize = 8192;

// "BINSIZE = %d Checksum = %d Loopnumber = %d " (note the blank at the end), without its NUL.
std::string ImageHeader(uint32_t size, uint8_t checksum, int loopNumber = 1);

// The 8-bit sum of `count` bytes, added to `sum`.
uint8_t ImageChecksum(const uint8_t* data, size_t count, uint8_t sum = 0);

// One block of the image and whether the loader's "OK" is awaited after it: exactly when the
// running total is a multiple of the block's size.
struct ImageBlock {
    uint32_t size;
    bool awaitsOk;

    bool operator==(const ImageBlock&) const = default;
};
std::vector<ImageBlock> ImageBlocks(uint64_t imageSize);

// Sends the image at `path` to the running loader: header, blocks, verdict. True only after
// "END". The Download page and progress dialog forms return the host to the saved rate at the
// end; in the dialog form a time-out calls `closeWindow` (the progress window's done flag).
bool TransferImage(LinkController& link, TransferForm form, const std::filesystem::path& path,
                   UpdateStatus& status, const std::function<void()>& closeWindow = {});

}  // namespace orbilux
