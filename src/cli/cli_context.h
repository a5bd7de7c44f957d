#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "cli/console_user_interface.h"
#include "link/link_controller.h"
#include "link/settings_store.h"

namespace orbilux::cli {

// What every command gets: the parsed global options, the settings, the console and the link.
struct CliContext {
    IniSettingsStore& settings;
    ConsoleUserInterface& ui;
    LinkController& link;
    int portNumber = 1;
    int baudIndex = 0;
    std::vector<std::string> args;  // the command's own arguments
    const std::atomic<bool>& stop;
    std::ostream& err;
};

int RunMonitor(CliContext& context);
int RunProbe(CliContext& context);
int RunRestart(CliContext& context);
int RunFirmware(CliContext& context);

// "COM3 (/dev/ttyUSB2) at 9600 bit/s", for messages.
std::string DescribeLink(int portNumber, int baudIndex);

// Runs the link's one-second timer until `seconds` pass (0: until stopped) or the link drops;
// `tick` runs after each timer pass. False when the receiver went away.
bool RunTimerLoop(CliContext& context, double seconds, const std::function<void()>& tick);

}  // namespace orbilux::cli
