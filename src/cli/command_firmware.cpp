#include <atomic>
#include <chrono>
#include <thread>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "firmware/firmware_update.h"
#include "firmware/loader_images.h"

namespace orbilux::cli {

int RunFirmware(CliContext& context) {
    FirmwareUpdateOptions options;
    options.imagePath = context.args.Words().at(0);
    options.loaderPath = context.args.Value("--loader").value_or(LoaderSetting(context.settings));
    // Checked before the port is touched: an unusable image or loader changes nothing.
    std::string error;
    if (!PrepareFirmwareUpdate(options, error)) {
        context.err << "orbilux-cli: " << error << "\n";
        return kExitFailure;
    }
    std::atomic<bool> succeeded{false};
    // Ctrl-C stops the update where it is; the core says what state the receiver may be in.
    const CommandEnd end = RunLinkCommand(context, [&] {
        return RunFirmwareUpdate(context.link, options, {},
                                 [&](bool result) { succeeded = result; });
    });
    if (end != CommandEnd::Finished) {
        return ExitStatusOf(end, kExitFailure);
    }
    const std::string where = DescribeLink(context.portNumber, context.baudIndex);
    if (!succeeded) {
        context.err << "orbilux-cli: the firmware update on " << where
                    << " failed; the receiver may need a power cycle.\n";
        return kExitFailure;
    }
    context.ui.PrintLine("Firmware " + options.imagePath + " written on " + where + ".");
    return kExitOk;
}

}  // namespace orbilux::cli
