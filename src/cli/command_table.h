#pragma once

#include <string>
#include <vector>

#include "cli/arguments.h"

namespace orbilux::cli {

struct CliContext;

// One command of orbilux-cli: a new command is one row in CliCommands() plus its run function.
struct CliCommand {
    std::string name{};
    // What it does, for --help; wrapped when printed.
    std::string help{};
    // What it takes; its synopsis is printed from this.
    CommandSyntax arguments{};
    // Runs it with the parsed arguments in the context; returns the exit status.
    int (*run)(CliContext&) = nullptr;
    // The command answers Ctrl-C itself (agps: as the dialog's Close, which moves the receiver
    // back to its rate), so the link is not stopped under it.
    bool handlesStop = false;
};

// Every command, in the order --help lists them.
const std::vector<CliCommand>& CliCommands();
// nullptr when there is no such command.
const CliCommand* FindCliCommand(const std::string& name);

// "  restart hot|cold [--utc YYYY-MM-DDTHH:MM:SS]\n  restart warm ...\n": the usage lines of
// `command`, printed below a refused argument.
std::string CommandSynopsis(const CliCommand& command);
// The command's block in --help: the synopsis, then the help text indented beside or below it.
std::string CommandEntry(const CliCommand& command);
// What `orbilux-cli COMMAND --help` prints.
std::string CommandHelp(const CliCommand& command);

}  // namespace orbilux::cli
