/*
 * Runs the ttff command: restarts the receiver several times and prints how long each first fix
 * took. RunTtff checks the options and the CSV path first, then connects and lets a TtffSession do
 * the runs while the timer loop keeps the calling thread waiting. The receiver's NMEA lines go to
 * a TtffFixWatch, the link's sink, which the session is given to work with. How the session ended
 * and the runs it lists then decide the summary, the error message and the exit status.
 */
#include <atomic>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "nmea/live_status.h"
#include "nmea/talkers.h"
#include "tools/ttff_runs.h"
#include "tools/ttff_session.h"

namespace orbilux::cli {

namespace {

// Reads `option` as a whole number within [lowest, highest] into `value` (kept when the option
// is absent); false once the refusal is printed.
bool ReadTtffNumber(CliContext& context, const char* option, int lowest, int highest,
                    const char* unit, int& value) {
    const auto text = context.args.Value(option);
    if (!text) {
        return true;
    }
    int number = 0;
    if (!ParseInt(*text, number) || number < lowest || number > highest) {
        RefuseValue(context, std::string(option) + " " + *text,
                    "give a whole number of " + std::string(unit) + " from " +
                        std::to_string(lowest) + " to " + std::to_string(highest));
        return false;
    }
    value = number;
    return true;
}

int TtffExitStatus(TtffEnd end, const std::vector<TtffRun>& runs) {
    switch (end) {
        case TtffEnd::Done:
            // One run without a fix is enough: nine fixed out of ten still give kExitSilent.
            for (const TtffRun& run : runs) {
                if (!run.fixed) {
                    return kExitSilent;
                }
            }
            return kExitOk;
        case TtffEnd::Stopped:
            return kExitInterrupted;
        case TtffEnd::Refused:
            return kExitNack;
        case TtffEnd::NoAnswer:
            return kExitSilent;
        case TtffEnd::NoLink:
            break;
    }
    return kExitFailure;
}

}  // namespace

int RunTtff(CliContext& context) {
    TtffOptions options;
    // The parser let only the three forms through.
    options.mode = TtffModeOf(context.args.Words().at(0)).value_or(StartCold);
    if (!ReadTtffNumber(context, "--runs", 1, kTtffMaxRuns, "runs", options.runs) ||
        !ReadTtffNumber(context, "--timeout", 1, kTtffMaxSeconds, "seconds",
                        options.timeoutSeconds) ||
        !ReadTtffNumber(context, "--settle", 0, kTtffMaxSeconds, "seconds",
                        options.settleSeconds)) {
        return kExitUsage;
    }
    const std::string csv = context.args.Value("--csv").value_or("");
    // An absent option and an empty name both leave `csv` empty; Has() tells them apart, so just
    // the empty name is refused.
    if (context.args.Has("--csv") && csv.empty()) {
        return RefuseValue(context, "--csv", "name the file to write");
    }
    std::string error;
    // A file that cannot be written is refused before the receiver is touched.
    if (!csv.empty() && !WriteTtffCsv(csv, {}, error)) {
        context.err << "orbilux-cli: " << error << "\n";
        return kExitFailure;
    }

    LiveStatus live(&context.ui);
    TtffFixWatch watch(&live);
    const Talkers talkers = ReadTalkersSetting(context.settings);
    live.SetTalkers(talkers);
    watch.SetTalkers(talkers);
    // Set before Connect so that the first lines find their sink, and taken off again on both ways
    // out from here, as `watch` is a local the link must not keep.
    context.link.SetNmeaSink(&watch);
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        context.link.SetNmeaSink(nullptr);
        return kExitFailure;
    }
    // Atomic because the callback that sets it may run on another thread; Stopped stands if the
    // session reports no end.
    std::atomic<TtffEnd> end{TtffEnd::Stopped};
    int status = kExitFailure;
    std::vector<TtffRun> runs;
    {
        // The inner scope destroys the session, which was given the link and `watch`, before the
        // link is closed.
        TtffSession session(context.link, watch);
        session.Start(options,
                      {.run =
                           [&](const TtffRun& run) {
                               context.ui.PrintLine(TtffRunRow(run, options.timeoutSeconds));
                           },
                       .finished = [&end](TtffEnd how) { end = how; }});
        RunTimerLoop(context, 0, {}, [&session] { return session.Running(); });
        // The loop may end with runs still going, after Ctrl-C, so the session is stopped and
        // waited for before its runs are read.
        session.Stop();
        session.Wait();
        runs = session.Runs();
    }
    context.link.Disconnect();
    context.link.SetNmeaSink(nullptr);

    context.ui.PrintLine(TtffSummaryLine(options.mode, SummarizeTtff(runs)));
    // A stop request wins over the session's own end: Ctrl-C after a refused restart gives
    // kExitInterrupted and no NACK message.
    status = context.stop ? kExitInterrupted : TtffExitStatus(end, runs);
    switch (status == kExitInterrupted ? TtffEnd::Stopped : end.load()) {
        case TtffEnd::Refused:
            context.err << "orbilux-cli: the receiver refused the restart (NACK); no more runs.\n";
            break;
        case TtffEnd::NoAnswer:
            context.err << "orbilux-cli: " << kTimeoutMessage << " The restart was not answered; "
                        << "check the receiver and the line rate (orbilux-cli probe).\n";
            break;
        case TtffEnd::NoLink:
            context.err << "orbilux-cli: the link to the receiver was lost; no more runs.\n";
            break;
        default:
            break;
    }
    if (!csv.empty() && !WriteTtffCsv(csv, runs, error)) {
        context.err << "orbilux-cli: " << error << "\n";
        // A failed write turns success into failure but does not hide an earlier status: kExitNack
        // stays kExitNack.
        return status == kExitOk ? kExitFailure : status;
    }
    return status;
}

}  // namespace orbilux::cli
