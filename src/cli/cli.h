#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

namespace orbilux::cli {

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs orbilux-cli with `args` (without the program name). `stop` ends long commands (Ctrl-C).
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const std::atomic<bool>& stop);

}  // namespace orbilux::cli
