/*
 * Searches ports and line rates for a receiver and prints where it was found. RequestFromArguments
 * turns the words and lists into a ScanRequest, or says what is wrong before a port is opened.
 * RunScan then starts a PortScan, shows each try through an observer, and polls until the scan has
 * finished or been cancelled. Results go to standard output through the user interface, progress
 * to the error stream.
 */
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "link/baud_rates.h"
#include "link/port_map.h"
#include "link/port_scan.h"

namespace orbilux::cli {

namespace {

constexpr const char* kPortsNeed =
    "give ports separated by commas, each COM1-COM100, a number "
    "1-100 or a device path";
constexpr const char* kRatesNeed =
    "give rates separated by commas, each 4800, 9600, 19200, 38400, "
    "57600 or 115200";

// The entries of a comma-separated LIST; an empty entry (",," or a trailing comma) is kept, so
// that it is refused.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> entries;
    std::string entry;
    std::istringstream in(list);
    while (std::getline(in, entry, ',')) {
        entries.push_back(entry);
    }
    // getline gives no entry after a last comma and none for an empty text, so one is added here:
    // "1,2," becomes "1", "2" and an empty entry.
    if (list.empty() || list.back() == ',') {
        entries.emplace_back();
    }
    return entries;
}

// All or nothing: one bad entry refuses the whole list. Port 0 marks a refused entry, and an empty
// one gets it without asking the port map. The order given is kept, and so are duplicates.
std::optional<std::vector<int>> ParsePorts(const std::string& list) {
    std::vector<int> ports;
    for (const std::string& entry : SplitList(list)) {
        const int port = entry.empty() ? 0 : GlobalPortMap().ParsePortArgument(entry);
        if (port == 0) {
            return std::nullopt;
        }
        ports.push_back(port);
    }
    return ports;
}

std::optional<std::vector<int>> ParseRates(const std::string& list) {
    std::vector<int> indexes;
    for (const std::string& entry : SplitList(list)) {
        // Six digits are enough for the highest rate, 115200, and keep stoi from overflowing.
        // Signs and spaces are refused because only digits pass.
        const bool digits = !entry.empty() && entry.size() <= 6 &&
                            entry.find_first_not_of("0123456789") == entry.npos;
        const int index = digits ? BaudIndexOf(std::stoi(entry)) : -1;
        if (index < 0) {
            return std::nullopt;
        }
        indexes.push_back(index);
    }
    return indexes;
}

// The status returned is not used by RequestFromArguments, whose nullopt makes RunScan return the
// same kExitUsage.
int RefuseList(CliContext& context, const std::string& option, const std::string& list,
               const char* need) {
    context.err << "orbilux-cli: scan refuses '" << option << " " << list << "': " << need << ".\n"
                << CommandSynopsis(*context.command);
    return kExitUsage;
}

// The search the arguments ask for; nullopt after saying what is wrong (nothing opened yet).
std::optional<ScanRequest> RequestFromArguments(CliContext& context) {
    const Arguments& args = context.args;
    const std::string mode = args.Words().empty() ? "auto" : args.Words().front();
    // Starts from the automatic search; the mode may replace it, and the lists below then replace
    // only the ports or the rates.
    ScanRequest request = AutoScanRequest();
    if (mode == "ports") {
        if (args.Has("--rates")) {
            context.err << "orbilux-cli: scan ports does not take --rates: it tries the ports at "
                           "--baud.\n";
            return std::nullopt;
        }
        request = PortScanRequest(context.baudIndex);
    } else if (mode == "rates") {
        if (args.Has("--ports")) {
            context.err << "orbilux-cli: scan rates does not take --ports: it tries the rates on "
                           "--port.\n";
            return std::nullopt;
        }
        request = RateScanRequest(context.portNumber);
    } else if (mode != "auto") {
        context.err << "orbilux-cli: scan needs auto, ports or rates, not '" << mode << "'.\n"
                    << CommandSynopsis(*context.command);
        return std::nullopt;
    }
    // With the mode "rates" this option was refused above, so a list here belongs to "auto" or
    // "ports".
    if (const auto list = args.Value("--ports")) {
        const auto ports = ParsePorts(*list);
        if (!ports) {
            RefuseList(context, "--ports", *list, kPortsNeed);
            return std::nullopt;
        }
        request.ports = *ports;
    }
    if (const auto list = args.Value("--rates")) {
        const auto rates = ParseRates(*list);
        if (!rates) {
            RefuseList(context, "--rates", *list, kRatesNeed);
            return std::nullopt;
        }
        request.baudIndexes = *rates;
    }
    return request;
}

}  // namespace

int RunScan(CliContext& context) {
    const auto request = RequestFromArguments(context);
    if (!request) {
        return kExitUsage;
    }
    // A stop that came early ends the command before the scan touches a port.
    if (context.stop) {
        context.err << "Scan cancelled.\n";
        return kExitInterrupted;
    }
    // On a terminal the try line is redrawn in place; elsewhere each try gets a line.
    const bool terminal = &context.err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    // The terminal test above also compares the stream's address, because isatty asks about
    // descriptor 2 and says nothing about another stream passed in as err.
    PortScan scan(context.link);
    scan.SetTryObserver([&context, terminal](int k, int total, int port, int baudIndex) {
        // Held while writing, so that a try line does not mix with other output that takes the
        // same lock.
        std::lock_guard lock(context.ui.OutputLock());
        const std::string text = ScanStatusText(port, baudIndex);
        if (terminal) {
            // The carriage return goes back to the line's start and the escape sequence erases to
            // its end, so a shorter text leaves nothing of the longer one before it.
            context.err << "\r\033[K" << text << " (" << k << "/" << total << ")" << std::flush;
        } else {
            context.err << text << '\n' << std::flush;
        }
    });
    scan.SetStopCondition([&context] { return context.stop.load(); });
    scan.Start(*request);
    // Looks every 20 ms. Cancel may be called several times, once per round, until the scan
    // reports that it has finished.
    while (!scan.Finished()) {
        if (context.stop) {
            scan.Cancel();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const ScanResult result = scan.Wait();
    // The try line has no newline of its own, so one is added before anything else is written.
    if (terminal) {
        context.err << '\n';
    }
    // The CLI keeps no link: the port is released as soon as the answer is known.
    context.link.Disconnect();
    switch (result.outcome) {
        case ScanResult::Outcome::Cancelled:
            context.err << "Scan cancelled.\n";
            return kExitInterrupted;
        case ScanResult::Outcome::NotFound:
            context.ui.ShowMessage(NotFoundMessage(result));
            return kExitFailure;
        // Only this outcome goes on to the three result lines.
        case ScanResult::Outcome::Found:
            break;
    }
    context.ui.PrintLine("Port: COM" + std::to_string(result.portNumber));
    context.ui.PrintLine("Device: " + GlobalPortMap().DevicePath(result.portNumber));
    context.ui.PrintLine("Baudrate: " + std::to_string(kBaudRates[result.baudIndex]));
    return kExitOk;
}

}  // namespace orbilux::cli
