#include "cli/command_table.h"

#include <algorithm>
#include <sstream>

#include "cli/cli_context.h"

namespace orbilux::cli {

namespace {

// Help texts start in this column and end by the last one.
constexpr size_t kHelpColumn = 26;
constexpr size_t kLastColumn = 88;

// `text` in lines of at most `width` characters, broken between words.
std::vector<std::string> Wrap(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (!lines.empty() && lines.back().size() + 1 + word.size() <= width) {
            lines.back() += " " + word;
        } else {
            lines.push_back(word);
        }
    }
    return lines;
}

}  // namespace

const std::vector<CliCommand>& CliCommands() {
    static const std::vector<CliCommand> kCommands = {
        {
            .name = "monitor",
            .help = "print every NMEA line (or, with --status, the live status once a second; "
                    "with --binary, each navigation message of binary output, --hex with its "
                    "frame) until Ctrl-C or N seconds",
            .arguments = {.options = {{.name = "--status"},
                                      {.name = "--binary"},
                                      {.name = "--hex"},
                                      {.name = "--seconds", .value = "N"}}},
            .run = RunMonitor,
        },
        {
            .name = "probe",
            .help = "ask the receiver to answer; exit 0 if it did, 3 if not",
            .run = RunProbe,
        },
        {
            .name = "restart",
            .help = "restart the receiver; exit 0 on ACK, 2 on NACK, 3 when silent",
            .arguments =
                {
                    .options =
                        {
                            {.name = "--utc", .value = "YYYY-MM-DDTHH:MM:SS"},
                            {.name = "--lat", .value = "DEG", .form = "warm"},
                            {.name = "--lon", .value = "DEG", .form = "warm"},
                            {.name = "--alt", .value = "M", .form = "warm"},
                        },
                    .words = {{.name = "MODE",
                               .needs = "hot, warm or cold",
                               .forms = {"hot", "warm", "cold"}}},
                },
            .run = RunRestart,
        },
        {
            .name = "query",
            .help = "ask the receiver for its software version or checksum, of the system code "
                    "or (--rom) the ROM code, and print the reply's rows; exit 0 on the reply, 2 "
                    "on NACK, 3 when silent",
            .arguments = {.options = {{.name = "--rom"}},
                          .words = {{.name = "WHAT",
                                     .needs = "version or crc",
                                     .forms = {"version", "crc"}}}},
            .run = RunQuery,
        },
        {
            .name = "register",
            .help = "read the receiver's register ADDR (decimal, or 0x and hexadecimal digits; 1 "
                    "is the clock offset) or write the clock dividers MS (0-63), NS (0-63) and "
                    "PLL DIV (0-7); exit 0 on the reply or ACK, 2 on NACK, 3 when silent",
            .arguments =
                {.words =
                     {
                         {.name = "ACTION", .needs = "get or set", .forms = {"get", "set"}},
                         {.name = "ADDR", .needs = "the address", .form = "get"},
                         {.name = "MS", .needs = "MS, NS and PLLDIV", .form = "set"},
                         {.name = "NS", .needs = "NS and PLLDIV", .form = "set"},
                         {.name = "PLLDIV", .needs = "PLLDIV", .form = "set"},
                     }},
            .run = RunRegister,
        },
        {
            .name = "firmware",
            .help = "replace the receiver's firmware with IMAGE (as the window's Download button "
                    "does); exit 0 once the receiver confirmed it. FILE (or the \"loader\" "
                    "setting) replaces the built-in stand-in loader with the flash loader that "
                    "came with the receiver",
            .arguments = {.options = {{.name = "--loader", .value = "FILE"}},
                          .words = {{.name = "IMAGE", .needs = "the image file"}}},
            .run = RunFirmware,
        },
    };
    return kCommands;
}

const CliCommand* FindCliCommand(const std::string& name) {
    const auto& commands = CliCommands();
    const auto found =
        std::find_if(commands.begin(), commands.end(),
                     [&name](const CliCommand& command) { return command.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

std::string CommandSynopsis(const CliCommand& command) {
    std::string text;
    for (const std::string& line : SynopsisLines(command.name, command.arguments)) {
        text += "  " + line + "\n";
    }
    return text;
}

std::string CommandEntry(const CliCommand& command) {
    std::string text = CommandSynopsis(command);
    const std::vector<std::string> help = Wrap(command.help, kLastColumn - kHelpColumn);
    // A short synopsis keeps the help's first line beside it.
    const size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    size_t next = 0;
    if (!help.empty() && text.size() - lastLine < kHelpColumn) {
        text.pop_back();
        text += std::string(kHelpColumn - (text.size() - lastLine), ' ') + help[next++] + "\n";
    }
    for (; next < help.size(); ++next) {
        text += std::string(kHelpColumn, ' ') + help[next] + "\n";
    }
    return text;
}

std::string CommandHelp(const CliCommand& command) {
    const bool takesArguments =
        !command.arguments.options.empty() || !command.arguments.words.empty();
    return "Usage: orbilux-cli [--port PORT] [--baud RATE] " + command.name +
           (takesArguments ? " ..." : "") + "\n\n" + CommandEntry(command) +
           "\norbilux-cli --help lists the global options, the other commands and the exit "
           "statuses.\n";
}

}  // namespace orbilux::cli
