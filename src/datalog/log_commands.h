#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "datalog/log_filter_settings.h"
#include "datalog/log_messages.h"
#include "protocol/configuration_commands.h"

namespace orbilux {

class LinkController;

inline constexpr const char* kNoLogStatusMessage = "Device doesn't reply log status!";
inline constexpr const char* kLogReadDoneText = "Log read is completed!";
inline constexpr const char* kLogReadSuccessRow = "Log Read Successful...";
// How many frames (or reads that ran dry) after the ACK may come before the status reply.
inline constexpr int kLogStatusReadLimit = 11;

// --- worker parts: on the command worker, reader stopped ---

// MsgLogStatusQuery; on ACK the reply within the next 11 frames (a read that runs dry counts as
// one), its seven rows on the Binary page and the decoded status to `keep`.
CommandEnd QueryLogStatus(LinkController& link,
                          const std::function<void(const LogStatus&)>& keep = {});
CommandEnd ConfigureLog(LinkController& link, const LogFilterSettings& filter);
CommandEnd ClearLog(LinkController& link);

// --- commands: from the window's thread or the command line (see configuration_commands.h) ---
bool RunLogStatus(LinkController& link, std::function<void(const LogStatus&)> keep = {},
                  CommandDone done = {});
// The chooser shows the settings dialog (or takes the command line's values).
bool RunLogConfigure(LinkController& link, const ChooseRecord<LogFilterSettings>& choose,
                     CommandDone done = {});
bool RunLogClear(LinkController& link, CommandDone done = {});

// --- log read ---
//
// The receiver sends its whole log after the ACK of MsgLogRead, at 115200 bit/s, in MsgLogData
// frames of any length up to 65535 payload bytes that may hold 0D 0A anywhere; it ends with a
// frame whose bytes 6-8 are FF FF FF, or by going back to NMEA text. So the read takes what is
// queued as it comes (no overrun purge, no line cuts), cuts frames by their length field, and
// appends each data frame's bytes to the file in arrival order. A damaged frame costs only
// itself: it is counted and the read goes on to the end, which then reports it. The read ends
// too when no byte comes for the ACK wait (10 s), when the user cancels (checked every poll) or
// when the link halts. Whatever the end, the bytes received stay in the file and both sides go
// back to the saved rate (unless the link halted, which allows no further byte).

enum class LogReadEnd : uint8_t {
    EndFrame,   // the frame of FF bytes came
    NmeaText,   // the receiver went back to NMEA ("$GP")
    Refused,    // NACK to MsgLogRead
    NoAck,      // no answer to MsgLogRead within the ACK wait
    Stalled,    // no byte for the ACK wait during the transfer
    Cancelled,  // the user's Cancel
    Halted,     // the link stopped (Ctrl-C, close) or the receiver went away
    WriteFailed,
};

struct LogReadResult {
    LogReadEnd end = LogReadEnd::NoAck;
    int frames = 0;  // log data frames written
    int64_t bytes = 0;
    int damaged = 0;
    std::string fileError;
};

// Done when the log arrived whole: ended by its end frame or NMEA text with no damaged frame.
bool LogReadComplete(const LogReadResult& result);
// How the command reports it: CommandEnd::Done only for a complete read.
CommandEnd CommandEndOf(const LogReadResult& result);

// Shared between the read and whoever shows it (the wait window, the command line's counter):
// the read writes, the front end polls at its own pace and may cancel.
struct LogReadProgress {
    // Frames read so far (the "Retrieve Log data #%d entry" counter) and data bytes written.
    std::atomic<int> frame{0};
    std::atomic<int64_t> bytes{0};
    // Set with "Log read is completed!"; `done` a second later, when the wait window closes.
    std::atomic<bool> completed{false};
    std::atomic<bool> done{false};
    // The user's Cancel: the read stops within a poll.
    std::atomic<bool> cancel{false};
};

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// Creates (or truncates) the log file; on failure null with the reason in `error`
// ("Cannot create PATH: reason.").
LogFile CreateLogFile(const std::string& path, std::string& error);

// The worker part: everything after the file is open, on the command worker.
LogReadResult ReadLog(LinkController& link, std::FILE* file, const std::string& path,
                      LogReadProgress& progress);

// BeginCommand, the reader idle, then `chooseFile` on the caller's thread (the window's save
// dialog and CreateLogFile, or the command line's file made earlier): a null file restarts the
// reader and sends nothing. Then ReadLog on the command worker; `finished` hears the result
// there, once the reader runs again. False when no link runs.
bool RunLogRead(LinkController& link, const std::function<LogFile(std::string& path)>& chooseFile,
                std::shared_ptr<LogReadProgress> progress,
                std::function<void(const LogReadResult&)> finished = {});

}  // namespace orbilux
