/*
 * Turns a saved data log into a text file and a KML track, a GPX track or both, without using a
 * port. The options are checked first, then DecompressLog does the work and the outcome is
 * printed. An output path left empty in LogOutputs marks a track that was not asked for, and the
 * printing below relies on the same sign.
 */
#include <sys/stat.h>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "datalog/log_decompress.h"

namespace orbilux::cli {

// log decompress LOG [--text FILE] [--kml FILE] [--gpx FILE] [--format kml|gpx|both]: no port;
// the outputs beside LOG unless named.
int RunLogDecompress(CliContext& context) {
    const std::vector<std::string>& words = context.args.Words();
    // The first word is the form "decompress", so the log is the second.
    const std::string log = words.size() > 1 ? words[1] : std::string();
    if (log.empty()) {
        return RefuseWith(context, "needs the log file");
    }
    const std::string format = context.args.Value("--format").value_or("kml");
    if (format != "kml" && format != "gpx" && format != "both") {
        return RefuseValue(context, "--format " + format, "give kml, gpx or both");
    }
    // A track file named for a format not asked for would be left unwritten without a word.
    if (format == "kml" && context.args.Has("--gpx")) {
        return RefuseValue(context, "--gpx", "add --format gpx or --format both for a GPX track");
    }
    if (format == "gpx" && context.args.Has("--kml")) {
        return RefuseValue(context, "--kml", "add --format kml or --format both for a KML track");
    }
    const std::string text = context.args.Value("--text").value_or(DefaultLogTextPath(log));
    const std::string kml = context.args.Value("--kml").value_or(DefaultLogKmlPath(log));
    const std::string gpx = context.args.Value("--gpx").value_or(DefaultLogGpxPath(log));
    // All three names are checked whatever the format. A track name not wanted is still the
    // default here, as the checks above refused an explicit one.
    for (const std::string& output : {text, kml, gpx}) {
        if (output.empty()) {
            return RefuseWith(context, "needs a file name after --text, --kml and --gpx");
        }
    }
    const LogOutputs outputs{text, format == "gpx" ? std::string() : kml,
                             format == "kml" ? std::string() : gpx};

    const LogDecompressResult result = DecompressLog(log, outputs, &context.stop);
    // The stop flag is tested before result.ok, so a stopped run returns the interrupted status
    // whatever the result says.
    if (context.stop.load()) {
        context.err << "orbilux-cli: decompression stopped; " << text
                    << " and the track hold only part of the log.\n";
        return kExitInterrupted;
    }
    if (!result.ok) {
        context.err << "orbilux-cli: " << result.error << ".\n";
        return kExitFailure;
    }
    context.ui.PrintLine("Text: " + text);
    if (!outputs.kml.empty()) {
        context.ui.PrintLine("KML: " + outputs.kml);
    }
    if (!outputs.gpx.empty()) {
        context.ui.PrintLine("GPX: " + outputs.gpx);
    }
    context.ui.PrintLine("Fixes: " + std::to_string(result.fixes));
    // A log that ends inside a record gives a warning only: the exit status stays kExitOk.
    if (result.cut) {
        context.err << "orbilux-cli: " << log
                    << " ends inside a record; the fixes before it are written.\n";
    }
    return kExitOk;
}

}  // namespace orbilux::cli
