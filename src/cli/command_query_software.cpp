/*
 * Asks the receiver for its software version or checksum, for the ROM code with --rom and the
 * system code without, with echoing turned on before the command starts so no row is missed.
 */
#include <string>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "protocol/software_queries.h"

namespace orbilux::cli {

// query version|crc [--rom]: the reply's rows on stdout.
int RunSoftwareQuery(CliContext& context, bool checksum) {
    const SoftwareType type = context.args.Has("--rom") ? SoftwareRomCode : SoftwareSystemCode;
    context.ui.EchoRows(LogList::Binary);
    return RunReceiverCommand(context, [&](CommandDone done) {
        return checksum ? RunQuerySoftwareCrc(context.link, type, std::move(done))
                        : RunQuerySoftwareVersion(context.link, type, std::move(done));
    });
}

}  // namespace orbilux::cli
