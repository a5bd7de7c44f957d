#include <string>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "protocol/software_queries.h"

namespace orbilux::cli {

namespace {

// query version|crc [--rom]: the reply's rows on stdout.
int RunSoftwareQuery(CliContext& context, bool checksum) {
    const SoftwareType type = context.args.Has("--rom") ? SoftwareRomCode : SoftwareSystemCode;
    context.ui.EchoRows(LogList::Binary);
    return RunAnsweredCommand(context, [&](CommandDone done) {
        return checksum ? RunQuerySoftwareCrc(context.link, type, std::move(done))
                        : RunQuerySoftwareVersion(context.link, type, std::move(done));
    });
}

}  // namespace

int RunQuery(CliContext& context) {
    // The parser let only the listed forms through.
    const std::string& what = context.args.Words().at(0);
    if (what == "version" || what == "crc") {
        return RunSoftwareQuery(context, what == "crc");
    }
    return RefuseArgument(context, what);
}

}  // namespace orbilux::cli
