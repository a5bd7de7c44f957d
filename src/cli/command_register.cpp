#include <charconv>
#include <string>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "protocol/register_commands.h"

namespace orbilux::cli {

namespace {

// A whole decimal number with an optional minus sign; the divider check judges its range.
bool WholeNumber(const std::string& text, long& value) {
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return !text.empty() && error == std::errc{} && end == last;
}

int RunGet(CliContext& context) {
    const std::string& text = context.args.Words().at(1);
    const auto address = ParseRegisterAddress(text);
    if (!address) {
        return RefuseValue(context, text,
                           "give an address 0-4294967295, or 0x and 1-8 hexadecimal digits");
    }
    context.ui.EchoRows(LogList::Register);
    return RunReceiverCommand(context, [&](CommandDone done) {
        return RunGetRegister(context.link, *address, std::move(done));
    });
}

int RunSet(CliContext& context) {
    long dividers[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        const std::string& text = context.args.Words().at(i + 1);
        if (!WholeNumber(text, dividers[i])) {
            return RefuseValue(context, text, "give a whole number");
        }
    }
    // Checked before the port opens: a refused divider sends nothing.
    if (const auto problem = DividerProblem(dividers[0], dividers[1], dividers[2])) {
        context.err << "orbilux-cli: " << *problem << "\n";
        return kExitUsage;
    }
    context.ui.EchoRows(LogList::Register);
    return RunReceiverCommand(context, [&](CommandDone done) {
        return RunConfigureRegister(context.link, dividers[0], dividers[1], dividers[2],
                                    std::move(done));
    });
}

}  // namespace

int RunRegister(CliContext& context) {
    // The parser let only "get ADDR" and "set MS NS PLLDIV" through.
    return context.args.Words().at(0) == "get" ? RunGet(context) : RunSet(context);
}

}  // namespace orbilux::cli
