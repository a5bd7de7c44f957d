/*
 * Turns a command line into one run of a command and its exit status. RunCli builds the settings,
 * the console and the link, then a context that starts with the link's own port and rate; the
 * global options overwrite these through their take callbacks while the parser runs. The command
 * row and its own arguments enter the context only after parsing, just before the row's run is
 * called. RefuseArgument, RefuseWith and RefuseValue read these two fields, so they work only from
 * a running command, while parser errors go through ReportArgumentError, which uses the parsed
 * line instead.
 */
#include "cli/cli.h"

#include <charconv>
#include <optional>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "link/baud_rates.h"
#include "link/port_map.h"

namespace orbilux::cli {

namespace {

// The rates are typed out here and again in TakeBaud's message, while BaudIndexOf decides what is
// accepted, so a change of rates touches all three.
constexpr const char* kUsageHead =
    "Usage: orbilux-cli [--port PORT] [--baud RATE] COMMAND [OPTIONS]\n"
    "\n"
    "Talks to a GPS receiver on a serial port without the window.\n"
    "\n"
    "Global options, before or after the command (default: the port and rate saved by the last\n"
    "connect):\n"
    "  --port PORT   COM3, 3 or a device path such as /dev/ttyUSB0 or /tmp/gps0\n"
    "  --baud RATE   4800, 9600, 19200, 38400, 57600 or 115200\n"
    "  --no-reconnect\n"
    "                end monitor and record when the receiver is unplugged, instead of waiting\n"
    "                for it to come back (the \"reconnect\" setting)\n"
    "  --version     print the program's version and quit\n"
    "  --help        print this help (or a command's, after the command) and quit\n"
    "\n"
    "Commands:\n";

// These numbers repeat the kExit constants of cli.h by hand; change them together.
constexpr const char* kUsageTail =
    "\n"
    "Exit status:\n"
    "  0    done: acknowledged, answered or written\n"
    "  1    bad arguments, refused input or another failure (a port that cannot be opened, a\n"
    "       receiver that went away, a failed firmware update)\n"
    "  2    the receiver refused the command (NACK)\n"
    "  3    the receiver stayed silent where an answer was awaited\n"
    "  130  stopped by Ctrl-C or SIGTERM (monitor and record, which run until stopped, end\n"
    "       with 0)\n"
    "\n"
    "Ports: COM1-COM10 are /dev/ttyUSB0-9, COM11-COM20 /dev/ttyACM0-9, COM21-COM52\n"
    "/dev/ttyS0-31. Settings live in $XDG_CONFIG_HOME/Norvane/GPS.conf.\n";

// The command entries come from the command table, so a new row shows up in the help without a
// change to the fixed text.
std::string Usage() {
    std::string usage = kUsageHead;
    for (const CliCommand& command : CliCommands()) {
        usage += CommandEntry(command);
    }
    return usage + kUsageTail;
}

// --port's value; false after saying what is wrong with it.
bool TakePort(const std::string& value, CliContext& context) {
    // 0 stands for no port. It stays in the context after a refusal, so the false returned below
    // has to end the run before anything connects.
    context.portNumber = GlobalPortMap().ParsePortArgument(value);
    if (context.portNumber == 0) {
        context.err << "orbilux-cli: '" << value
                    << "' is no port: give COM1-COM100, a number 1-100 or a device path.\n";
        return false;
    }
    return true;
}

// --baud's value; false after saying what is wrong with it.
bool TakeBaud(const std::string& value, CliContext& context) {
    int rate = 0;
    // Text that is no whole number ("9600x") and a number that is no known rate both end as -1 and
    // get the same message. The context keeps the index, not the rate.
    const int index = ParseInt(value, rate) ? BaudIndexOf(rate) : -1;
    if (index < 0) {
        context.err << "orbilux-cli: '" << value
                    << "' is no line rate: give 4800, 9600, 19200, 38400, 57600 or 115200.\n";
        return false;
    }
    context.baudIndex = index;
    return true;
}

// "orbilux-cli: restart hot does not take 'x'." and the command's usage lines.
std::string Refusal(const CliCommand& command, const Arguments& args, const std::string& clause) {
    // The clause comes without its full stop, which is added here. FormName looks at the arguments
    // read so far, so the form is named only if it was parsed before the error.
    return "orbilux-cli: " + FormName(command.name, command.arguments, args) + " " + clause +
           ".\n" + CommandSynopsis(command);
}

// A command with neither options nor words has no usage worth showing, so it gets one plain
// sentence instead of the synopsis.
std::string NotTaken(const CliCommand& command, const Arguments& args, const std::string& what) {
    const CommandSyntax& syntax = command.arguments;
    if (syntax.options.empty() && syntax.words.empty()) {
        return "orbilux-cli: " + command.name + " takes no arguments.\n";
    }
    return Refusal(command, args, "does not take '" + what + "'");
}

// Says what is wrong with the command line.
void ReportArgumentError(const ArgumentError& error, const CommandLine& line, std::ostream& err) {
    using Kind = ArgumentError::Kind;
    // Null when no known command was named. The cases that dereference it (a command's own
    // NoValue, NotTaken and Missing) rely on the parser raising them only after it found that
    // command's syntax.
    const CliCommand* command = FindCliCommand(line.command);
    switch (error.kind) {
        case Kind::BadValue:
            break;  // its take said it already
        case Kind::Unknown:
            err << "orbilux-cli: unknown option or command '" << error.arg << "'.\n\n" << Usage();
            break;
        case Kind::NoValue:
            // A global option may stand before any command, so this message must not touch the
            // command row.
            if (error.global) {
                err << "orbilux-cli: " << error.arg << " needs a value.\n";
            } else {
                err << Refusal(*command, line.args,
                               "does not take '" + error.arg + "' without " + error.value);
            }
            break;
        case Kind::NotTaken:
            err << NotTaken(*command, line.args, error.arg);
            break;
        case Kind::Missing:
            // The parser must set the word for this kind of error; its needs text completes the
            // sentence.
            err << Refusal(*command, line.args, "needs " + error.word->needs);
            break;
    }
}

}  // namespace

int RefuseArgument(CliContext& context, const std::string& what) {
    context.err << NotTaken(*context.command, context.args, what);
    return kExitUsage;
}

int RefuseWith(CliContext& context, const std::string& clause) {
    context.err << Refusal(*context.command, context.args, clause);
    return kExitUsage;
}

// from_chars skips no blanks and takes no plus sign, but it does take a minus, so callers check
// the range themselves. "12x" stops at the x and fails the end test, although value is already 12;
// an empty text or a number too large for int comes back as an error.
bool ParseInt(const std::string& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int RefuseValue(CliContext& context, const std::string& what, const std::string& advice) {
    return RefuseWith(context, "refuses '" + what + "': " + advice);
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const std::atomic<bool>& stop) {
    IniSettingsStore settings(IniSettingsStore::DefaultPath());
    settings.Load();
    ConsoleUserInterface ui(out, err);
    LinkController link(ui, settings);
    link.LoadLinkSettings();

    // Copies the port and rate out of the link, so LoadLinkSettings has to run first; otherwise
    // the saved values would not be the defaults.
    CliContext context{settings, ui, link, link.PortNumber(), link.BaudIndex(), {}, {}, stop, err};
    // Every command takes these, before or after its name: "probe --port COM3" reads naturally.
    const std::vector<OptionSyntax> global = {
        {.name = "--port",
         .value = "PORT",
         .take = [&context](const std::string& value) { return TakePort(value, context); }},
        {.name = "--baud",
         .value = "RATE",
         .take = [&context](const std::string& value) { return TakeBaud(value, context); }},
        {.name = "--no-reconnect",
         .take =
             [&link](const std::string&) {
                 // Acts on the link itself during parsing, after the saved settings were loaded,
                 // so the option has the last word for this run.
                 link.SetReconnect(false);
                 return true;
             }},
    };
    CommandLine line;
    const auto error = ParseCommandLine(
        args, global,
        [](const std::string& name) {
            const CliCommand* command = FindCliCommand(name);
            // A pointer into the command's row, not a copy: the parsed line and a Missing error
            // can refer to it, so the rows must outlive both.
            return command ? &command->arguments : nullptr;
        },
        line);
    const CliCommand* command = FindCliCommand(line.command);
    // Tested before the error, so when both are set the help is printed and the status is 0.
    if (line.help) {
        out << (command ? CommandHelp(*command) : Usage());
        return kExitOk;
    }
    if (line.version) {
        // ORBILUX_VERSION must be a macro for a string literal, as it is joined to its neighbours
        // at compile time.
        out << "orbilux-cli " ORBILUX_VERSION "\n";
        return kExitOk;
    }
    if (error) {
        ReportArgumentError(*error, line, err);
        return kExitUsage;
    }
    // No command and no error: the same usage text as --help, but on the error stream and with a
    // failing status.
    if (!command) {
        err << Usage();
        return kExitUsage;
    }
    context.command = command;
    context.args = line.args;
    // Ctrl-C stops the link at once, unless the command answers it itself.
    std::optional<StopWatcher> watcher;
    if (!command->handlesStop) {
        // Created after the link and therefore destroyed before it, so the watching thread is
        // joined while the link still exists.
        watcher.emplace(stop, link);
    }
    return command->run(context);
}

}  // namespace orbilux::cli
