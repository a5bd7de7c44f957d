#include <sys/stat.h>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "datalog/log_decompress.h"

namespace orbilux::cli {

// log decompress LOG [--text FILE] [--kml FILE]: no port; the outputs beside LOG unless named.
int RunLogDecompress(CliContext& context) {
    const std::vector<std::string>& words = context.args.Words();
    const std::string log = words.size() > 1 ? words[1] : std::string();
    if (log.empty()) {
        return RefuseWith(context, "needs the log file");
    }
    const std::string text = context.args.Value("--text").value_or(DefaultLogTextPath(log));
    const std::string kml = context.args.Value("--kml").value_or(DefaultLogKmlPath(log));
    for (const std::string& output : {text, kml}) {
        if (output.empty()) {
            return RefuseWith(context, "needs a file name after --text and --kml");
        }
    }

    const LogDecompressResult result = DecompressLog(log, text, kml, &context.stop);
    if (context.stop.load()) {
        context.err << "orbilux-cli: decompression stopped; " << text << " and " << kml
                    << " hold only part of the log.\n";
        return kExitInterrupted;
    }
    if (!result.ok) {
        context.err << "orbilux-cli: " << result.error << ".\n";
        return kExitFailure;
    }
    context.ui.PrintLine("Text: " + text);
    context.ui.PrintLine("KML: " + kml);
    context.ui.PrintLine("Fixes: " + std::to_string(result.fixes));
    if (result.cut) {
        context.err << "orbilux-cli: " << log
                    << " ends inside a record; the fixes before it are written.\n";
    }
    return kExitOk;
}

}  // namespace orbilux::cli
