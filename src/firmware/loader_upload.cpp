/*
 * Sends S-record text line by line to a receiver in its download mode, without awaiting a reply
 * between lines. The embedded upload takes its records from memory and keeps the port as it is;
 * the file upload reads them from disk and then reopens the port at the loader's rate. Where the
 * mode command is sent, its "OK" must come before the first record. Both check for a halt before
 * each record and end with a pause whose result is theirs, so a halt after the last record still
 * gives false.
 */
#include "firmware/loader_upload.h"

#include <cerrno>
#include <cstring>

#include "firmware/image_file.h"
#include "firmware/loader_replies.h"
#include "link/clock.h"
#include "link/link_controller.h"
#include "link/timing.h"

namespace orbilux {

namespace {

constexpr const char* kLoaderModeText = "$LOADER DOWNLOAD";
constexpr size_t kCommandReplyBuffer = 100;

struct FileStyleTexts {
    const char* loadingText;
    bool showsProgressText;
    // A pointer to the member, not its value: the pause is looked up in kTiming when the upload
    // ends.
    uint32_t Timing::*switchPause;
};

// Indexed by LoaderFileStyle, so the rows must keep the order of its enumerators.
constexpr FileStyleTexts kFileStyles[] = {
    {"Waiting for Flash Loading\r\n", true, &Timing::loaderFilePagePause},
    {"Waiting for Flash Loading...\r\n", false, &Timing::loaderFileWindowPause},
};

void WriteRaw(LinkController& link, const std::vector<uint8_t>& bytes) {
    link.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
}

// Sends the loader-mode command and waits for "OK", showing the seconds waited.
bool SendLoaderModeCommand(LinkController& link, UpdateStatus& status) {
    status.AddMessage("Start to Download");
    status.SetStatusText(kLoaderModeText);
    // Output that queued up since the reader stopped would run into the reply and hide it.
    link.PurgeInput();
    WriteRaw(link, LoaderModeCommand());
    // AwaitReply zeroes this buffer before each read and asks for at most 99 bytes, so the NUL
    // that ReplyIs compares stands behind a bare "OK". Any other text, a loader error included,
    // only continues the wait.
    std::vector<uint8_t> reply(kCommandReplyBuffer);
    const WaitEnd end = link.AwaitReply(
        {ReadUnit::String, reply.data(), static_cast<int>(reply.size()), kTiming.firmwareReplyWait,
         [&reply](const uint8_t* data, int) {
             return ReplyIs(data, reply.size(), kReplyOk) ? ReplyVerdict::Done
                                                          : ReplyVerdict::Continue;
         },
         [&status](uint32_t elapsed) {
             // Whole seconds, truncated: 2999 ms show as 2.
             status.SetStatusText(FormatStatus("Waiting ACK...%d sec.", elapsed / 1000));
         }});
    if (end == WaitEnd::TimedOut) {
        status.Ui().ShowMessage("Target doesn't reply, please power cycle the target!");
    }
    return end == WaitEnd::Done;
}

}  // namespace

std::vector<uint8_t> LoaderModeCommand() {
    return std::vector<uint8_t>(kLoaderModeText,
                                kLoaderModeText + std::strlen(kLoaderModeText) + 1);
}

std::vector<uint8_t> RecordWireForm(std::string_view line) {
    // Takes off however many CR and LF end the line, so "S9\r\n" and "S9" both leave as S9, LF,
    // NUL.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    std::vector<uint8_t> wire(line.begin(), line.end());
    wire.push_back('\n');
    wire.push_back(0);
    return wire;
}

bool UploadEmbeddedLoader(LinkController& link, std::string_view image, UpdateStatus& status) {
    // An empty image fails before anything is written, because the size is tested ahead of the
    // command.
    const auto command = LoaderModeCommand();
    if (image.empty() ||
        !link.SendAndWaitLoaderReply(command.data(), static_cast<int>(command.size()), kReplyOk)) {
        status.SetStatusText(kDownloadFailText);
        return false;
    }
    status.SetStatusText("Firmware srec download start.");
    size_t sent = 0;
    for (size_t next = 0; next < image.size();) {
        if (link.Halted()) {
            return false;
        }
        // A last line without LF runs to the end of the image. Each round moves `next` forward by
        // at least one byte, so the loop ends.
        const size_t lineFeed = image.find('\n', next);
        const size_t end = lineFeed == std::string_view::npos ? image.size() : lineFeed + 1;
        const std::string_view line = image.substr(next, end - next);
        next = end;
        link.PurgeInput();
        WriteRaw(link, RecordWireForm(line));
        // Counts the line's bytes in the image, line end included, rather than its wire bytes; the
        // sum thus reaches image.size() whatever the line ends are.
        sent += line.size();
        status.SetPercent(PercentOf(sent, image.size()));
    }
    status.SetPercent(100);
    status.SetStatusText("Firmware srec ok.");
    return link.Pause(kTiming.loaderStartPause);
}

bool UploadLoaderFile(LinkController& link, const std::filesystem::path& path, bool sendCommand,
                      LoaderFileStyle style, UpdateStatus& status) {
    const FileStyleTexts& texts = kFileStyles[static_cast<int>(style)];
    uint64_t fileSize = 0;
    {
        // The size is measured before the receiver is addressed, so an unreadable file leaves it
        // out of download mode. The probe's scope ends before the file is opened again for
        // reading.
        ImageFile probe;
        const auto size = probe.Open(path) ? probe.MeasureSize() : std::nullopt;
        if (!size) {
            status.Ui().ShowMessage(FileErrorMessage(
                path, probe.Reason().empty() ? std::strerror(EIO) : probe.Reason()));
            return false;
        }
        fileSize = *size;
    }
    ImageFile file;
    if (!file.Open(path)) {
        status.Ui().ShowMessage("Open File Failed!");
        return false;
    }
    // Without `sendCommand` the records go out at once, so the receiver must already be in
    // download mode.
    if (sendCommand && !SendLoaderModeCommand(link, status)) {
        return false;
    }
    status.SetStatusText(texts.loadingText);

    uint64_t counted = 0;
    std::string line;
    while (file.ReadTextLine(line)) {
        if (link.Halted()) {
            return false;
        }
        const auto wire = RecordWireForm(line);
        WriteRaw(link, wire);
        // Leaves out the NUL: a record of 10 characters is 12 bytes on the wire and counts as 11.
        // This need not match the file's own line ends, so the end is shown as 100 explicitly
        // after the loop.
        counted += wire.size() - 1;
        const int percent = PercentOf(counted, fileSize);
        status.SetPercent(percent);
        if (texts.showsProgressText) {
            status.SetStatusText(FormatStatus("Progress: %d %s", percent, "%"));
        }
    }
    if (texts.showsProgressText) {
        status.SetStatusText(FormatStatus("Progress: 100 %s", "%"));
        status.SetStatusText(
            FormatStatus("The total bytes transferred = %d", static_cast<int>(counted)));
    } else {
        status.SetPercent(100);
    }
    file.Close();
    status.SetStatusText("Flash loading is OK!");

    // The rate changes only after the last record has been written at the old one, and the port is
    // used only once reopening has succeeded.
    if (!link.ReopenPort()) {
        return false;
    }
    link.Port()->SetBaudRate(kLoaderBaudIndex);
    status.Ui().SelectBaud(LinkPage::Connect, kLoaderBaudIndex);
    return link.Pause(kTiming.*texts.switchPause);
}

}  // namespace orbilux
