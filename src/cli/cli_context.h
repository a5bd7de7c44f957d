#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli.h"
#include "cli/console_user_interface.h"
#include "link/link_controller.h"
#include "link/settings_store.h"
#include "protocol/configuration_commands.h"

namespace orbilux::cli {

struct CliCommand;

// What every command gets: the parsed global options, the settings, the console and the link.
struct CliContext {
    IniSettingsStore& settings;
    ConsoleUserInterface& ui;
    LinkController& link;
    int portNumber = 1;
    int baudIndex = 0;
    const CliCommand* command = nullptr;  // the row of the command being run
    Arguments args;                       // the command's own arguments, parsed
    const std::atomic<bool>& stop;
    std::ostream& err;
};

// Says that the command does not take `what` (an argument it was given) and shows its usage;
// returns kExitUsage.
int RefuseArgument(CliContext& context, const std::string& what);
// "orbilux-cli: config nmea `clause`." and the command's usage; returns kExitUsage.
int RefuseWith(CliContext& context, const std::string& clause);
// "orbilux-cli: config nmea refuses '--gga 256': `advice`." and the usage; returns kExitUsage.
int RefuseValue(CliContext& context, const std::string& what, const std::string& advice);
// `text` as a whole decimal number, all of it; false (and `value` unspecified) otherwise.
bool ParseInt(const std::string& text, int& value);

int RunMonitor(CliContext& context);
int RunProbe(CliContext& context);
int RunRestart(CliContext& context);
int RunFirmware(CliContext& context);
int RunConfig(CliContext& context);
int RunQuery(CliContext& context);
int RunDatums(CliContext& context);
int RunDownload(CliContext& context);
int RunRegister(CliContext& context);
// query version|crc [--rom]; `checksum` picks crc.
int RunSoftwareQuery(CliContext& context, bool checksum);
int RunScan(CliContext& context);
int RunRecord(CliContext& context);
int RunKml(CliContext& context);
int RunNmeaToKml(CliContext& context);
int RunScatter(CliContext& context);
// log FORM ...: the data logger; `decompress` needs no port.
int RunLog(CliContext& context);
int RunLogDecompress(CliContext& context);
// ephemeris get FILE [--sv N] | ephemeris set FILE.
int RunEphemeris(CliContext& context);
int RunAgps(CliContext& context);
// ttff hot|warm|cold: repeated restarts timed to the first fix.
int RunTtff(CliContext& context);

// How a command run through RunLinkCommand ended.
enum class CommandEnd { Finished, NotStarted, Interrupted, ReceiverGone };

// The one way a command talks to the receiver: connects to the chosen port, calls `start` (it
// begins a core command on the link's worker and returns false when nothing started), waits for
// the command while watching Ctrl-C, and disconnects on every path.
CommandEnd RunLinkCommand(CliContext& context, const std::function<bool()>& start);
// The exit status of `end`; `finished` is the command's own status when it ran to its end.
int ExitStatusOf(CommandEnd end, int finished);
// A configuration or query through RunLinkCommand: `start` begins the core command with its
// `done`. Exit 0 done, 2 refused (NACK), 3 no answer; the Binary page's rows go to standard
// output through the console.
int RunReceiverCommand(CliContext& context, const std::function<bool(CommandDone)>& start);

// While it lives, Ctrl-C (the stop flag) stops the link at once: every wait ends and nothing
// more is written to the receiver, whichever command runs.
class StopWatcher {
public:
    StopWatcher(const std::atomic<bool>& stop, LinkController& link);
    ~StopWatcher();
    StopWatcher(const StopWatcher&) = delete;
    StopWatcher& operator=(const StopWatcher&) = delete;

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// "COM3 (/dev/ttyUSB2) at 9600 bit/s", for messages.
std::string DescribeLink(int portNumber, int baudIndex);

// Runs the link's one-second timer until `seconds` pass (0: until stopped) or the link drops;
// `tick` runs after each timer pass; `keepGoing`, when given, ends the loop early by returning
// false. False when the receiver went away.
bool RunTimerLoop(CliContext& context, double seconds, const std::function<void()>& tick,
                  const std::function<bool()>& keepGoing = {});
// Reads --seconds N (a positive number) into `seconds`, which stays as it is when the option is
// not given; false after saying on stderr why N is refused.
bool ReadSecondsOption(CliContext& context, double& seconds);

}  // namespace orbilux::cli
