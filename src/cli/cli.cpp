#include "cli/cli.h"

#include <charconv>
#include <map>

#include "cli/cli_context.h"
#include "link/baud_rates.h"
#include "link/port_map.h"

namespace orbilux::cli {

namespace {

constexpr const char* kUsage =
    "Usage: orbilux-cli [--port PORT] [--baud RATE] COMMAND [OPTIONS]\n"
    "\n"
    "Talks to a GPS receiver on a serial port without the window.\n"
    "\n"
    "Global options, before or after the command (default: the port and rate saved by the last\n"
    "connect):\n"
    "  --port PORT   COM3, 3 or a device path such as /dev/ttyUSB0 or /tmp/gps0\n"
    "  --baud RATE   4800, 9600, 19200, 38400, 57600 or 115200\n"
    "\n"
    "Commands:\n"
    "  monitor [--status] [--seconds N]\n"
    "                          print every NMEA line (or, with --status, the live status once\n"
    "                          a second) until Ctrl-C or N seconds\n"
    "  probe                   ask the receiver to answer; exit 0 if it did, 3 if not\n"
    "  restart hot|cold [--utc YYYY-MM-DDTHH:MM:SS]\n"
    "  restart warm [--utc YYYY-MM-DDTHH:MM:SS] [--lat DEG] [--lon DEG] [--alt M]\n"
    "                          restart the receiver; exit 0 on ACK, 2 on NACK, 3 when silent\n"
    "  firmware IMAGE [--loader FILE]\n"
    "                          replace the receiver's firmware with IMAGE (as the window's\n"
    "                          Download button does); exit 0 once the receiver confirmed it.\n"
    "                          FILE (or the \"loader\" setting) replaces the built-in stand-in\n"
    "                          loader with the flash loader that came with the receiver\n"
    "\n"
    "Exit status:\n"
    "  0    done: acknowledged, answered or written\n"
    "  1    bad arguments, refused input or another failure (a port that cannot be opened, a\n"
    "       receiver that went away, a failed firmware update)\n"
    "  2    the receiver refused the command (NACK)\n"
    "  3    the receiver stayed silent where an answer was awaited\n"
    "  130  stopped by Ctrl-C or SIGTERM (monitor, which runs until stopped, ends with 0)\n"
    "\n"
    "Ports: COM1-COM10 are /dev/ttyUSB0-9, COM11-COM20 /dev/ttyACM0-9, COM21-COM52\n"
    "/dev/ttyS0-31. Settings live in $XDG_CONFIG_HOME/Norvane/GPS.conf.\n";

using Command = int (*)(CliContext&);

const std::map<std::string, Command> kCommands = {
    {"monitor", RunMonitor},
    {"probe", RunProbe},
    {"restart", RunRestart},
    {"firmware", RunFirmware},
};

bool ParseInt(const std::string& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// --port or --baud with its value; false after saying what is wrong with the value.
bool ReadGlobalOption(const std::string& option, const std::string& value, CliContext& context) {
    if (option == "--port") {
        context.portNumber = GlobalPortMap().ParsePortArgument(value);
        if (context.portNumber == 0) {
            context.err << "orbilux-cli: '" << value
                        << "' is no port: give COM1-COM100, a number 1-100 or a device path.\n";
            return false;
        }
        return true;
    }
    int rate = 0;
    const int index = ParseInt(value, rate) ? BaudIndexOf(rate) : -1;
    if (index < 0) {
        context.err << "orbilux-cli: '" << value
                    << "' is no line rate: give 4800, 9600, 19200, 38400, 57600 or 115200.\n";
        return false;
    }
    context.baudIndex = index;
    return true;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const std::atomic<bool>& stop) {
    IniSettingsStore settings(IniSettingsStore::DefaultPath());
    settings.Load();
    ConsoleUserInterface ui(out, err);
    LinkController link(ui, settings);
    link.LoadLinkSettings();
    const StopWatcher watcher(stop, link);

    CliContext context{settings, ui, link, link.PortNumber(), link.BaudIndex(), {}, stop, err};
    std::string command;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (command.empty() && (arg == "--help" || arg == "-h")) {
            out << kUsage;
            return kExitOk;
        }
        // The global options may follow the command too: "probe --port COM3" reads naturally.
        if (arg == "--port" || arg == "--baud") {
            if (i + 1 == args.size()) {
                err << "orbilux-cli: " << arg << " needs a value.\n";
                return kExitUsage;
            }
            if (!ReadGlobalOption(arg, args[++i], context)) {
                return kExitUsage;
            }
        } else if (command.empty()) {
            if (arg.rfind("--", 0) == 0 || !kCommands.count(arg)) {
                err << "orbilux-cli: unknown option or command '" << arg << "'.\n\n" << kUsage;
                return kExitUsage;
            }
            command = arg;
        } else {
            context.args.push_back(arg);
        }
    }
    if (command.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    return kCommands.at(command)(context);
}

}  // namespace orbilux::cli
