/*
 * Runs the ephemeris commands on a link: reading records from the receiver into a file, and
 * sending records or a predicted-ephemeris file to it. The Start functions idle the reader and
 * hand the work to RunCommand; the worker functions then talk to the receiver one request at a
 * time and report through status texts, messages and rows. After each exchange a halted link is
 * looked for before the answer is judged. The download raises the baud rate itself, while the two
 * uploads run at the rate they find.
 */
#include "ephemeris/ephemeris_transfer.h"

#include <array>

#include "link/frame.h"
#include "link/link_controller.h"
#include "link/reply_wait.h"
#include "link/timing.h"

namespace orbilux {

namespace {

constexpr int kMaxBaudIndex = 5;
// The pause after the last record, so the completed text can be read.
constexpr uint32_t kCompletedPauseMs = 1000;
// The two pauses around the failed text.
constexpr uint32_t kFailedPauseMs = 500;

// Moves receiver and host to 115200 for the transfer and back to the saved rate once, on the
// first Back() or when it goes; never once the link halted, when nothing may be sent.
class FastRate {
public:
    // The constructor moves the rate at once, so the object's lifetime is the fast stretch.
    // BaudIndex() has to keep the saved rate throughout, since Back() reads it only on return.
    explicit FastRate(LinkController& link) : m_link(link) {
        m_link.ChangeReceiverBaud(kMaxBaudIndex);
    }
    ~FastRate() { Back(); }
    FastRate(const FastRate&) = delete;
    FastRate& operator=(const FastRate&) = delete;

    void Back() {
        if (m_back || m_link.Halted()) {
            return;
        }
        m_back = true;
        m_link.ChangeReceiverBaud(m_link.BaudIndex());
        m_link.Ui().SelectBaud(LinkPage::Connect, m_link.BaudIndex());
    }

private:
    LinkController& m_link;
    bool m_back = false;
};

// The wait window is told the worker is done on every path.
struct FinishOnExit {
    std::shared_ptr<CommandWindowSignals> signals;
    ~FinishOnExit() { signals->Finish(); }
};

// The halt is looked at before the result, so even an ACK that came in just as the link stopped is
// reported as Stopped.
EphemerisEnd EndOf(AckResult result, const LinkController& link) {
    if (link.Halted()) {
        return EphemerisEnd::Stopped;
    }
    switch (result) {
        case AckResult::Ack:
            return EphemerisEnd::Done;
        case AckResult::Nack:
            return EphemerisEnd::Refused;
        case AckResult::NoAnswer:
            break;
    }
    return EphemerisEnd::NoAnswer;
}

void WaitText(LinkController& link, const std::string& text) {
    link.Ui().SetStatusText(ProgressSink::WaitWindow, text);
}

}  // namespace

std::string RetrieveSatelliteText(int records) {
    return "Retrieve Satellite ID # " + std::to_string(records) + " Ephemeris";
}

std::string SetSvFailRow(int sv) {
    return "Set SV#" + std::to_string(sv) + " Ephemeris Fail...";
}

GetEphemerisResult GetEphemeris(LinkController& link, uint8_t selector, EphemerisFileWriter& file,
                                const OpenWaitWindow& open) {
    GetEphemerisResult result;
    FastRate rate(link);
    if (link.Halted()) {
        result.end = EphemerisEnd::Stopped;
        return result;
    }
    // Bytes queued before the request could otherwise be read as its answer.
    link.PurgeInput();
    const auto request = GetEphemerisFrame(selector);
    const AckResult ack =
        link.SendAndWaitAckResult(request.data(), static_cast<int>(request.size()));
    // The window has not been opened yet, so these endings need no RequestClose(); the rate goes
    // back through the destructor.
    if (ack != AckResult::Ack || link.Halted()) {
        result.end = EndOf(ack, link);
        return result;
    }

    auto signals = std::make_shared<CommandWindowSignals>();
    const FinishOnExit finish{signals};
    if (open) {
        open(signals);
    }
    WaitText(link, kGetEphemerisWaitText);

    int attempts = 0;
    bool cancelled = false;
    bool writeFailed = false;
    std::array<uint8_t, kLineBufferSize + 1> buffer{};
    // The callback's verdict steers the wait: Continue asks for another frame, Done and Failed end
    // it. Since Failed can mean a cancel, a write error or too many reads, `cancelled` and
    // `writeFailed` carry the reason out. With an ACK wait of 10 s the backstop is 49 * 10 = 490
    // s.
    const WaitEnd end =
        link.AwaitReply({ReadUnit::Frame,
                         buffer.data(),
                         kLineBufferSize,
                         // The reads bound the wait; the time is only a backstop.
                         kEphemerisReadAttempts * kTiming.ackWait,
                         [&](const uint8_t* frame, int count) {
                             // Cancel is polled before the frame is looked at, so a record
                             // arriving with it is not appended.
                             if (signals->CancelRequested()) {
                                 cancelled = true;
                                 return ReplyVerdict::Failed;
                             }
                             // Counted before the frame is examined, so frames of other kinds use
                             // up the budget too: collecting 32 records within 49 reads leaves
                             // room for 17 others.
                             ++attempts;
                             if (const auto record = EphemerisRecordOfFrame(frame, count)) {
                                 if (!file.Append(*record)) {
                                     writeFailed = true;
                                     return ReplyVerdict::Failed;
                                 }
                                 ++result.records;
                                 if (selector != 0) {
                                     return ReplyVerdict::Done;
                                 }
                                 WaitText(link, RetrieveSatelliteText(result.records));
                                 // Tested before the read limit, so a 32nd record on read 49 still
                                 // ends as Done.
                                 if (result.records == kEphemerisSvCount) {
                                     return ReplyVerdict::Done;
                                 }
                             }
                             return attempts >= kEphemerisReadAttempts ? ReplyVerdict::Failed
                                                                       : ReplyVerdict::Continue;
                         },
                         {}});

    // Leaves the writer neither committed nor abandoned; StartGetEphemeris abandons it afterwards.
    // The window still hears of the end through `finish`.
    if (end == WaitEnd::Halted) {
        result.end = EphemerisEnd::Stopped;
        return result;
    }
    std::string why;
    if (writeFailed) {
        rate.Back();
        file.Abandon();
        signals->RequestClose();
        link.Ui().ShowMessage(
            "Cannot write the ephemeris file: check the folder's free space and permissions.");
        link.AddBinaryRow(kGetEphemerisFailedRow);
        result.end = EphemerisEnd::FileError;
        return result;
    }
    if (end == WaitEnd::Done) {
        rate.Back();
        if (!file.Commit(why)) {
            signals->RequestClose();
            link.Ui().ShowMessage("Cannot save the ephemeris file " + why +
                                  ". Choose a folder you may write to.");
            link.AddBinaryRow(kGetEphemerisFailedRow);
            result.end = EphemerisEnd::FileError;
            return result;
        }
        WaitText(link, kGetEphemerisCompletedText);
        link.Pause(kCompletedPauseMs);
        signals->RequestClose();
        link.AddBinaryRow(kGetEphemerisSuccessRow);
        result.end = EphemerisEnd::Done;
        return result;
    }
    // Too few records, or Cancel: what came so far replaces the file, unless the user cancelled.
    if (!cancelled) {
        link.Pause(kFailedPauseMs);
        WaitText(link, kGetEphemerisFailedText);
        link.Pause(kFailedPauseMs);
    }
    signals->RequestClose();
    rate.Back();
    // The order of the tests matters: Commit() runs only when nothing was cancelled and at least
    // one record came. With 20 of 32 records the target is replaced, yet the result is still
    // Incomplete.
    if (!cancelled && result.records > 0 && !file.Commit(why)) {
        link.Ui().ShowMessage("Cannot save the ephemeris file " + why +
                              ". Choose a folder you may write to.");
    }
    // Reached after a successful Commit() too, and StartGetEphemeris calls it once more, so
    // Abandon() has to tolerate a writer that is already committed or abandoned.
    file.Abandon();
    link.AddBinaryRow(kGetEphemerisFailedRow);
    // Asked again because the link may have halted during the pauses above, after AwaitReply had
    // returned.
    result.end = link.Halted() ? EphemerisEnd::Stopped
                 : cancelled   ? EphemerisEnd::Cancelled
                               : EphemerisEnd::Incomplete;
    return result;
}

// Goes through the whole list even after failures and remembers their kinds until the end. Of 32
// records with two empty and one refused, sent is 30, acknowledged 29 and the end Refused; a list
// of empty records ends as Done with sent 0.
SetEphemerisResult SetEphemerisFromFile(LinkController& link,
                                        const std::vector<EphemerisRecord>& records) {
    SetEphemerisResult result;
    bool silence = false;
    bool refused = false;
    for (const EphemerisRecord& record : records) {
        if (link.Halted()) {
            result.end = EphemerisEnd::Stopped;
            return result;
        }
        if (record.IsEmpty()) {
            continue;
        }
        ++result.sent;
        // A late answer to the record before must not be taken as the answer to this one.
        link.PurgeInput();
        const auto frame = SetEphemerisFrame(record);
        const EphemerisEnd end =
            EndOf(link.SendAndWaitAckResult(frame.data(), static_cast<int>(frame.size())), link);
        if (end == EphemerisEnd::Stopped) {
            result.end = end;
            return result;
        }
        if (end == EphemerisEnd::Done) {
            ++result.acknowledged;
            continue;
        }
        silence = silence || end == EphemerisEnd::NoAnswer;
        refused = refused || end == EphemerisEnd::Refused;
        link.AddBinaryRow(SetSvFailRow(record.SvNumber()));
    }
    result.end = silence   ? EphemerisEnd::NoAnswer
                 : refused ? EphemerisEnd::Refused
                           : EphemerisEnd::Done;
    return result;
}

// Unlike SetEphemerisFromFile, this stops at the first record that is not acknowledged, and the
// records after it are not sent. The file is read completely before the first frame goes out, so a
// bad file is found before the receiver has been changed.
EphemerisEnd SetPredictedEphemerisFile(LinkController& link, const std::string& path,
                                       const std::function<bool()>& stop) {
    std::vector<EphemerisRecord> records;
    std::string why;
    switch (ReadEphemerisFile(path, records, why)) {
        case EphemerisFileStatus::Read:
            break;
        case EphemerisFileStatus::CannotOpen:
            link.Ui().ShowMessage("Cannot open the ephemeris file " + why + ".");
            return EphemerisEnd::FileError;
        case EphemerisFileStatus::WrongSize:
            link.Ui().ShowMessage(kPredictedFormatWrongMessage);
            return EphemerisEnd::FileError;
    }
    // Guards against an empty std::function, whose call would throw std::bad_function_call.
    const auto stopping = [&stop] { return stop && stop(); };
    std::array<uint8_t, kLineBufferSize + 1> buffer{};
    for (const EphemerisRecord& record : records) {
        if (link.Halted()) {
            return EphemerisEnd::Stopped;
        }
        if (stopping()) {
            return EphemerisEnd::Cancelled;
        }
        if (record.IsEmpty()) {
            continue;
        }
        const auto frame = SetPredictedEphemerisFrame(record);
        link.WriteFrame(frame.data(), static_cast<int>(frame.size()));
        // Tells a stop from a NACK: both make the callback return Failed.
        bool stopped = false;
        const WaitEnd end = link.AwaitReply({ReadUnit::Line,
                                             buffer.data(),
                                             kReplyBufferSize,
                                             kTiming.ackWait,
                                             [&](const uint8_t* line, int) {
                                                 if (stopping()) {
                                                     stopped = true;
                                                     return ReplyVerdict::Failed;
                                                 }
                                                 switch (ClassifyAnswer(line, kReplyBufferSize)) {
                                                     case AnswerKind::Ack:
                                                         return ReplyVerdict::Done;
                                                     case AnswerKind::Nack:
                                                         return ReplyVerdict::Failed;
                                                     // Lines that are neither ACK nor NACK are passed
                                                     // over, and the wait goes on within the same time
                                                     // limit.
                                                     default:
                                                         return ReplyVerdict::Continue;
                                                 }
                                             },
                                             {}});
        if (end == WaitEnd::Halted || link.Halted()) {
            // Also right after an ACK: the records behind it never went out.
            return EphemerisEnd::Stopped;
        }
        if (stopped) {
            return EphemerisEnd::Cancelled;
        }
        if (end == WaitEnd::Done) {
            continue;
        }
        if (end == WaitEnd::TimedOut) {
            link.Ui().ShowMessage(kTimeoutMessage);
        }
        // Only the low byte is shown: an SV number of 0x0105 would appear as 5 here and as 261 in
        // a row from SetEphemerisFromFile.
        link.AddBinaryRow(SetSvFailRow(record.bytes[1]));
        return end == WaitEnd::TimedOut ? EphemerisEnd::NoAnswer : EphemerisEnd::Refused;
    }
    return EphemerisEnd::Done;
}

bool SetPredictedEphemeris(LinkController& link, const std::string& path,
                           const std::function<bool()>& stop) {
    return SetPredictedEphemerisFile(link, path, stop) == EphemerisEnd::Done;
}

void StartGetEphemeris(LinkController& link, uint8_t selector,
                       std::unique_ptr<EphemerisFileWriter> file, OpenWaitWindow open,
                       std::function<void(const GetEphemerisResult&)> done) {
    link.SetReaderMode(ModeIdle);
    // The worker fills `*result` and the completion callback reads it, so both hold the shared
    // pointer. `link` is captured by reference and must outlive the command.
    auto result = std::make_shared<GetEphemerisResult>();
    // Shared ownership keeps the lambda copyable, which a captured unique_ptr would not.
    std::shared_ptr<EphemerisFileWriter> writer = std::move(file);
    link.RunCommand(
        [&link, selector, writer, open = std::move(open), result] {
            *result = GetEphemeris(link, selector, *writer, open);
            // Nothing half-written stays beside the target.
            writer->Abandon();
        },
        [result, done = std::move(done)] {
            if (done) {
                done(*result);
            }
        });
}

void StartSetEphemeris(LinkController& link, std::vector<EphemerisRecord> records,
                       std::function<void(const SetEphemerisResult&)> done) {
    link.SetReaderMode(ModeIdle);
    auto result = std::make_shared<SetEphemerisResult>();
    link.RunCommand([&link, records = std::move(records),
                     result] { *result = SetEphemerisFromFile(link, records); },
                    [result, done = std::move(done)] {
                        if (done) {
                            done(*result);
                        }
                    });
}

}  // namespace orbilux
