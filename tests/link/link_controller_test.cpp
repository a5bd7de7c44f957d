/*
 * Runs the link with its reader thread against a simulated receiver. Connect starts the reader,
 * which hands NMEA lines or binary frames to the sink of the current mode; BeginCommand ends it so
 * that a command owns the port, and it runs again once the command is over. The tests call OnTimer
 * themselves, as no timer runs here. Results arrive on other threads, so a test polls for what
 * must come and sleeps before checking that something did not. The settings tests at the end need
 * no port.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "link/frame.h"
#include "link_fixture.h"
#include "stand_in_sinks.h"

namespace orbilux::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string BytesOf(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Waits (bounded) until `done` holds.
template <typename Predicate>
bool Eventually(Predicate done, int realMs = 3000) {
    // Polls every 5 ms, so the default of 3000 allows 600 tries. The time is real time, not that
    // of GetClock.
    for (int waited = 0; waited < realMs; waited += 5) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more look after the last sleep, so a condition that came true during it still counts.
    return done();
}

class LinkControllerTest : public LinkFixture {
protected:
    void SetUp() override {
        // The base class comes first because the lines below already use its link.
        LinkFixture::SetUp();
        link->SetNmeaSink(&nmea);
        link->SetBinarySink(&binary);
    }
    StandInNmeaSink nmea;
    StandInBinarySink binary;
};

TEST_F(LinkControllerTest, ConnectStartsReadingNmeaAndSavesTheLink) {
    ASSERT_TRUE(link->Connect(kSlot, 1));
    EXPECT_TRUE(link->ReaderRunning());
    EXPECT_TRUE(link->IsConnected());
    EXPECT_EQ(link->readerMode(), ModeNmea);
    EXPECT_EQ(link->outputMode(), ModeNmea);
    // The port is saved counting from 0 and the rate as an index: slot 77 is stored as "76".
    EXPECT_EQ(settings.Get("comport"), std::to_string(kSlot - 1));
    EXPECT_EQ(settings.Get("baudrate"), "1");
    // The exact order matters: the old data is cleared before the first line can arrive.
    EXPECT_THAT(nmea.Calls(), ElementsAre("clear", "clear history", "reset ttff"));

    receiver.Send("$GPGGA,1*00\r\n$GPRMC,2*00\r\n");
    ASSERT_TRUE(Eventually([&] { return nmea.Lines().size() == 2; }));
    // The line keeps its CR; only the LF is dropped.
    EXPECT_EQ(nmea.Lines()[0], "$GPGGA,1*00\r");
    EXPECT_GE(nmea.snapshots.load(), 2);
}

TEST_F(LinkControllerTest, ConnectToAMissingPortSaysWhich) {
    GlobalPortMap().Assign(kSlot, "/dev/orbilux-no-such-device");
    EXPECT_FALSE(link->Connect(kSlot, 1));
    ASSERT_EQ(ui.Messages().size(), 1u);
    // Finding the text at position 0 makes this a prefix test, so whatever follows the port number
    // is left open.
    EXPECT_EQ(ui.Messages()[0].rfind("Failed to open port 77!", 0), 0u) << ui.Messages()[0];
    EXPECT_FALSE(link->ReaderRunning());
    EXPECT_FALSE(link->IsConnected());
}

// Navigation frames whose payloads hold 0D 0A, as a real receiver's often do.
const std::string kNavigationA = BytesOf(BuildFrame({0xA8, 0x0D, 0x0A, 0x01}));
// A 13-byte frame with two CR LF pairs at offsets 6 to 9. A reader that cut at line ends would
// break it into three pieces.
const std::string kNavigationB = BytesOf(BuildFrame({0xA9, 0x20, 0x0D, 0x0A, 0x0D, 0x0A}));

TEST_F(LinkControllerTest, BinaryModeHandsWholeFramesToTheBinarySink) {
    ASSERT_TRUE(link->Connect(kSlot, 1));
    link->SetReaderMode(ModeBinary);
    // Gives the reader time to take up the new mode; otherwise the NMEA line could still reach the
    // NMEA sink.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // NMEA and a cut frame before, a frame split by a 300 ms pause, then one more.
    receiver.Send("$GPGGA,1*00\r\n" + kNavigationB.substr(0, 5) + kNavigationA.substr(0, 6));
    // The 5 bytes cut from kNavigationB claim a 13-byte frame, which would swallow the 6 bytes of
    // kNavigationA behind them and 2 more. kNavigationA itself is split between the 0D and the 0A
    // of its payload. Both whole frames must still come out.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    receiver.Send(kNavigationA.substr(6) + kNavigationB);
    ASSERT_TRUE(Eventually([&] { return binary.Lines().size() == 2; }));
    EXPECT_THAT(binary.Lines(), ElementsAre(kNavigationA, kNavigationB));
    EXPECT_THAT(nmea.Lines(), IsEmpty());
}

TEST_F(LinkControllerTest, APurgeForgetsAHalfReadFrame) {
    ASSERT_TRUE(link->Connect(kSlot, 1));
    // With both modes binary, the reader comes back in binary mode after the command whichever of
    // the two it takes.
    link->SetOutputMode(ModeBinary);
    link->SetReaderMode(ModeBinary);
    receiver.Send(kNavigationA.substr(0, 6));
    // The reader holds the half frame, not the port's queue.
    ASSERT_TRUE(Eventually([&] { return link->Port()->QueuedBytes() == 0; }));
    // An empty queue shows only that the bytes left the port; the pause lets the reader store
    // them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The purge runs while the command owns the port and no reader is using the half frame.
    ASSERT_TRUE(link->BeginCommand());
    link->PurgeInput();
    link->EndCommand();
    // The rest of the first frame is noise now; the whole frame behind it still counts.
    receiver.Send(kNavigationA.substr(6) + kNavigationB);
    ASSERT_TRUE(Eventually([&] { return !binary.Lines().empty(); }));
    // Leaves time for an unexpected second frame to show up before the exact comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_THAT(binary.Lines(), ElementsAre(kNavigationB));
}

TEST_F(LinkControllerTest, IdleModeLeavesTheBytesQueued) {
    ASSERT_TRUE(link->Connect(kSlot, 1));
    link->SetReaderMode(ModeIdle);
    // Lets a read begun in NMEA mode finish, so that the line sent next stays in the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    receiver.Send("$GPGGA,1*00\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_THAT(nmea.Lines(), IsEmpty());
    // The whole line, CR LF included: 11 characters and 2.
    EXPECT_EQ(link->Port()->QueuedBytes(), 13);
}

TEST_F(LinkControllerTest, ACommandNeverOverlapsTheReader) {
    ASSERT_TRUE(link->Connect(kSlot, 1));
    // The talker sends every 2 ms through the whole test, so a reader still alive during the
    // command would surely have lines to hand on.
    std::atomic<bool> sending{true};
    std::thread talker([&] {
        while (sending) {
            receiver.Send("$GPGGA,1*00\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    ASSERT_TRUE(Eventually([&] { return !nmea.Lines().empty(); }));
    ASSERT_TRUE(link->BeginCommand());
    // After BeginCommand returns the reader has ended: no line reaches the parser while the
    // command owns the port.
    const size_t before = nmea.Lines().size();
    EXPECT_FALSE(link->ReaderRunning());
    // Written on the command's thread and read here after WaitForCommand, hence atomic.
    std::atomic<size_t> duringCommand{0};
    link->RunCommand([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        duringCommand = nmea.Lines().size();
    });
    link->WaitForCommand();
    EXPECT_EQ(duringCommand.load(), before);
    EXPECT_TRUE(link->ReaderRunning());
    // Lines arrive again, so the reader is not just marked as running but reads.
    EXPECT_TRUE(Eventually([&] { return nmea.Lines().size() > before; }));
    sending = false;
    talker.join();
}

TEST_F(LinkControllerTest, CommandsNeedALinkAndDoNotStack) {
    EXPECT_FALSE(link->BeginCommand());
    EXPECT_THAT(ui.Messages(), ElementsAre("Please connect to Norvane GPS"));
    EXPECT_EQ(receiver.Requests(), 0);

    ASSERT_TRUE(link->Connect(kSlot, 1));
    ASSERT_TRUE(link->BeginCommand());
    // The link is up, but the first command still holds the port. The refusal shows the same
    // message as a missing link.
    EXPECT_FALSE(link->BeginCommand());
    EXPECT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1], "Please connect to Norvane GPS");
}

TEST_F(LinkControllerTest, TheCommandTailRestoresTheOutputMode) {
    ASSERT_TRUE(link->Connect(kSlot, 1));
    link->SetOutputMode(ModeBinary);
    ASSERT_TRUE(link->BeginCommand());
    // The reader mode now differs from the output mode, so the binary mode found at the end must
    // have been restored by SendCommandAndResume.
    link->SetReaderMode(ModeIdle);
    receiver.Script({kAck});
    std::atomic<int> result{0};
    link->RunCommand([&] { result = link->SendCommandAndResume(BuildFrame({0x01, 0x01})); });
    link->WaitForCommand();
    EXPECT_EQ(result.load(), kRetryAck);
    EXPECT_EQ(link->readerMode(), ModeBinary);
    EXPECT_TRUE(link->ReaderRunning());
    EXPECT_THAT(nmea.Calls(), Contains("clear"));
}

TEST_F(LinkControllerTest, ABadChecksumReopensThePortAndPauses) {
    ASSERT_TRUE(link->Connect(kSlot, 1));
    const CSerialPort* before = link->Port();
    receiver.Send("$GPGGA,BAD*00\r\n");
    ASSERT_TRUE(Eventually([&] { return nmea.Lines().size() == 1; }));
    // Lines keep coming; the next one is read only after the reopen and its pause.
    std::atomic<bool> sending{true};
    std::thread talker([&] {
        while (sending) {
            receiver.Send("$GPGGA,1*00\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Kept in a variable so that the talker is stopped and joined before the assertion can leave
    // the test. Destroying a thread that was not joined ends the process.
    const bool resumed = Eventually([&] { return nmea.Lines().size() >= 2; });
    sending = false;
    talker.join();
    ASSERT_TRUE(resumed);
    const auto times = nmea.ParseTimes();
    // Entry 0 is the bad line and entry 1 the first line after the reopen; at least 1200 ms must
    // lie between them although lines are sent every 5 ms.
    EXPECT_GE(times[1] - times[0], 1000u + 200u);
    EXPECT_NE(link->Port(), before);
    EXPECT_TRUE(link->IsConnected());
}

TEST_F(LinkControllerTest, TheTimerRefreshesInOrderOnlyWithNewNmea) {
    ASSERT_TRUE(link->Connect(kSlot, 1));
    // Drops the three calls made by Connect, so the counts below start at 0.
    nmea.ForgetCalls();
    link->OnTimer(true);
    EXPECT_THAT(nmea.Calls(), IsEmpty());

    receiver.Send("$GPGGA,1*00\r\n");
    ASSERT_TRUE(Eventually([&] { return !nmea.Lines().empty(); }));
    link->OnTimer(true);
    EXPECT_THAT(nmea.Calls(), ElementsAre("ttff", "display", "texts"));
    EXPECT_EQ(ui.skyRefreshes, 1);
    // No line came since the last tick, so the count stays at 3.
    link->OnTimer(true);
    EXPECT_EQ(nmea.Calls().size(), 3u);

    receiver.Send("$GPGGA,1*00\r\n");
    ASSERT_TRUE(Eventually([&] { return nmea.Lines().size() == 2; }));
    // With false the tick leaves out "texts", so this one adds two calls, 5 in all.
    link->OnTimer(false);
    EXPECT_THAT(nmea.Calls(), ElementsAre("ttff", "display", "texts", "ttff", "display"));

    link->SetReaderMode(ModeBinary);
    link->OnTimer(true);
    EXPECT_EQ(nmea.Calls().size(), 5u);
}

TEST_F(LinkControllerTest, DisconnectEndsARunningWaitAndClosesThePort) {
    ASSERT_TRUE(link->Connect(kSlot, 1));
    ASSERT_TRUE(link->BeginCommand());
    std::atomic<int> result{0};
    link->RunCommand([&] {
        const auto frame = BuildFrame({0x04, 0x00});
        result = link->SendWithRetry(frame.data(), static_cast<int>(frame.size()));
    });
    // Lets the command get into its wait. Left alone, ten unanswered tries would take 20 seconds
    // on the link's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    link->Disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Nothing waits for the command here: Disconnect must have ended it, and its result stored,
    // before returning.
    EXPECT_EQ(result.load(), kRetryNoAnswer);
    EXPECT_EQ(link->Port(), nullptr);
    EXPECT_FALSE(link->ReaderRunning());
    EXPECT_FALSE(link->IsConnected());
}

TEST_F(LinkControllerTest, ProbeStartsTheLinkOnlyWhenTheReceiverAnswers) {
    ASSERT_TRUE(link->OpenCandidate(kSlot, 2));
    // No answer is scripted yet, so the probe fails: the reader stays off and nothing is saved.
    EXPECT_FALSE(link->ConnectAndProbe(kSlot, 2));
    EXPECT_FALSE(link->ReaderRunning());
    EXPECT_FALSE(settings.Get("comport").has_value());

    receiver.Script({kAck});
    ASSERT_TRUE(link->ConnectAndProbe(kSlot, 2));
    EXPECT_TRUE(link->ReaderRunning());
    EXPECT_EQ(link->readerMode(), ModeNmea);
    EXPECT_THAT(ui.Rows(LogList::Connect), ElementsAre("Find Norvane GPS Device"));
    EXPECT_EQ(settings.Get("baudrate"), "2");
    const auto probe = BuildFrame({0x09, 0x01});
    const auto received = receiver.Received();
    // The probe is the last thing received, so a successful connect sends nothing after it.
    EXPECT_TRUE(std::equal(probe.begin(), probe.end(), received.end() - probe.size()));
}

TEST_F(LinkControllerTest, AnUnpluggedReceiverEndsTheLinkWithAMessage) {
    // With reconnecting off, the loss of the receiver ends the link for good and gives one
    // message.
    link->SetReconnect(false);
    ASSERT_TRUE(link->Connect(kSlot, 1));
    receiver.Unplug();
    ASSERT_TRUE(Eventually([&] {
        // The timer is called on each poll because the loss is reported through it. Polling stops
        // at the first tick that finds the link down, so one state change is recorded.
        link->OnTimer(true);
        return !link->IsConnected();
    }));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].rfind("Receiver disconnected", 0), 0u) << ui.Messages()[0];
    EXPECT_THAT(ui.linkStates, ElementsAre(false));
}

TEST(LinkSettingsTest, DefaultsWhenNothingIsSaved) {
    RecordingUserInterface ui;
    MemorySettingsStore settings;
    LinkController link(ui, settings);
    link.LoadLinkSettings();
    EXPECT_EQ(link.PortNumber(), 1);
    EXPECT_EQ(link.BaudIndex(), 0);
    // With no saved path the firmware file is looked for in the working directory, so the expected
    // value depends on where the test runs.
    EXPECT_EQ(link.FirmwarePath(), std::filesystem::current_path().string() + "/prom.bin");
    EXPECT_EQ(ui.firmwarePath, link.FirmwarePath());
    EXPECT_EQ(ui.selectedPort[LinkPage::View], 1);
    EXPECT_EQ(ui.selectedBaud[LinkPage::View], 0);
}

TEST(LinkSettingsTest, SurviveARoundTripThroughTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / "orbilux-settings-test";
    // Leftovers of an earlier run would hide a failed write. Sync must also create the missing
    // folders.
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "Norvane" / "GPS.conf").string();
    RecordingUserInterface ui;
    {
        // This store is gone before the second one loads, so the values below can only come from
        // the file.
        IniSettingsStore store(path);
        store.Set("comport", "2");
        store.Set("baudrate", "5");
        // The value holds spaces and an equals sign, so a line of the file must be split at its
        // first equals sign only.
        store.Set("firmware", "/home/bench/fw = new.bin");
        store.Set("ports/COM3", "/dev/serial/by-id/usb-gps");
        ASSERT_TRUE(store.Sync());
    }
    IniSettingsStore store(path);
    ASSERT_TRUE(store.Load());
    LinkController link(ui, store);
    link.LoadLinkSettings();
    // The saved "2" counts from 0 and gives port 3, the same number as in the key ports/COM3.
    EXPECT_EQ(link.PortNumber(), 3);
    EXPECT_EQ(link.BaudIndex(), 5);
    EXPECT_EQ(link.FirmwarePath(), "/home/bench/fw = new.bin");
    EXPECT_EQ(GlobalPortMap().DevicePath(3), "/dev/serial/by-id/usb-gps");
    // The port map is shared by the whole process; left changed, it would point COM3 at this path
    // in later tests.
    GlobalPortMap().ResetToDefaults();

    struct Case {
        const char* comport;
        const char* baudrate;
        int port;
        int baud;
    };
    // Values a hand edit could leave: out of range or not numbers fall back to COM1 / 4800.
    const Case cases[] = {{"99", "0", 100, 0}, {"100", "6", 1, 0}, {"x", "-1", 1, 0}};
    // The limits show in the cases: "99" gives port 100 while "100" falls back to 1, and index 5
    // was taken above while "6" falls back to 0.
    for (const auto& c : cases) {
        MemorySettingsStore memory;
        memory.Set("comport", c.comport);
        memory.Set("baudrate", c.baudrate);
        LinkController other(ui, memory);
        other.LoadLinkSettings();
        EXPECT_EQ(other.PortNumber(), c.port) << c.comport;
        EXPECT_EQ(other.BaudIndex(), c.baud) << c.baudrate;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orbilux::test
