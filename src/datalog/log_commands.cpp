/*
 * Runs the receiver's log commands: status, filter setting, clearing, and the read of the whole
 * log into a file. The first three go through the shared query and configuration helpers. The read
 * drives the link itself: RunLogRead claims it and gets a file, ReadLog switches the rate,
 * TransferLog moves bytes from the port through a FrameAssembler to the file, and Report tells the
 * user the outcome. LogReadResult carries that outcome, while LogReadProgress is shared with the
 * front end for counters and Cancel.
 */
#include "datalog/log_commands.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "link/clock.h"
#include "link/frame.h"
#include "link/frame_assembler.h"
#include "link/link_controller.h"
#include "link/timing.h"
#include "protocol/message_classifier.h"
#include "protocol/message_ids.h"

namespace orbilux {

namespace {

// The log read's host rate: 115200 bit/s.
constexpr int kLogReadBaudIndex = 5;
// Log data frames may declare any 16-bit length.
constexpr size_t kLogFrameMaxPayload = 65535;
// How often an idle read looks at Cancel, the stop and its clock.
constexpr uint32_t kLogReadPollMs = 10;
constexpr const char* kNmeaStart = "$GP";

std::string Bytes(int64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// What the user is told at the end of a read (the Binary page's row or a message box).
void Report(LinkController& link, const LogReadResult& result, const std::string& path) {
    const std::string kept = Bytes(result.bytes) + " kept in " + path;
    switch (result.end) {
        // Both normal ends share this branch, because reaching the end says nothing about frames
        // lost on the way; only a zero damage count earns the success row.
        case LogReadEnd::EndFrame:
        case LogReadEnd::NmeaText:
            if (result.damaged == 0) {
                link.AddBinaryRow(kLogReadSuccessRow);
            } else {
                char text[80];
                std::snprintf(text, sizeof text, "Log read incomplete: %d damaged frames",
                              result.damaged);
                link.Ui().ShowMessage(std::string(text) + "; " + kept +
                                      ". Read the log again for a whole copy.");
            }
            break;
        case LogReadEnd::Refused:
            link.AddBinaryRow(kNackRow);
            break;
        case LogReadEnd::NoAck:
            break;  // SendAndWaitAck's time-out message has been shown
        case LogReadEnd::Stalled:
            link.Ui().ShowMessage("Log read stopped: the receiver sent nothing for " +
                                  std::to_string(kTiming.ackWait / 1000) + " s; " + kept +
                                  ". Check the cable and read the log again.");
            break;
        case LogReadEnd::Cancelled:
            link.AddBinaryRow("Log read cancelled; " + kept + ".");
            break;
        case LogReadEnd::Halted:
            // With the receiver gone nothing is shown here. Otherwise the user is told about the
            // rate, since a halted link takes no bytes to restore it.
            if (!link.ReceiverGone()) {
                link.Ui().ShowMessage("Log read stopped; " + kept +
                                      ". The receiver may still talk at 115200 bit/s.");
            }
            break;
        case LogReadEnd::WriteFailed:
            link.Ui().ShowMessage(result.fileError + " " + kept + ".");
            break;
    }
}

// An answer's payload is exactly two bytes, the answer id and the id it answers, so the size test
// rejects longer frames and guarantees that bytes 4 and 5 exist.
bool IsAnswerTo(const std::vector<uint8_t>& frame, uint8_t answer, uint8_t id) {
    return frame.size() == 2 + FrameAssembler::kFrameOverhead && frame[4] == answer &&
           frame[5] == id;
}

// Data starts at index 5, so these are its second to fourth bytes; the size test makes index 8
// readable.
bool IsEndFrame(const std::vector<uint8_t>& frame) {
    return frame.size() > 8 && frame[6] == 0xFF && frame[7] == 0xFF && frame[8] == 0xFF;
}

// From the request to the end of the transfer; the caller restores the rates.
LogReadEnd TransferLog(LinkController& link, std::FILE* file, const std::string& path,
                       LogReadProgress& progress, LogReadResult& result) {
    // Old input goes first, so that an answer left from an earlier command cannot be taken for
    // this request's ACK.
    link.PurgeInput();
    const auto request = LogRequestFrame(MsgLogRead);
    link.WriteBytes(request.data(), static_cast<int>(request.size()));
    FrameAssembler frames(kLogFrameMaxPayload);
    std::vector<uint8_t> chunk(kLogFrameMaxPayload + FrameAssembler::kFrameOverhead);
    std::vector<uint8_t> frame;
    bool acknowledged = false;
    int brokenBefore = 0;
    const uint32_t requested = GetClock().NowMs();
    uint32_t lastByte = requested;
    for (;;) {
        if (link.Halted()) {
            return LogReadEnd::Halted;
        }
        if (progress.cancel) {
            return LogReadEnd::Cancelled;
        }
        CSerialPort* port = link.Port();
        // A missing or closed port counts as an empty queue, so the read runs into its time-outs
        // instead of using it.
        const int queued = port != nullptr && port->IsOpen() ? port->QueuedBytes() : 0;
        if (queued > 0) {
            const int wanted = std::min(queued, static_cast<int>(chunk.size()));
            const int count = port->ReadBytes(chunk.data(), wanted, false);
            if (count > 0) {
                frames.Append(chunk.data(), static_cast<size_t>(count));
                lastByte = GetClock().NowMs();
            }
        } else {
            // A frame cut short must not hold up a good one behind it.
            frames.GiveUpCutFrame();
            // The ACK wait counts from the request (NMEA may flow meanwhile); the transfer's
            // from the last byte.
            if (!acknowledged && ElapsedMs(requested) > kTiming.ackWait) {
                link.Ui().ShowMessage(kTimeoutMessage);
                return LogReadEnd::NoAck;
            }
            if (acknowledged && ElapsedMs(lastByte) > kTiming.ackWait) {
                return LogReadEnd::Stalled;
            }
            link.Pause(kLogReadPollMs);
        }
        while (frames.NextFrame(frame)) {
            link.ReportTraffic(TrafficDirection::FromReceiver, frame.data(),
                               static_cast<int>(frame.size()));
            // Until the ACK, other frames are reported as traffic but neither written nor counted.
            // The ACK itself also stops at the `continue` below, so it is not tested as log data.
            if (!acknowledged) {
                if (IsAnswerTo(frame, kNackId, MsgLogRead)) {
                    return LogReadEnd::Refused;
                }
                if (IsAnswerTo(frame, kAckId, MsgLogRead)) {
                    acknowledged = true;
                    // Frames broken before the ACK are not the log's: with 2 counted here and 5 at
                    // the end, 3 are reported as damaged.
                    brokenBefore = frames.BrokenFrames();
                    // Watched only from here on, because NMEA lines may still flow before the ACK
                    // and would end the read at once.
                    frames.WatchLineStart(kNmeaStart);
                    progress.frame = 1;
                }
                continue;
            }
            const int counted = static_cast<int>(frame.size()) - 1;
            if (ClassifyFrame(frame.data(), counted) == FrameLogData) {
                // Five bytes precede the data and three follow it: a 20-byte frame puts 12 bytes,
                // from index 5, in the file.
                const size_t data = frame.size() - 5 - 3;
                if (std::fwrite(frame.data() + 5, 1, data, file) != data) {
                    result.fileError = "Cannot write " + path + ": " + std::strerror(errno) + ".";
                    return LogReadEnd::WriteFailed;
                }
                ++result.frames;
                result.bytes += static_cast<int64_t>(data);
                progress.bytes = result.bytes;
            }
            // Tested after the write, so if the closing frame is classed as log data its bytes are
            // in the file too.
            if (IsEndFrame(frame)) {
                result.damaged = frames.BrokenFrames() - brokenBefore;
                return LogReadEnd::EndFrame;
            }
            // Counts frames after the ACK whether they hold data or not, whereas result.frames
            // counts written data frames alone. It started at 1, so it numbers the frame being
            // waited for.
            ++progress.frame;
        }
        if (acknowledged) {
            // Refreshed on each pass, so a stalled or cancelled read keeps its latest count. The
            // frames are drained before the text test, so those completed ahead of the NMEA text
            // reach the file.
            result.damaged = frames.BrokenFrames() - brokenBefore;
            if (frames.LineStartSeen()) {
                return LogReadEnd::NmeaText;
            }
        }
    }
}

}  // namespace

CommandEnd QueryLogStatus(LinkController& link, const std::function<void(const LogStatus&)>& keep) {
    const CommandEnd end = SendConfiguration(link, {MsgLogStatusQuery});
    if (end != CommandEnd::Done) {
        return end;
    }
    std::array<uint8_t, kLineBufferSize> buffer{};
    std::optional<LogStatus> status;
    int reads = 0;
    const WaitEnd wait = link.AwaitReply({ReadUnit::Frame,
                                          buffer.data(),
                                          static_cast<int>(buffer.size()),
                                          kTiming.ackWait,
                                          [&](const uint8_t* frame, int count) {
                                              // Decoding comes before counting, so a status in the
                                              // 11th read is still accepted. Otherwise reads 1 to
                                              // 10 continue and the 11th fails.
                                              status = DecodeLogStatus(frame, count);
                                              if (status) {
                                                  return ReplyVerdict::Done;
                                              }
                                              return ++reads < kLogStatusReadLimit
                                                         ? ReplyVerdict::Continue
                                                         : ReplyVerdict::Failed;
                                          },
                                          {}});
    if (wait == WaitEnd::Halted) {
        return CommandEnd::NoAnswer;
    }
    if (wait != WaitEnd::Done) {
        link.Ui().ShowMessage(kNoLogStatusMessage);
        return CommandEnd::NoAnswer;
    }
    // The status is set here, as the callback answers Done only after a successful decode.
    for (const std::string& row : LogStatusRows(*status)) {
        link.AddBinaryRow(row);
    }
    if (keep) {
        keep(*status);
    }
    return CommandEnd::Done;
}

CommandEnd ConfigureLog(LinkController& link, const LogFilterSettings& filter) {
    return SendConfiguration(link, LogConfigurePayload(filter));
}

CommandEnd ClearLog(LinkController& link) {
    return SendConfiguration(link, {MsgLogClear});
}

bool RunLogStatus(LinkController& link, std::function<void(const LogStatus&)> keep,
                  CommandDone done) {
    return RunQuery(
        link,
        [keep = std::move(keep)](LinkController& running) { return QueryLogStatus(running, keep); },
        std::move(done));
}

bool RunLogConfigure(LinkController& link, const ChooseRecord<LogFilterSettings>& choose,
                     CommandDone done) {
    // Adapts the chooser: the settings it sends are encoded by LogConfigurePayload and passed on.
    // If `choose` sends nothing, no payload is made. The lambdas hold references, so `choose` and
    // `send` must outlive their use.
    const ChooseRecord<Payload> payloads = [&choose](const SendRecord<Payload>& send) {
        return choose(
            [&send](const LogFilterSettings& filter) { send(LogConfigurePayload(filter)); });
    };
    return RunConfiguration(link, payloads, std::move(done));
}

bool RunLogClear(LinkController& link, CommandDone done) {
    return RunQuery(link, ClearLog, std::move(done));
}

bool LogReadComplete(const LogReadResult& result) {
    return (result.end == LogReadEnd::EndFrame || result.end == LogReadEnd::NmeaText) &&
           result.damaged == 0;
}

// Refusal is the one failure told apart. Cancelled, stalled or unwritable reads, and one that
// reached its end frame with 1 damaged frame, all become NoAnswer.
CommandEnd CommandEndOf(const LogReadResult& result) {
    if (LogReadComplete(result)) {
        return CommandEnd::Done;
    }
    if (result.end == LogReadEnd::Refused) {
        return CommandEnd::Refused;
    }
    return CommandEnd::NoAnswer;
}

LogFile CreateLogFile(const std::string& path, std::string& error) {
    LogFile file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "Cannot create " + path + ": " + std::strerror(errno) + ".";
    }
    return file;
}

// The rate is changed before the request goes out, and the outcome is reported last, after the
// flush, so the message covers late write errors too.
LogReadResult ReadLog(LinkController& link, std::FILE* file, const std::string& path,
                      LogReadProgress& progress) {
    LogReadResult result;
    link.ChangeReceiverBaud(kLogReadBaudIndex);
    result.end = TransferLog(link, file, path, progress, result);
    // Only a normal end shows as completed, with damaged frames or without. The pause holds `done`
    // back so the front end can show that state first.
    if (result.end == LogReadEnd::EndFrame || result.end == LogReadEnd::NmeaText) {
        progress.completed = true;
        link.Pause(kTiming.logReadDonePause);
    }
    // Set before the rate is restored and the file flushed, so `done` does not mean that the file
    // is ready; wait for `finished` in RunLogRead for that.
    progress.done = true;
    // Every path, also a refused or silent request: both sides back at the saved rate.
    const int saved = link.BaudIndex();
    link.ChangeReceiverBaud(saved);
    link.Ui().SelectBaud(LinkPage::Connect, saved);
    // Writes are buffered, so a full disk may show only now. That turns even a complete transfer
    // into WriteFailed, while an earlier write error keeps its own text.
    if (std::fflush(file) != 0 && result.end != LogReadEnd::WriteFailed) {
        result.fileError = "Cannot write " + path + ": " + std::strerror(errno) + ".";
        result.end = LogReadEnd::WriteFailed;
    }
    Report(link, result, path);
    return result;
}

bool RunLogRead(LinkController& link, const std::function<LogFile(std::string& path)>& chooseFile,
                std::shared_ptr<LogReadProgress> progress,
                std::function<void(const LogReadResult&)> finished) {
    // From here the link is claimed, so each path must either call EndCommand or hand over to
    // RunCommand.
    if (!link.BeginCommand()) {
        return false;
    }
    link.SetReaderMode(ModeIdle);
    std::string path;
    auto file = std::make_shared<LogFile>(chooseFile(path));
    // No file is not a failure to start: true is returned, but `finished` is not called.
    if (!*file) {
        link.EndCommand();
        return true;
    }
    auto result = std::make_shared<LogReadResult>();
    link.RunCommand(
        [&link, file, path, progress, result] {
            *result = ReadLog(link, file->get(), path, *progress);
            // ReadLog only flushes; closing here lets `finished` work with a closed file.
            file->reset();
        },
        [result, finished = std::move(finished)] {
            if (finished) {
                finished(*result);
            }
        });
    return true;
}

}  // namespace orbilux
