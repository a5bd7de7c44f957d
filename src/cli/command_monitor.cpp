#include <cstdlib>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "cli/printing_nmea_sink.h"

namespace orbilux::cli {

int RunMonitor(CliContext& context) {
    double seconds = 0;
    for (size_t i = 0; i < context.args.size(); ++i) {
        if (context.args[i] == "--seconds" && i + 1 < context.args.size()) {
            const std::string& text = context.args[++i];
            char* end = nullptr;
            seconds = std::strtod(text.c_str(), &end);
            if (end != text.c_str() + text.size() || !(seconds > 0)) {
                context.err << "orbilux-cli: --seconds needs a positive number.\n";
                return kExitUsage;
            }
        } else {
            context.err << "orbilux-cli: monitor takes [--seconds N], not '" << context.args[i]
                        << "'.\n";
            return kExitUsage;
        }
    }
    PrintingNmeaSink sink(context.ui, nullptr);
    context.link.SetNmeaSink(&sink);
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        context.link.SetNmeaSink(nullptr);
        return kExitFailure;
    }
    const bool stayed = RunTimerLoop(context, seconds, {});
    context.link.Disconnect();
    context.link.SetNmeaSink(nullptr);
    return stayed ? kExitOk : kExitFailure;
}

}  // namespace orbilux::cli
