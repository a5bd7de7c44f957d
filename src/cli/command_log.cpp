/*
 * Runs the data logger forms: status, configure, clear and read talk to the receiver, while
 * decompress is passed on to RunLogDecompress. RunLog picks the routine by the first word. The
 * three short commands go through RunReceiverCommand, and reading goes through RunLinkCommand
 * because it also needs an output file, a progress counter and a result with totals. LoggerStatus
 * maps an interrupted status to a plain failure.
 */
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "datalog/log_commands.h"

namespace orbilux::cli {

namespace {

constexpr const char* kLimitAdvice = "give a whole number from -2147483648 to 2147483647";

// The six limits of `log configure`, in the settings dialog's order.
struct LimitOption {
    const char* option;
    // A pointer to member lets one loop in LogConfigureForm fill all six settings. A new limit
    // needs only a row in the table below.
    int32_t LogFilterSettings::*field;
};
constexpr LimitOption kLimitOptions[] = {
    {"--max-time", &LogFilterSettings::maxTime},
    {"--min-time", &LogFilterSettings::minTime},
    {"--max-distance", &LogFilterSettings::maxDistance},
    {"--min-distance", &LogFilterSettings::minDistance},
    {"--max-speed", &LogFilterSettings::maxSpeed},
    {"--min-speed", &LogFilterSettings::minSpeed},
};

// An optional sign and decimal digits, within 32 bits; nothing else.
std::optional<int32_t> ParseLimit(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus, so the plus is skipped by hand. The second test
    // is needed because "+-5" would otherwise be read as -5.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return std::nullopt;
        }
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // first == last covers both an empty text and a lone "+". A number beyond 32 bits, such as
    // 2147483648, comes back as an error and is refused, not cut down.
    if (first == last || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

// The Ctrl-C of a logger command is a failure like any other (exit 1).
int LoggerStatus(int status) {
    return status == kExitInterrupted ? kExitFailure : status;
}

int LogStatusForm(CliContext& context) {
    return LoggerStatus(RunReceiverCommand(context, [&](CommandDone done) {
        return RunLogStatus(context.link, {}, std::move(done));
    }));
}

int LogConfigureForm(CliContext& context) {
    // Options not given keep the initial settings, not the receiver's.
    LogFilterSettings filter;
    for (const LimitOption& limit : kLimitOptions) {
        if (const auto text = context.args.Value(limit.option)) {
            const auto value = ParseLimit(*text);
            if (!value) {
                return RefuseValue(context, std::string(limit.option) + " " + *text, kLimitAdvice);
            }
            // The dot binds tighter than .*, so this writes the member of filter that limit.field
            // points to.
            filter.*limit.field = *value;
        }
    }
    if (const auto text = context.args.Value("--datalog")) {
        if (*text != "enable" && *text != "disable") {
            return RefuseValue(context, "--datalog " + *text, "give enable or disable");
        }
        // Without --datalog the field keeps its LogFilterSettings default; --fifo below works the
        // same way.
        filter.dataLogEnable = *text == "enable" ? 1 : 0;
    }
    if (const auto text = context.args.Value("--fifo")) {
        if (*text != "oneway" && *text != "circular") {
            return RefuseValue(context, "--fifo " + *text, "give oneway or circular");
        }
        filter.fifoMode = *text == "circular" ? 1 : 0;
    }
    return LoggerStatus(RunReceiverCommand(context, [&](CommandDone done) {
        return RunLogConfigure(context.link, Chosen(filter), std::move(done));
    }));
}

int LogClearForm(CliContext& context) {
    return LoggerStatus(RunReceiverCommand(
        context, [&](CommandDone done) { return RunLogClear(context.link, std::move(done)); }));
}

int ExitStatusOfRead(const LogReadResult& result) {
    switch (result.end) {
        case LogReadEnd::EndFrame:
        case LogReadEnd::NmeaText:
            // A read that reached its end still fails when any part of it was counted as damaged.
            return result.damaged == 0 ? kExitOk : kExitFailure;
        case LogReadEnd::Refused:
            return kExitNack;
        case LogReadEnd::NoAck:
        case LogReadEnd::Stalled:
            return kExitSilent;
        case LogReadEnd::Cancelled:
        case LogReadEnd::Halted:
        case LogReadEnd::WriteFailed:
            break;
    }
    return kExitFailure;
}

int LogReadForm(CliContext& context) {
    const std::vector<std::string>& words = context.args.Words();
    // The first word is the form itself, so the file name is the second. An empty name is refused
    // before anything is created.
    if (words.size() < 2 || words[1].empty()) {
        return RefuseWith(context, "needs the file to read the log into");
    }
    const std::string path = words[1];
    // Made before the port opens: a file that cannot be made costs nothing on the line.
    std::string error;
    LogFile file = CreateLogFile(path, error);
    if (!file) {
        context.err << "orbilux-cli: " << error << "\n";
        return kExitFailure;
    }
    // Shared between the read and the counter thread, which polls it and leaves the loop once done
    // is set.
    auto progress = std::make_shared<LogReadProgress>();
    std::optional<LogReadResult> result;
    std::mutex resultLock;
    // A live counter on a terminal, at most ten times a second.
    std::atomic<bool> counting{context.err.rdbuf() == std::cerr.rdbuf() &&
                               ::isatty(STDERR_FILENO) == 1};
    std::thread counter;
    if (counting) {
        counter = std::thread([&] {
            int shown = -1;
            // Either flag ends the loop: done is set in the shared progress, while counting is
            // cleared below, which also covers a command that ends without setting done.
            while (counting && !progress->done) {
                const int frame = progress->frame;
                // Nothing is printed before the first frame or while the number stands still. The
                // carriage return makes each line overwrite the last.
                if (frame != shown && frame > 0) {
                    shown = frame;
                    context.err << "\rRetrieve Log data #" << frame << " entry (" << progress->bytes
                                << " bytes)" << std::flush;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // The newline is written only if a counter line was shown, so the totals start on a
            // line of their own.
            if (shown >= 0) {
                context.err << "\n";
            }
        });
    }
    const CommandEnd run = RunLinkCommand(context, [&] {
        return RunLogRead(
            context.link,
            [&file, &path](std::string& chosen) {
                // The routine asks for the destination through this callback, which names the path
                // already checked and gives up the open file. It can do so only once, since file
                // is empty after the move.
                chosen = path;
                return std::move(file);
            },
            progress,
            [&](const LogReadResult& r) {
                // The lock pairs with the one taken after the run, so the result is not read while
                // it is being written.
                std::lock_guard lock(resultLock);
                result = r;
            });
    });
    // The counter must be stopped and joined before the function goes on: it uses locals by
    // reference, and destroying a thread that is still joinable ends the program.
    counting = false;
    if (counter.joinable()) {
        counter.join();
    }
    std::lock_guard lock(resultLock);
    if (!result) {
        // Refused before anything was sent, or the link never started: the file stays empty.
        return LoggerStatus(ExitStatusOf(run, kExitFailure));
    }
    context.ui.PrintLine("File: " + path);
    context.ui.PrintLine("Frames: " + std::to_string(result->frames));
    context.ui.PrintLine("Bytes: " + std::to_string(result->bytes));
    // The totals above are printed even for an interrupted read, since they tell how much arrived
    // before the stop.
    if (run == CommandEnd::Interrupted) {
        return kExitFailure;
    }
    return ExitStatusOfRead(*result);
}

}  // namespace

// `log FORM ...`: each form of the data logger command runs a routine of its own.
int RunLog(CliContext& context) {
    const std::string& form = context.args.Words().at(0);
    if (form == "decompress") {
        return RunLogDecompress(context);
    }
    if (form == "status") {
        return LogStatusForm(context);
    }
    if (form == "configure") {
        return LogConfigureForm(context);
    }
    if (form == "clear") {
        return LogClearForm(context);
    }
    if (form == "read") {
        return LogReadForm(context);
    }
    // A form without a branch above is refused here, not ignored.
    return RefuseArgument(context, form);
}

}  // namespace orbilux::cli
