#pragma once

// Replacing the receiver's firmware takes two stages, because the receiver cannot write its own
// flash while it runs from it:
//
//  1. Loader. The host puts the receiver into its download mode ("$LOADER DOWNLOAD", answered
//     "OK", or the binary request 0x0B, answered with an ACK) and sends a small flash loader as
//     Motorola S-record text. The receiver places it in RAM and starts it at the S7 address;
//     from then on the loader, not the firmware, is on the line, and it talks at its own rate:
//     115200 bit/s for the one image used (loader_images.h).
//  2. Image. The host sends the loader a text header with the image's size and 8-bit sum, then
//     the raw image in 8192-byte blocks ("OK" after blocks), and waits for the verdict: "END"
//     when the written flash sums right, after which the loader restarts the receiver.
//
// Rates. Records and image must go at a rate both ends share. The View page's update moves the
// receiver to 115200 before stage 1 unless it already runs at 115200 or 38400, follows the
// loader to 115200 for stage 2, and returns to the saved rate at the end, on every path. The
// restarted receiver comes back at its saved rate, so the link resumes where it was.
//
// Nothing is retried: the first failure ends the update, and the receiver stays in the loader
// until it is power-cycled. Every exchange has a time limit (Timing in link/timing.h).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orbilux {

class LinkController;
class ISettingsStore;

struct FirmwareUpdateOptions {
    // The image to send: the View page's firmware file.
    std::string imagePath;
    // A loader file that replaces the built-in image ("loader" setting, --loader); empty for the
    // built-in one.
    std::string loaderPath;
};

// What the user is told when an update is stopped under way.
inline constexpr const char* kFirmwareStoppedMessage =
    "Firmware update stopped by the user; the receiver may be in download mode: power-cycle it, "
    "then update again.";

// Everything the update reads, checked before the receiver is touched: the image (a regular
// file that opens, at most kMaxImageBytes) and the loader (built in, or a readable S-record
// file). Returns the loader's text, or nullopt with `error` set to the message for the user.
std::optional<std::string> PrepareFirmwareUpdate(const FirmwareUpdateOptions& options,
                                                 std::string& error);

// Runs an update sequence on the command worker (RunCommandWithResult); a stop under way is
// reported with kFirmwareStoppedMessage.
void RunUpdateSequence(LinkController& link, std::function<bool()> sequence,
                       std::function<void(bool succeeded)> done);

// The "loader" setting; empty when none is set.
std::string LoaderSetting(const ISettingsStore& settings);

// The View page's Download button, on the GUI thread. Refuses (BeginCommand's message, or the
// reason the image or the loader file cannot be used) and returns false, or stops the reader, calls
// `setButtonsEnabled(false)` and runs the update on the command worker. When the worker ends,
// on every path, the reader runs again, then `setButtonsEnabled(true)` (unless the link was
// closed meanwhile), then `done(result)`; both come on the worker thread. `result` is true only
// after the loader's "END". Status and percent go to ProgressSink::View.
bool RunFirmwareUpdate(LinkController& link, const FirmwareUpdateOptions& options,
                       std::function<void(bool enabled)> setButtonsEnabled,
                       std::function<void(bool succeeded)> done = {});

// The worker's part, with the reader stopped: rate plan, loader `loaderImage`, image, and the
// host back at the saved rate. The caller restarts the reader.
bool FirmwareUpdateSequence(LinkController& link, const std::string& imagePath,
                            std::string_view loaderImage);

}  // namespace orbilux
