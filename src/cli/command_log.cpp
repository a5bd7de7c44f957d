#include "cli/cli.h"
#include "cli/cli_context.h"

namespace orbilux::cli {

// `log FORM ...`: each form of the data logger command runs a routine of its own.
int RunLog(CliContext& context) {
    const std::string& form = context.args.Words().at(0);
    if (form == "decompress") {
        return RunLogDecompress(context);
    }
    return RefuseArgument(context, form);
}

}  // namespace orbilux::cli
