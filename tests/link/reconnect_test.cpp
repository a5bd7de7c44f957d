#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/sim_link_fixture.h"

namespace orbilux::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The simulated receiver behind a stable link path that an unplug removes and a replug brings
// back, as udev does with /dev/serial/by-id.
class ReconnectTest : public SimLinkFixture {
protected:
    void SetUp() override {
        SimLinkFixture::SetUp();
        std::filesystem::remove(m_linkPath);
    }
    void TearDown() override {
        SimLinkFixture::TearDown();
        std::filesystem::remove(m_linkPath);
    }

    // The link connected through the stable path, reconnecting as `setting` says ("" = missing).
    void ConnectThroughLink(const std::string& setting) {
        if (!setting.empty()) {
            settings.Set("reconnect", setting);
        }
        sim::SimOptions options;
        options.nmeaPeriodMs = 100;
        StartAt(9600, options);
        ASSERT_TRUE(sim.LinkTo(m_linkPath));
        link->Disconnect();
        link->LoadLinkSettings();
        GlobalPortMap().Assign(kSlot, m_linkPath);
        ASSERT_TRUE(link->Connect(kSlot, BaudIndexOf(9600)));
        ASSERT_TRUE(Eventually([&] { return nmea.lines > 0; }));
    }

    // Runs the one-second timer while waiting, as the window does.
    bool EventuallyWithTimer(const std::function<bool()>& condition) {
        return Eventually([&] {
            link->OnTimer(true);
            return condition();
        });
    }

    const std::string m_linkPath = (std::filesystem::temp_directory_path() /
                                    ("orbilux-reconnect-" + std::to_string(::getpid())))
                                       .string();
};

TEST_F(ReconnectTest, WithItOnTheLinkWaitsQuietlyAndComesBackWithoutSendingAByte) {
    ConnectThroughLink("");
    const std::string waiting =
        "Receiver disconnected: " + m_linkPath + " went away. Waiting for it to come back.";
    const std::string back = "Receiver back on " + m_linkPath + ".";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        sim.Unplug();
        // The reader raises the flag just before it shows the state: wait for both.
        ASSERT_TRUE(EventuallyWithTimer([&] {
            return link->WaitingForReceiver() && Ui().Field(ViewField::Status) == waiting;
        }));
        // The port is let go at once, so the device can come back under its name.
        EXPECT_FALSE(link->Port() && link->Port()->IsOpen());
        EXPECT_TRUE(link->IsConnected());
        // Commands are refused meanwhile.
        EXPECT_FALSE(link->BeginCommand());
        EXPECT_EQ(Ui().Messages().back(), waiting);

        ASSERT_TRUE(sim.Replug());
        const int before = nmea.lines;
        ASSERT_TRUE(EventuallyWithTimer(
            [&] { return !link->WaitingForReceiver() && nmea.lines > before + 3; }));
        EXPECT_TRUE(link->Port()->IsOpen());
        EXPECT_EQ(link->readerMode(), ModeNmea);
        EXPECT_TRUE(link->IsConnected());
    }
    EXPECT_THAT(Ui().Rows(LogList::Connect), ElementsAre(waiting, back, waiting, back));
    // No box other than the refusals, and nothing sent to the receiver.
    for (const auto& message : Ui().Messages()) {
        EXPECT_EQ(message, waiting);
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
    EXPECT_THAT(Ui().linkStates, IsEmpty());

    // Commands work again once it is back.
    ASSERT_TRUE(link->BeginCommand());
    link->EndCommand();
    EXPECT_TRUE(link->ReaderRunning());
}

TEST_F(ReconnectTest, WithItOffAnUnplugEndsTheLinkWithTodaysMessage) {
    ConnectThroughLink("false");
    EXPECT_FALSE(link->ReconnectEnabled());
    sim.Unplug();
    ASSERT_TRUE(EventuallyWithTimer([&] { return !link->IsConnected(); }));
    EXPECT_THAT(Ui().Messages(), ElementsAre(ReceiverGoneMessage(m_linkPath)));
    EXPECT_THAT(Ui().Rows(LogList::Connect), IsEmpty());
    EXPECT_FALSE(link->WaitingForReceiver());
    EXPECT_EQ(link->Port(), nullptr);

    ASSERT_TRUE(sim.Replug());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(link->Port(), nullptr);
    EXPECT_FALSE(link->IsConnected());
}

TEST_F(ReconnectTest, CloseEndsTheWaitAndThePortIsNotReopened) {
    ConnectThroughLink("true");
    sim.Unplug();
    ASSERT_TRUE(EventuallyWithTimer([&] { return link->WaitingForReceiver(); }));
    link->Disconnect();
    EXPECT_FALSE(link->WaitingForReceiver());
    EXPECT_FALSE(link->ReaderRunning());
    EXPECT_FALSE(link->IsConnected());

    ASSERT_TRUE(sim.Replug());
    // Several retry periods of the sped-up clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    link->OnTimer(true);
    EXPECT_EQ(link->Port(), nullptr);
    EXPECT_EQ(Ui().Rows(LogList::Connect).size(), 1u);
    EXPECT_THAT(Ui().Messages(), IsEmpty());
}

TEST_F(ReconnectTest, TheSettingIsReadAndSaved) {
    struct Case {
        const char* stored;  // nullptr: missing
        bool on;
        bool warned;
    };
    const Case cases[] = {
        {nullptr, true, false},  {"", true, false},     {"true", true, false},
        {"false", false, false}, {"maybe", true, true}, {"1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        MemorySettingsStore store;
        if (c.stored) {
            store.Set("reconnect", c.stored);
        }
        RecordingUserInterface ui;
        LinkController controller(ui, store);
        controller.SetReconnect(!c.on);
        controller.LoadLinkSettings();
        EXPECT_EQ(controller.ReconnectEnabled(), c.on);
        EXPECT_EQ(store.Warnings().size(), c.warned ? 1u : 0u);
    }
    MemorySettingsStore store;
    RecordingUserInterface ui;
    LinkController controller(ui, store);
    controller.SaveReconnectSetting(false);
    EXPECT_EQ(store.Get("reconnect"), "false");
    EXPECT_FALSE(controller.ReconnectEnabled());
    controller.SaveReconnectSetting(true);
    EXPECT_EQ(store.Get("reconnect"), "true");
}

}  // namespace
}  // namespace orbilux::test
