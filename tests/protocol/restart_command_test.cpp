#include "protocol/restart_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "nmea/live_status.h"
#include "support/sim_link_fixture.h"

namespace orbilux::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The warm start against the simulated receiver, with the live status the window uses as the
// reader's sink, so the reader writes the records the restart clears.
class WarmStartTest : public SimLinkFixture {
protected:
    void SetUp() override {
        SimLinkFixture::SetUp();
        sim::SimOptions options;
        options.nmeaPeriodMs = 20;
        StartAt(9600, options, nullptr, &live);
        ASSERT_TRUE(Eventually([&] { return link->ReaderRunning() && sim.NmeaEnabled(); }));
    }
    void TearDown() override {
        // The link goes before the status it writes into.
        link.reset();
        SimLinkFixture::TearDown();
    }

    RestartParameters Parameters() const {
        RestartParameters parameters;
        parameters.startMode = StartWarm;
        parameters.year = 2009;
        parameters.latitude = -3300;
        return parameters;
    }

    LiveStatus live;
};

TEST_F(WarmStartTest, ASetSendsOnceClearsTheStatusAndResumesTheReader) {
    std::atomic<int> results{0};
    std::atomic<int> lastResult{-1};
    // Over and over, so a race between the clear and the restarted reader has its chances.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Something to clear: the reader fills the snapshot, and the timer's copy (not run here)
        // is what the display shows.
        ASSERT_TRUE(Eventually([&] {
            std::lock_guard lock(link->StatusLock());
            return live.Snapshot().zda != ZdaRecord{} || live.Snapshot().gga != GgaRecord{};
        }));
        {
            std::lock_guard lock(link->StatusLock());
            live.CopySnapshotToDisplay();
            ASSERT_NE(live.Display(), StatusRecords{});
        }
        ASSERT_TRUE(RunWarmStart(
            *link,
            [&](const SendRestart& send) {
                send(Parameters());
                return true;
            },
            [&](int result) {
                lastResult = result;
                ++results;
            }));
        link->WaitForCommand();
        EXPECT_EQ(lastResult, kRetryAck);
        EXPECT_TRUE(link->ReaderRunning());
        std::lock_guard lock(link->StatusLock());
        EXPECT_EQ(live.Display(), StatusRecords{});
    }
    EXPECT_EQ(results, 5);
    const auto frames = FramesWithId(0x01);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], SystemRestartPayload(Parameters()));
}

TEST_F(WarmStartTest, ACancelSendsNothingAndResumesTheReader) {
    bool asked = false;
    ASSERT_TRUE(RunWarmStart(*link, [&](const SendRestart&) {
        asked = true;
        return false;
    }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(link->ReaderRunning());
    EXPECT_THAT(FramesWithId(0x01), IsEmpty());
}

TEST_F(WarmStartTest, WithoutALinkNothingIsAsked) {
    link->Disconnect();
    bool asked = false;
    EXPECT_FALSE(RunWarmStart(*link, [&](const SendRestart&) {
        asked = true;
        return true;
    }));
    EXPECT_FALSE(asked);
    EXPECT_THAT(Ui().Messages(), ElementsAre("Please connect to Norvane GPS"));
}

}  // namespace
}  // namespace orbilux::test
