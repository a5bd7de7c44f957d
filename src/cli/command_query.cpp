#include <map>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "protocol/configuration_commands.h"
#include "protocol/datum_table.h"

namespace orbilux::cli {

namespace {

// The reply's rows reach standard output as the Binary page's rows.
int QueryDatum(CliContext& context) {
    return RunReceiverCommand(
        context, [&](CommandDone done) { return RunQueryDatum(context.link, std::move(done)); });
}

}  // namespace

int RunQuery(CliContext& context) {
    // One entry per word the parser lets through; more queries are more rows.
    static const std::map<std::string, int (*)(CliContext&)> kQueries = {
        {"datum", QueryDatum},
        {"version", [](CliContext& context) { return RunSoftwareQuery(context, false); }},
        {"crc", [](CliContext& context) { return RunSoftwareQuery(context, true); }},
    };
    return kQueries.at(context.args.Words().at(0))(context);
}

int RunDatums(CliContext& context) {
    const auto datums = Datums();
    for (size_t index = 0; index < datums.size(); ++index) {
        context.ui.PrintLine(std::to_string(index) + ": " + datums[index].name);
    }
    return kExitOk;
}

}  // namespace orbilux::cli
