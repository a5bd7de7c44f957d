/*
 * Opens the port on its own before probing, so that a port that cannot be opened is told apart
 * from a receiver that does not answer. Each path disconnects before it returns.
 */
#include "cli/cli.h"
#include "cli/cli_context.h"

namespace orbilux::cli {

int RunProbe(CliContext& context) {
    const std::string where = DescribeLink(context.portNumber, context.baudIndex);
    if (!context.link.OpenCandidate(context.portNumber, context.baudIndex)) {
        // Copied before Disconnect, while the port can still be asked.
        const std::string reason =
            context.link.Port() ? context.link.Port()->LastOpenErrorText() : "";
        context.err << "orbilux-cli: cannot open " << where << (reason.empty() ? "." : ": ")
                    << reason << '\n';
        context.link.Disconnect();
        return kExitFailure;
    }
    const bool answered = context.link.ConnectAndProbe(context.portNumber, context.baudIndex);
    context.link.Disconnect();
    // The stop flag counts only without an answer; an answer already received is still reported as
    // success.
    if (!answered && context.stop) {
        return kExitInterrupted;
    }
    if (!answered) {
        context.err << "orbilux-cli: no receiver answered on " << where
                    << ". Check the line rate, or that the receiver is powered.\n";
        return kExitSilent;
    }
    context.ui.PrintLine("Receiver answered on " + where + ".");
    return kExitOk;
}

}  // namespace orbilux::cli
