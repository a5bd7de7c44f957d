#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

namespace orbilux::cli {

// Exit statuses shared by the commands; each number means one thing (--help lists them).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
// Bad arguments are a failure like any other; 2 belongs to NACK.
inline constexpr int kExitUsage = 1;
// The receiver refused (NACK).
inline constexpr int kExitNack = 2;
// The receiver stayed silent where an answer was awaited.
inline constexpr int kExitSilent = 3;
// Ctrl-C or SIGTERM ended a command that runs to an end.
inline constexpr int kExitInterrupted = 130;

// Runs orbilux-cli with `args` (without the program name). `stop` ends long commands (Ctrl-C).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const std::atomic<bool>& stop);

}  // namespace orbilux::cli
