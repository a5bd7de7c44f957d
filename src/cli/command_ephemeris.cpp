/*
 * Copies ephemeris records between the receiver and a file, in either direction. RunEphemeris
 * picks the direction; RunGet and RunSet both deal with the file first, so a file problem ends the
 * command before RunLinkCommand is called. The lambda given to RunLinkCommand claims the link with
 * BeginCommand and starts the transfer, whose callback leaves its result in locals of the calling
 * function. ExitOf then turns the way the transfer ended into an exit status.
 */
#include <atomic>
#include <charconv>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "ephemeris/ephemeris_transfer.h"

namespace orbilux::cli {

namespace {

// 0-32 as a whole decimal number.
bool SvSelector(const std::string& text, int& selector) {
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, selector);
    // Text after the digits, as in "5x", is refused because end stops short of last. An
    // out-of-range number such as 40 is still written to selector, so callers must not use it
    // after a false result.
    return !text.empty() && error == std::errc{} && end == last && selector >= 0 &&
           selector <= kEphemerisSvCount;
}

int ExitOf(EphemerisEnd end) {
    switch (end) {
        case EphemerisEnd::Done:
            return kExitOk;
        case EphemerisEnd::Refused:
            return kExitNack;
        case EphemerisEnd::NoAnswer:
        case EphemerisEnd::Incomplete:
            return kExitSilent;
        case EphemerisEnd::Cancelled:
        case EphemerisEnd::Stopped:
            return kExitInterrupted;
        // A file error shares the failure status after the switch. With no default label, a
        // compiler that warns about switches can point out a new enumerator left unhandled here.
        case EphemerisEnd::FileError:
            break;
    }
    return kExitFailure;
}

int RunGet(CliContext& context, const std::string& path) {
    int selector = 0;
    // Without --sv the selector stays 0, which asks for all SVs.
    if (const auto sv = context.args.Value("--sv"); sv && !SvSelector(*sv, selector)) {
        return RefuseValue(context, "--sv " + *sv, "give an SV number 1-32, or 0 for all SVs");
    }
    // Created before the port opens: a file that cannot be made sends nothing.
    auto file = std::make_unique<EphemerisFileWriter>();
    std::string why;
    if (!file->Begin(path, why)) {
        context.err << "orbilux-cli: cannot create " << why
                    << "; choose a file in a folder you may write to.\n";
        return kExitFailure;
    }
    context.ui.EchoRows(LogList::Binary);
    std::atomic<bool> ended{false};
    GetEphemerisResult result;
    const CommandEnd run = RunLinkCommand(context, [&] {
        // When the link cannot be claimed nothing is started, and file, not yet moved from, is
        // released when RunGet returns.
        if (!context.link.BeginCommand()) {
            return false;
        }
        StartGetEphemeris(context.link, static_cast<uint8_t>(selector), std::move(file), {},
                          [&](const GetEphemerisResult& r) {
                              // The result is stored before the flag is set: whoever sees ended as
                              // true also sees the complete result.
                              result = r;
                              ended = true;
                          });
        return true;
    });
    if (run == CommandEnd::Interrupted) {
        context.err << "orbilux-cli: stopped; the receiver may still talk at 115200 bit/s (it "
                       "comes back at its saved rate after a power cycle).\n";
    }
    // Finished alone is not enough: without a call to the callback, result would hold only its
    // initial values.
    if (run != CommandEnd::Finished || !ended) {
        return ExitStatusOf(run, kExitFailure);
    }
    if (result.end == EphemerisEnd::Refused) {
        context.err << "orbilux-cli: the receiver refused the ephemeris request (NACK); "
                       "FILE was left as it was.\n";
    }
    context.ui.PrintLine("Records: " + std::to_string(result.records));
    return ExitOf(result.end);
}

int RunSet(CliContext& context, const std::string& path) {
    std::vector<EphemerisRecord> records;
    std::string why;
    // The whole file is read into records before the link is used, so a wrong size is reported
    // without sending anything.
    switch (ReadEphemerisFile(path, records, why)) {
        case EphemerisFileStatus::Read:
            break;
        case EphemerisFileStatus::CannotOpen:
            context.err << "orbilux-cli: cannot read " << why << ".\n";
            return kExitFailure;
        case EphemerisFileStatus::WrongSize:
            context.err << "orbilux-cli: " << kEphemerisFormatWrongMessage
                        << " (an ephemeris file holds 86 or 2752 bytes).\n";
            return kExitFailure;
    }
    context.ui.EchoRows(LogList::Binary);
    std::atomic<bool> ended{false};
    SetEphemerisResult result;
    const CommandEnd run = RunLinkCommand(context, [&] {
        if (!context.link.BeginCommand()) {
            return false;
        }
        StartSetEphemeris(context.link, records, [&](const SetEphemerisResult& r) {
            result = r;
            ended = true;
        });
        return true;
    });
    if (run != CommandEnd::Finished || !ended) {
        return ExitStatusOf(run, kExitFailure);
    }
    // Both counts are printed for failed transfers too, so the user can see how far the sending
    // got.
    context.ui.PrintLine("Sent: " + std::to_string(result.sent));
    context.ui.PrintLine("Acknowledged: " + std::to_string(result.acknowledged));
    return ExitOf(result.end);
}

}  // namespace

int RunEphemeris(CliContext& context) {
    // The parser let only "get FILE" and "set FILE" through.
    const std::string& path = context.args.Words().at(1);
    return context.args.Words().at(0) == "get" ? RunGet(context, path) : RunSet(context, path);
}

}  // namespace orbilux::cli
