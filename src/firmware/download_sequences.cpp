/*
 * Runs the two software image downloads: a loader file goes to the receiver first, then the image.
 * Each Start function works on the calling thread: it claims the link, idles the reader and checks
 * the files, and only then hands the matching worker function to the command worker. A start given
 * up after the claim must release it with EndCommand. The page variant goes straight to the
 * loader; the window variant first waits for its progress window and for the receiver's answer to
 * a request.
 */
#include "firmware/download_sequences.h"

#include "firmware/firmware_update.h"
#include "firmware/image_file.h"
#include "firmware/image_transfer.h"
#include "firmware/loader_upload.h"
#include "firmware/update_status.h"
#include "link/clock.h"
#include "link/frame.h"
#include "link/link_controller.h"
#include "link/timing.h"
#include "protocol/message_ids.h"

namespace orbilux {

namespace {

constexpr const char* kSucceededText = "Software Image Download Successful";
constexpr const char* kFailedText = "Software Image Download Failed";
// At 38400 bit/s the receiver takes the loader as it is; at any other rate it moves to 115200.
constexpr int kRecordsAsIsIndex = 3;

std::filesystem::path CurrentDirectory() {
    // The error_code form keeps a failure from throwing before main, where nothing could catch it;
    // "." is the fallback.
    std::error_code error;
    auto directory = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : directory;
}

// Taken before main runs: the directory the program was started in.
const std::filesystem::path g_startupDirectory = CurrentDirectory();

// False after the first missing file's message.
bool FilesPresent(LinkController& link, const DownloadFiles& files) {
    for (const auto* path : {&files.loader, &files.image}) {
        if (const auto error = CheckFileOpens(*path)) {
            link.Ui().ShowMessage(*error);
            return false;
        }
    }
    return true;
}

// Waits for the ACK or NACK of the request, showing the seconds waited.
bool AwaitRequestAnswer(LinkController& link, UpdateStatus& status) {
    std::vector<uint8_t> line(kReplyBufferSize);
    // Done covers ACK and NACK alike, so the download goes on after either, while other lines keep
    // the wait running. Only a time-out gets a message here.
    const WaitEnd end =
        link.AwaitReply({ReadUnit::Line, line.data(), kReplyBufferSize, kTiming.firmwareReplyWait,
                         [](const uint8_t* data, int) {
                             const AnswerKind answer = ClassifyAnswer(data, kReplyBufferSize);
                             return answer == AnswerKind::Ack || answer == AnswerKind::Nack
                                        ? ReplyVerdict::Done
                                        : ReplyVerdict::Continue;
                         },
                         [&status](uint32_t elapsed) {
                             // Elapsed time is in milliseconds: 2500 shows as 2.
                             status.SetStatusText(FormatStatus("Waiting Ack... %d sec.",
                                                               static_cast<int>(elapsed / 1000)));
                         }});
    if (end == WaitEnd::TimedOut) {
        link.Ui().ShowMessage(kTimeoutMessage);
    }
    return end == WaitEnd::Done;
}

}  // namespace

DownloadFiles DownloadFilesIn(const std::filesystem::path& directory) {
    return {directory / "flash.srec", directory / "prom.bin"};
}

const std::filesystem::path& StartupDirectory() {
    return g_startupDirectory;
}

std::vector<uint8_t> SoftwareImageDownloadFrame() {
    return BuildFrame({MsgSoftwareImageDownload, 0x00});
}

bool DownloadFromPage(LinkController& link, const DownloadFiles& files) {
    UpdateStatus status(link.Ui(), ProgressSink::Download);
    // Must come before the loader upload, which then runs at the rate set here.
    if (link.BaudIndex() != kRecordsAsIsIndex) {
        link.ChangeReceiverBaud(kLoaderBaudIndex);
    }
    bool succeeded =
        UploadLoaderFile(link, files.loader, true, LoaderFileStyle::DownloadPage, status);
    if (succeeded) {
        // The percentage starts again from 0 for the image.
        status.SetPercent(0);
        succeeded = TransferImage(link, TransferForm::DownloadPage, files.image, status);
    }
    if (succeeded) {
        status.AddMessage(kSucceededText);
    } else {
        status.AddMessage(kFailedText);
        // A stop or a vanished receiver has its own message.
        if (!link.Halted()) {
            link.Ui().ShowMessage(kFailedText);
        }
    }
    return succeeded;
}

bool StartDownloadFromPage(LinkController& link, const DownloadFiles& files,
                           std::function<void(bool)> done) {
    if (!link.BeginCommand()) {
        return false;
    }
    link.SetReaderMode(ModeIdle);
    // Checked while the link is held but before anything is sent, so a missing file needs no more
    // undoing than EndCommand.
    if (!FilesPresent(link, files)) {
        link.EndCommand();
        return false;
    }
    // The lambda holds its own copy of the paths, since it may run after this function has
    // returned.
    RunUpdateSequence(
        link, [&link, files] { return DownloadFromPage(link, files); }, std::move(done));
    return true;
}

bool DownloadWithProgress(LinkController& link, const DownloadFiles& files,
                          const OpenProgressWindow& open) {
    // Shared with the window, which may outlive this function.
    auto window = std::make_shared<CommandWindowSignals>();
    // Finish() runs on every return below; `finish` is declared after `window` and so destroyed
    // before this function drops its share.
    struct FinishOnExit {
        CommandWindowSignals& window;
        ~FinishOnExit() { window.Finish(); }
    } finish{*window};

    const auto frame = SoftwareImageDownloadFrame();
    if (open) {
        open(window);
    }
    // `open` only posts the window's creation, so the rate can change while the window comes up.
    if (link.BaudIndex() != kRecordsAsIsIndex) {
        link.ChangeReceiverBaud(kLoaderBaudIndex);
    }
    // Without a window the download request is never sent.
    if (!window->WaitUntilOpened(link)) {
        return false;
    }
    UpdateStatus status(link.Ui(), ProgressSink::ProgressWindow);
    link.WriteFrame(frame.data(), static_cast<int>(frame.size()));
    if (!AwaitRequestAnswer(link, status)) {
        return false;
    }
    link.Ui().AddListRow(LogList::Download, "Waiting for Download");
    if (!UploadLoaderFile(link, files.loader, false, LoaderFileStyle::ProgressDialog, status)) {
        link.Ui().AddListRow(LogList::Binary, kFailedText);
        return false;
    }
    status.SetPercent(0);
    const bool succeeded = TransferImage(link, TransferForm::ProgressDialog, files.image, status,
                                         [&window] { window->RequestClose(); });
    if (succeeded) {
        link.Ui().AddListRow(LogList::Binary, kSucceededText);
        window->RequestClose();
    } else {
        // After a failure the window is asked to close only through the callback above; Finish()
        // still follows.
        link.Ui().AddListRow(LogList::Binary, kFailedText);
    }
    return succeeded;
}

bool StartDownloadWithProgress(LinkController& link, const DownloadFiles& files,
                               OpenProgressWindow open, std::function<void(bool)> done, bool ask) {
    if (!link.BeginCommand()) {
        return false;
    }
    link.SetReaderMode(ModeIdle);
    // The files are checked first, so the question appears only when a Yes can be acted on. No and
    // Cancel both release the link; with `ask` false the question is skipped.
    if (!FilesPresent(link, files) ||
        (ask && link.Ui().AskYesNoCancel(kSoftwareImageDownloadQuestion) != Answer::Yes)) {
        link.EndCommand();
        return false;
    }
    RunUpdateSequence(
        link,
        [&link, files, open = std::move(open)] { return DownloadWithProgress(link, files, open); },
        std::move(done));
    return true;
}

}  // namespace orbilux
