/*
 * Shared base of the command-line tests: it starts a simulated receiver and captures the exit
 * status and both output streams of a run. A test builds its arguments with At(), which puts port
 * and rate first, and hands them to Cli(). The link clock and the port map outlive a test, so
 * TearDown puts them back.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "link/clock.h"
#include "link/port_map.h"
#include "sim/sim_receiver.h"
#include "support/eventually.h"
#include "support/paced_clock.h"

namespace orbilux::cli {

// What stderr shows of an unanswered command.
inline constexpr const char* kTimeout = "orbilux-cli: Timeout: GPS device no response.\n";

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// orbilux-cli against the simulated receiver, in-process, with its own settings folder and the
// link clock sped up so that ten silent retry rounds take a second.
using test::Eventually;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        m_config = std::filesystem::temp_directory_path() /
                   ("orbilux-cli-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_config);
        ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        SetClock(&m_clock);
        sim::SimOptions options;
        options.lineRate = 9600;
        options.nmeaPeriodMs = 200;
        options.noFixSeconds = 0;
        ASSERT_TRUE(sim.Start(options));
    }
    void TearDown() override {
        sim.Stop();
        // The clock is a member of this fixture, so the link must let go of it before the fixture
        // is destroyed.
        SetClock(nullptr);
        GlobalPortMap().ResetToDefaults();
        std::filesystem::remove_all(m_config);
    }

    CliRun Cli(std::vector<std::string> args, const std::atomic<bool>* stop = nullptr) {
        // Stands in when a test passes no stop flag; it is static and stays false.
        static const std::atomic<bool> kNever{false};
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunCli(args, out, err, stop ? *stop : kNever);
        return {status, out.str(), err.str()};
    }
    std::vector<std::string> At(const std::string& baud, std::vector<std::string> command) {
        std::vector<std::string> args = {"--port", sim.DevicePath(), "--baud", baud};
        args.insert(args.end(), command.begin(), command.end());
        return args;
    }

    std::filesystem::path m_config;
    sim::SimReceiver sim;
    // Declared after sim because its callback reads sim, so it is also destroyed first.
    test::PacedClock m_clock{20.0, [this] { return sim.Settled(); }};
};

}  // namespace orbilux::cli
