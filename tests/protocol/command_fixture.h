#pragma once

#include <atomic>
#include <functional>

#include "protocol/configuration_commands.h"
#include "support/sim_link_fixture.h"

namespace orbilux::test {

// The message of an unanswered command.
inline constexpr const char* kTimeout = "Timeout: GPS device no response.";

// Receiver commands against the simulated receiver, with NMEA coming fast enough to see the
// reader live again after each one.
class ReceiverCommandFixture : public SimLinkFixture {
protected:
    using Command = std::function<bool(LinkController&, CommandDone)>;

    void SetUp() override {
        SimLinkFixture::SetUp();
        sim::SimOptions options;
        options.nmeaPeriodMs = 50;
        StartAt(9600, options);
        ASSERT_TRUE(ReaderLive());
    }

    // Runs `command` to its end; returns how it ended, after checking the reader is back.
    CommandEnd Run(const Command& command) {
        std::atomic<int> end{-1};
        EXPECT_TRUE(command(*link, [&](CommandEnd e) { end = static_cast<int>(e); }));
        link->WaitForCommand();
        EXPECT_NE(end, -1) << "done was not called";
        EXPECT_TRUE(link->ReaderRunning());
        return static_cast<CommandEnd>(end.load());
    }

    // NMEA reaches the reader's sink again.
    bool ReaderLive() {
        const int before = nmea.lines;
        return Eventually([&] { return nmea.lines > before; });
    }
};

}  // namespace orbilux::test
