/*
 * Sends a firmware image to the running flash loader and reports progress and outcome in the style
 * of one of three front ends. The file is read through once for size and checksum, then again to
 * send it, both times from the same open stream. The order on the line is fixed: header, OK,
 * blocks with an OK after some of them, then END. The kForms row of the chosen form decides which
 * texts appear and whether waits go through the link's exchange primitives or through OwnWait. The
 * first failure ends the transfer, with no resend.
 */
#include "firmware/image_transfer.h"

#include <algorithm>
#include <climits>

#include "firmware/image_file.h"
#include "firmware/loader_replies.h"
#include "link/clock.h"
#include "link/link_controller.h"
#include "link/timing.h"

namespace orbilux {

namespace {

constexpr const char* kRomWritingOkText = "Rom Writing is OK!";
constexpr size_t kReplyBuffer = 8192;

// What one form shows and how it waits; nullptr where it shows nothing.
struct FormTexts {
    // The View page waits through the exchange primitives; the other two run their own loops.
    bool usesPrimitives;
    const char* startText;
    // After the header is written, and again on every pass of the header wait.
    const char* headerSentText;
    const char* headerWaitText;
    const char* writingText;
    const char* progressText;
    const char* endWaitText;
    const char* totalText;
    // "Rom Writing is OK!" as a message line (Download page) or as the status text.
    bool okAsMessage;
    // A time-out closes the progress window.
    bool closesOnTimeout;
};

// Indexed by the numeric value of TransferForm, so the rows must stay in the order of that enum.
constexpr FormTexts kForms[] = {
    // View page
    {true, "Firmware rom download start.", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     false, false},
    // Download page
    {false, nullptr, nullptr, "Waiting ACK...%d sec.", "Waiting for Rom Writing", "Progress: %d %s",
     "Waiting END...%d sec.", "The total bytes transferred = %d", true, false},
    // Progress dialog
    {false, nullptr, "Waiting for First Link ACK...\r\n", "Waiting Ack... %d sec.",
     "Waiting for Rom Writing...", nullptr, "Waiting END... %d sec.", nullptr, false, true},
};

// The wait under way; in OwnWait it selects the expected reply, the refusals looked for and the
// text shown.
enum class Phase : uint8_t { Header, Block, End };
// Refused also stands for a failed exchange of the View page, whose primitives answer only yes or
// no, so a time-out there is not told apart.
enum class Outcome : uint8_t { Ok, Refused, TimedOut, Aborted };

// One transfer from start to finish. It keeps references to the link, the status and the callback,
// so it must not outlive the call that made it. Checksum and sent count start at zero and are not
// reset, so one object serves one image.
class Transfer {
public:
    Transfer(LinkController& link, TransferForm form, UpdateStatus& status,
             const std::function<void()>& closeWindow)
        : m_link(link),
          m_texts(kForms[static_cast<int>(form)]),
          m_status(status),
          m_closeWindow(closeWindow) {}

    bool Run(const std::filesystem::path& path);

private:
    bool Open(const std::filesystem::path& path);
    // Size N and checksum K, read once from the start; false when the file will not read whole.
    bool Measure();
    Outcome SendHeader();
    bool SendBlocks(Outcome& outcome);
    Outcome AwaitReply(Phase phase);
    Outcome OwnWait(Phase phase);
    void ShowWaitText(const char* format, uint32_t elapsed);
    void Write(const uint8_t* data, size_t count);
    bool Failed();
    bool Ended(Outcome outcome);
    bool Succeeded();

    LinkController& m_link;
    const FormTexts& m_texts;
    UpdateStatus& m_status;
    const std::function<void()>& m_closeWindow;
    ImageFile m_file;
    uint32_t m_size = 0;
    uint8_t m_checksum = 0;
    // Bytes read for sending so far; the percentage and the total shown at the end come from it.
    uint64_t m_sent = 0;
};

bool Transfer::Run(const std::filesystem::path& path) {
    if (!Open(path)) {
        return false;
    }
    if (!Measure()) {
        // The file opened but would not read whole. No header has gone out yet, so the loader has
        // seen nothing of this image.
        return Failed();
    }
    if (m_texts.startText) {
        m_status.SetStatusText(m_texts.startText);
        m_status.SetPercent(0);
    }
    Outcome outcome = SendHeader();
    if (outcome != Outcome::Ok) {
        return Ended(outcome);
    }
    if (m_texts.writingText) {
        m_status.SetStatusText(m_texts.writingText);
    }
    if (!SendBlocks(outcome)) {
        // A false result with the outcome still Ok means the file ran short, not that a reply
        // failed or the link was halted.
        return outcome == Outcome::Ok ? Failed() : Ended(outcome);
    }
    outcome = AwaitReply(Phase::End);
    return outcome == Outcome::Ok ? Succeeded() : Ended(outcome);
}

bool Transfer::Open(const std::filesystem::path& path) {
    // The View page reports a bad file as status text, the other forms as a message that gives the
    // reason.
    if (m_texts.usesPrimitives) {
        if (!m_file.Open(path)) {
            m_status.SetStatusText(kDownloadFailText);
            return false;
        }
        return true;
    }
    if (const auto error = CheckFileOpens(path)) {
        m_status.Ui().ShowMessage(*error);
        return false;
    }
    return m_file.Open(path);
}

bool Transfer::Measure() {
    const auto size = m_file.MeasureSize();
    // The header prints the size as a signed int, so anything above INT_MAX is turned away before
    // the narrowing below.
    if (!size || *size > static_cast<uint64_t>(INT_MAX)) {
        return false;
    }
    m_size = static_cast<uint32_t>(*size);
    std::vector<uint8_t> chunk(kImageBlockSize);
    uint64_t read = 0;
    // The last chunk asks only for what is left, 3616 bytes for a file of 20000, so a short read
    // means the file changed or failed. An empty file skips the loop and keeps checksum 0.
    while (read < m_size) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(chunk.size(), m_size - read));
        const size_t got = m_file.Read(chunk.data(), wanted);
        if (got != wanted) {
            return false;
        }
        m_checksum = ImageChecksum(chunk.data(), got, m_checksum);
        read += got;
    }
    // SendBlocks reads the same stream and must begin at the first byte.
    return m_file.Rewind();
}

Outcome Transfer::SendHeader() {
    const std::string text = ImageHeader(m_size, m_checksum, 1);
    // The NUL ends the header on the wire.
    const std::vector<uint8_t> header(text.c_str(), text.c_str() + text.size() + 1);
    if (m_texts.usesPrimitives) {
        return m_link.SendAndWaitLoaderReply(header.data(), static_cast<int>(header.size()),
                                             kReplyOk)
                   ? Outcome::Ok
                   : Outcome::Refused;
    }
    Write(header.data(), header.size());
    if (m_texts.headerSentText) {
        m_status.SetStatusText(m_texts.headerSentText);
    }
    return OwnWait(Phase::Header);
}

bool Transfer::SendBlocks(Outcome& outcome) {
    outcome = Outcome::Ok;
    std::vector<uint8_t> block(kImageBlockSize);
    for (const ImageBlock& plan : ImageBlocks(m_size)) {
        // A halt is noticed here between blocks; during OwnWait it arrives as WaitEnd::Halted.
        if (m_link.Halted()) {
            outcome = Outcome::Aborted;
            return false;
        }
        // A file that shrank since it was measured ends the transfer now, not at the END wait.
        if (m_file.Read(block.data(), plan.size) != plan.size) {
            return false;
        }
        m_sent += plan.size;
        if (m_texts.usesPrimitives) {
            m_link.WriteFrame(block.data(), static_cast<int>(plan.size));
        } else {
            Write(block.data(), plan.size);
        }
        if (plan.awaitsOk) {
            // The next block must not go out before this OK. The progress below therefore counts
            // such a block only once the loader has answered.
            outcome = AwaitReply(Phase::Block);
            if (outcome != Outcome::Ok) {
                return false;
            }
        }
        const int percent = PercentOf(m_sent, m_size);
        m_status.SetPercent(percent);
        if (m_texts.progressText) {
            m_status.SetStatusText(FormatStatus(m_texts.progressText, percent, "%"));
        }
    }
    return true;
}

Outcome Transfer::AwaitReply(Phase phase) {
    if (!m_texts.usesPrimitives) {
        return OwnWait(phase);
    }
    return m_link.WaitLoaderReply(phase == Phase::End ? kReplyEnd : kReplyOk) ? Outcome::Ok
                                                                              : Outcome::Refused;
}

// Waits for one reply on behalf of the forms that do not use the primitives. The first lambda
// judges the text received, the second refreshes the seconds shown while the wait goes on.
Outcome Transfer::OwnWait(Phase phase) {
    // The loader's refusals of each phase, with what the user is told.
    struct Refusal {
        Phase phase;
        const char* reply;
        const char* message;
    };
    // The Block phase has no entry, so any text other than OK there just keeps the wait going.
    static constexpr Refusal kRefusals[] = {
        {Phase::Header, kReplyFlashWrong, "Flash Wrong"},
        {Phase::Header, kReplyFlashTestFailed, "Flash Test Failed!"},
        {Phase::End, kReplyChecksumWrong, "Checksum Wrong!"},
    };
    const char* expected = phase == Phase::End ? kReplyEnd : kReplyOk;
    std::vector<uint8_t> reply(kReplyBuffer);
    const WaitEnd end = m_link.AwaitReply(
        {ReadUnit::String, reply.data(), static_cast<int>(reply.size()), kTiming.firmwareReplyWait,
         [&](const uint8_t* data, int) {
             if (ReplyIs(data, reply.size(), expected)) {
                 return ReplyVerdict::Done;
             }
             for (const Refusal& refusal : kRefusals) {
                 if (refusal.phase == phase && ReplyIs(data, reply.size(), refusal.reply)) {
                     m_status.Ui().ShowMessage(refusal.message);
                     return ReplyVerdict::Failed;
                 }
             }
             return ReplyVerdict::Continue;
         },
         [&](uint32_t elapsed) {
             if (phase == Phase::Header) {
                 ShowWaitText(m_texts.headerWaitText, elapsed);
             } else if (phase == Phase::End) {
                 ShowWaitText(m_texts.endWaitText, elapsed);
             }
             // The header text comes back after each pass, but not after the last one.
             if (phase == Phase::Header && m_texts.headerSentText &&
                 elapsed <= kTiming.firmwareReplyWait) {
                 m_status.SetStatusText(m_texts.headerSentText);
             }
         }});
    switch (end) {
        case WaitEnd::Done:
            return Outcome::Ok;
        case WaitEnd::Failed:
            return Outcome::Refused;
        case WaitEnd::TimedOut:
            return Outcome::TimedOut;
        // Leads to Aborted, which Ended finishes without any text.
        case WaitEnd::Halted:
            break;
    }
    return Outcome::Aborted;
}

void Transfer::ShowWaitText(const char* format, uint32_t elapsed) {
    if (format) {
        // Whole seconds, rounded down: 2500 ms shows as 2.
        m_status.SetStatusText(FormatStatus(format, static_cast<int>(elapsed / 1000)));
    }
}

void Transfer::Write(const uint8_t* data, size_t count) {
    m_link.WriteBytes(data, static_cast<int>(count));
}

bool Transfer::Failed() {
    m_file.Close();
    m_status.SetStatusText(kDownloadFailText);
    return false;
}

// The View page shows the same failure text whatever the outcome. In the other forms a refusal was
// already shown by OwnWait and an abort stays silent, so only a time-out still needs its message.
bool Transfer::Ended(Outcome outcome) {
    if (m_texts.usesPrimitives) {
        return Failed();
    }
    m_file.Close();
    if (outcome == Outcome::TimedOut) {
        m_status.Ui().ShowMessage(kTimeoutMessage);
        if (m_texts.closesOnTimeout) {
            // The pause comes before the callback, so the window does not vanish at the moment the
            // message appears.
            GetClock().SleepMs(kTiming.progressWindowClosePause);
            if (m_closeWindow) {
                m_closeWindow();
            }
        }
    }
    return false;
}

// The View page leaves the link's rate alone here, because FirmwareUpdateSequence restores it
// afterwards. The other forms reopen the link themselves, before they show the OK text.
bool Transfer::Succeeded() {
    if (m_texts.usesPrimitives) {
        m_status.SetPercent(100);
        m_file.Close();
        // Holds the bar at 100 for the length of the pause before it is cleared.
        GetClock().SleepMs(kTiming.imageDonePause);
        m_status.SetPercent(0);
        m_status.SetStatusText("Firmware download successful.");
        return true;
    }
    if (m_texts.totalText) {
        m_status.SetStatusText(FormatStatus(m_texts.totalText, static_cast<int>(m_sent)));
    }
    m_file.Close();
    m_link.ReopenAtBaud(m_link.BaudIndex());
    if (m_texts.okAsMessage) {
        m_status.AddMessage(kRomWritingOkText);
    } else {
        m_status.SetStatusText(kRomWritingOkText);
    }
    return true;
}

}  // namespace

// For 8192 bytes with sum 16 the text is "BINSIZE = 8192 Checksum = 16 Loopnumber = 1 ".
std::string ImageHeader(uint32_t size, uint8_t checksum, int loopNumber) {
    return FormatStatus("BINSIZE = %d Checksum = %d Loopnumber = %d ", static_cast<int>(size),
                        static_cast<int>(checksum), loopNumber);
}

// Wraps modulo 256: 0xFF plus 0x02 gives 0x01. Passing the previous result as `sum` lets Measure
// go chunk by chunk and get the same value as in one pass.
uint8_t ImageChecksum(const uint8_t* data, size_t count, uint8_t sum) {
    for (size_t i = 0; i < count; ++i) {
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    return sum;
}

// Every full block awaits an OK, since the total is then a multiple of 8192. A shorter last block
// does so only when its size divides the whole image: 20000 bytes end in a block of 3616, and
// 20000 % 3616 is 1920, so none is awaited; 12288 bytes end in 4096, which divides evenly, so one
// is. An image that fits in one block awaits it, and an empty image gives no blocks. The loop
// condition keeps `size` at 1 or more, so the modulo never divides by zero.
std::vector<ImageBlock> ImageBlocks(uint64_t imageSize) {
    std::vector<ImageBlock> blocks;
    uint64_t total = 0;
    while (total < imageSize) {
        const auto size =
            static_cast<uint32_t>(std::min<uint64_t>(kImageBlockSize, imageSize - total));
        total += size;
        blocks.push_back({size, total % size == 0});
    }
    return blocks;
}

bool TransferImage(LinkController& link, TransferForm form, const std::filesystem::path& path,
                   UpdateStatus& status, const std::function<void()>& closeWindow) {
    return Transfer(link, form, status, closeWindow).Run(path);
}

}  // namespace orbilux
