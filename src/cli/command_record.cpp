/*
 * Records incoming NMEA to a file, and to a GPX file on request, then reports the sizes. Sentences
 * go from the link to LiveStatus, whose parser passes them to the recorder through a hook. The
 * hook is in place before the link connects, but the recorder starts only once the port is open.
 */
#include <filesystem>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "nmea/live_status.h"
#include "tools/gpx_document.h"
#include "tools/nmea_recorder.h"

namespace orbilux::cli {

int RunRecord(CliContext& context) {
    double seconds = 0;
    if (!ReadSecondsOption(context, seconds)) {
        return kExitUsage;
    }
    const std::string file = context.args.Words().at(0);
    if (file.empty()) {
        context.err << "orbilux-cli: record needs the file to record into.\n"
                    << CommandSynopsis(*context.command);
        return kExitUsage;
    }

    // An empty path stands for no GPX file, here and in the report below.
    const std::string gpx = context.args.Has("--gpx") ? GpxPathFor(file) : std::string();
    NmeaRecorder recorder(context.ui);
    LiveStatus live(&context.ui);
    live.Parser().SetRecordingHook(recorder.Hook());
    context.link.SetNmeaSink(&live);
    // The port first: a file that exists stays untouched when the port cannot be opened.
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        context.link.SetNmeaSink(nullptr);
        return kExitFailure;
    }
    if (!recorder.Start(file, gpx)) {
        context.link.Disconnect();
        context.link.SetNmeaSink(nullptr);
        return kExitFailure;
    }
    const bool stayed =
        RunTimerLoop(context, seconds, {}, [&recorder] { return recorder.IsOpen(); });
    // A write error closed the file under the reader.
    const bool writeFailed = !recorder.IsOpen();
    // The link goes down before the recorder closes, so no sentence meets a closing file. The
    // write error had to be looked for earlier, since after Close the recorder is not open in
    // either case.
    context.link.Disconnect();
    context.link.SetNmeaSink(nullptr);
    recorder.Close();

    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // The size on disk is read after closing; if that fails, the recorder's own count is used.
    const int64_t bytes = error ? recorder.Bytes() : static_cast<int64_t>(size);
    context.ui.PrintLine("File: " + file);
    context.ui.PrintLine("Size: " + RecordedSizeText(bytes));
    if (!gpx.empty()) {
        context.ui.PrintLine("GPX: " + gpx);
        context.ui.PrintLine("Points: " + std::to_string(recorder.GpxPoints()));
    }
    // Tested after the report, so a recording cut short still shows what was saved.
    if (writeFailed || !stayed) {
        return kExitFailure;
    }
    if (bytes == 0) {
        context.err << "orbilux-cli: nothing arrived from "
                    << DescribeLink(context.portNumber, context.baudIndex)
                    << ". Check that the receiver is powered and the line rate is right "
                       "(orbilux-cli scan).\n";
        return kExitSilent;
    }
    return kExitOk;
}

}  // namespace orbilux::cli
