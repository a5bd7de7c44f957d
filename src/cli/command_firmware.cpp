#include <atomic>
#include <chrono>
#include <thread>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "firmware/firmware_update.h"
#include "firmware/loader_images.h"

namespace orbilux::cli {

namespace {

constexpr const char* kFirmwareUsage = "  firmware IMAGE [--loader FILE]\n";

}  // namespace

int RunFirmware(CliContext& context) {
    FirmwareUpdateOptions options;
    options.loaderPath = LoaderSetting(context.settings);
    const auto& args = context.args;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--loader" && i + 1 < args.size()) {
            options.loaderPath = args[++i];
        } else if (args[i].rfind("--", 0) != 0 && options.imagePath.empty()) {
            options.imagePath = args[i];
        } else {
            context.err << "orbilux-cli: firmware does not take '" << args[i] << "'.\n"
                        << kFirmwareUsage;
            return kExitUsage;
        }
    }
    if (options.imagePath.empty()) {
        context.err << "orbilux-cli: firmware needs the image file.\n" << kFirmwareUsage;
        return kExitUsage;
    }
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
