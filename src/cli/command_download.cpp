#include <atomic>
#include <filesystem>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "firmware/download_sequences.h"
#include "firmware/image_file.h"
#include "link/command_window.h"

namespace orbilux::cli {

int RunDownload(CliContext& context) {
    const std::filesystem::path directory = context.args.Value("--dir").value_or(".");
    const DownloadFiles files = DownloadFilesIn(directory);
    // Both files are checked before the port opens: a missing one sends nothing.
    for (const auto* path : {&files.loader, &files.image}) {
        if (const auto error = CheckFileOpens(*path)) {
            context.err << "orbilux-cli: " << *error << "\n";
            return kExitFailure;
        }
    }
    // The terminal is the progress window: it is up at once.
    const OpenProgressWindow open = [](std::shared_ptr<CommandWindowSignals> window) {
        window->Opened();
    };
    std::atomic<bool> succeeded{false};
    const CommandEnd end = RunLinkCommand(context, [&] {
        return StartDownloadWithProgress(
            context.link, files, open, [&succeeded](bool result) { succeeded = result; },
            /*ask=*/false);
    });
    if (end != CommandEnd::Finished) {
        return ExitStatusOf(end, kExitFailure);
    }
    if (succeeded) {
        return kExitOk;
    }
    // "Waiting for Download" follows the request's answer: without it the receiver never
    // answered; anything later is a failed update.
    return context.ui.RowsAdded(LogList::Download) == 0 ? kExitSilent : kExitFailure;
}

}  // namespace orbilux::cli
