#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "link/command_window.h"

namespace orbilux {

class LinkController;

// The Download page's texts for its widgets.
inline constexpr const char* kDownloadPageNote =
    "         Please put the \"flash.srec\" and \"prom.bin\" under the same directory with the "
    "Orbilux.exe, thanks!";
inline constexpr const char* kDownloadPageFirstStatus = "Progress: 0 %";
// The progress window's first status text.
inline constexpr const char* kProgressWindowFirstStatus = "Start to Flashloader...";
// The Binary page's question before a software image download.
inline constexpr const char* kSoftwareImageDownloadQuestion = "您是否要下載Rom code到目標版?";

// The loader file and the image of the Download page and the progress window.
struct DownloadFiles {
    std::filesystem::path loader;
    std::filesystem::path image;
};

// "flash.srec" and "prom.bin" in `directory`.
DownloadFiles DownloadFilesIn(const std::filesystem::path& directory);
// The directory that was current when the program started, where both files are looked for.
const std::filesystem::path& StartupDirectory();

// MsgSoftwareImageDownload (0x0B, parameter 0): A0 A1 00 02 0B 00 0B 0D 0A.
std::vector<uint8_t> SoftwareImageDownloadFrame();

// The Download page's "Download", on the GUI thread: BeginCommand, both files checked (a
// missing one: its message, the reader resumes, nothing is sent), then DownloadFromPage on the
// command worker. False when nothing started. Reports through ProgressSink::Download and
// LogList::Download. `done(result)` comes on the worker after the reader runs again.
bool StartDownloadFromPage(LinkController& link, const DownloadFiles& files,
                           std::function<void(bool succeeded)> done = {});

// The worker's part: receiver to 115200 unless the link runs at 38400, loader file with the
// loader-mode command, image; "Software Image Download Successful" or "...Failed" (and a box).
bool DownloadFromPage(LinkController& link, const DownloadFiles& files);

// Puts the progress window up. Called on the worker: post the window's creation to the GUI
// thread and return; the window keeps the signals and calls Opened() once it shows.
using OpenProgressWindow = std::function<void(std::shared_ptr<CommandWindowSignals>)>;

// The Binary page's "Software Image Download", on the GUI thread: BeginCommand, both files
// checked, the question (Yes goes on; the command line, which asked by being run, passes
// `ask` false), then DownloadWithProgress on the command worker. False when nothing started.
// `done(result)` comes on the worker after the reader runs again.
bool StartDownloadWithProgress(LinkController& link, const DownloadFiles& files,
                               OpenProgressWindow open,
                               std::function<void(bool succeeded)> done = {}, bool ask = true);

// The worker's part: opens the progress window through `open`, receiver to 115200 unless the
// link runs at 38400, waits for the window, MsgSoftwareImageDownload (ACK or NACK accepted),
// loader file without the command, image. Status and percent go to ProgressSink::ProgressWindow,
// "Waiting for Download" to LogList::Download and the verdict to LogList::Binary. The signals'
// RequestClose() follows success or a transfer time-out; Finish() follows on every path.
bool DownloadWithProgress(LinkController& link, const DownloadFiles& files,
                          const OpenProgressWindow& open);

}  // namespace orbilux
