/*
 * Turns SIGINT and SIGTERM into a stop flag that RunCli receives with the arguments and both
 * output streams.
 */
#include <csignal>
#include <iostream>

#include "cli/cli.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) {
    g_stop = true;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::vector<std::string> args(argv + 1, argv + argc);
    return orbilux::cli::RunCli(args, std::cout, std::cerr, g_stop);
}
