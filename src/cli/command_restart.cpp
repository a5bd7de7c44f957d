/*
 * Restarts the receiver in the chosen mode and turns its answer into a text and an exit status.
 * The options are laid over a default form; a warm start sends the parameters checked from that
 * form, while the other modes send only a time. All refusals come before RunLinkCommand, and the
 * result comes back through a callback.
 */
#include <atomic>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "link/link_controller.h"
#include "protocol/restart_command.h"
#include "tools/ttff_runs.h"

namespace orbilux::cli {

namespace {

// "YYYY-MM-DDTHH:MM:SS" → the form's date and time; false when it is not such a time.
bool ParseUtc(const std::string& text, RestartForm& form) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    // The last %c catches anything after the seconds: "2024-03-05T06:07:08" fills 6 fields and
    // passes, while a "Z" at the end makes 7 and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute,
                    &second, &tail) != 6) {
        return false;
    }
    // The tests for negative values are needed because %2d also accepts a sign, as in "-5".
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 ||
        hour < 0 || minute < 0 || second < 0) {
        return false;
    }
    form.year = std::to_string(year);
    form.month = month;
    form.day = day;
    form.hour = hour;
    form.minute = minute;
    form.second = second;
    return true;
}

int ExitFor(int retryResult) {
    switch (retryResult) {
        case kRetryAck:
            return kExitOk;
        case kRetryNack:
            return kExitNack;
        default:
            return kExitSilent;
    }
}

}  // namespace

int RunRestart(CliContext& context) {
    // The command line parser let only these forms and options through.
    const StartMode mode = TtffModeOf(context.args.Words().at(0)).value_or(StartCold);
    std::time_t now = std::time(nullptr);
    RestartForm form = DefaultRestartForm(mode, now);
    const auto utc = context.args.Value("--utc");
    if (utc && !ParseUtc(*utc, form)) {
        return RefuseArgument(context, "--utc " + *utc);
    }
    const bool timeGiven = utc.has_value();
    form.latitude = context.args.Value("--lat").value_or(form.latitude);
    form.longitude = context.args.Value("--lon").value_or(form.longitude);
    form.altitude = context.args.Value("--alt").value_or(form.altitude);
    // A warm start takes its time from the form; the other modes take it from now, so --utc has to
    // be turned into a time_t for them.
    if (timeGiven && mode != StartWarm) {
        std::tm tm{};
        // tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. The stoi
        // gets digits only, since ParseUtc has just written the year.
        tm.tm_year = std::stoi(form.year) - 1900;
        tm.tm_mon = form.month - 1;
        tm.tm_mday = form.day;
        tm.tm_hour = form.hour;
        tm.tm_min = form.minute;
        tm.tm_sec = form.second;
        // timegm reads the fields as UTC whatever the local time zone is; mktime would shift them.
        now = timegm(&tm);
    }

    // Refused values send nothing: check them before a port is touched.
    RestartParameters parameters;
    if (mode == StartWarm) {
        if (const auto refusal = ValidateRestartForm(form, parameters, context.ui.Out())) {
            context.err << "orbilux-cli: " << *refusal << "\n";
            return kExitFailure;
        }
    }
    // Starts as no answer, and is atomic so that the callback may run on another thread.
    std::atomic<int> result{kRetryNoAnswer};
    auto done = [&result](int code) { result = code; };
    const CommandEnd end = RunLinkCommand(context, [&] {
        if (mode == StartWarm) {
            return RunWarmStart(
                context.link,
                [&parameters](const SendRestart& send) {
                    send(parameters);
                    return true;
                },
                done);
        }
        return RunStartButton(context.link, mode, now, done);
    });
    // Only a finished command has a result worth reading; any other end has its own exit status.
    if (end != CommandEnd::Finished) {
        return ExitStatusOf(end, kExitFailure);
    }
    const int code = result;
    const char* outcome = code == kRetryAck    ? "acknowledged"
                          : code == kRetryNack ? "refused (NACK)"
                                               : "not answered";
    context.ui.PrintLine(std::string("Restart ") + TtffModeName(mode) + " " + outcome + " on " +
                         DescribeLink(context.portNumber, context.baudIndex) + ".");
    return ExitFor(code);
}

}  // namespace orbilux::cli
