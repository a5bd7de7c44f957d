/*
 * Runs the port search through a real LinkController against simulated receivers, and checks which
 * port and rate pairs are tried, what is saved and shown, and what remains after a miss or a
 * cancel. The fixture first points the scanned COM slots at missing paths, then Place puts
 * receivers on the slots a case needs. Evidence comes from four sides: the ScanResult, the
 * recorded user interface, the settings store and the frames each receiver counted. The link clock
 * and port map are process-wide, so TearDown has to put them back.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/baud_rates.h"
#include "link/clock.h"
#include "link/link_controller.h"
#include "link/port_map.h"
#include "link/port_scan.h"
#include "sim/sim_receiver.h"
#include "support/eventually.h"
#include "support/recording_user_interface.h"

namespace orbilux::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Outcome = ScanResult::Outcome;
using Reply = sim::SimReceiver::Reply;

constexpr uint8_t kProbeId = 0x09;

// Also keeps the scan window's status texts.
class ScanRecorder : public RecordingUserInterface {
public:
    void SetScanStatus(const std::string& text) override {
        // A search begun with Start reports from its own thread while the test reads the list, so
        // both sides take the lock; ScanTexts returns a copy made under it.
        std::lock_guard lock(m_scanMutex);
        m_scanTexts.push_back(text);
    }
    std::vector<std::string> ScanTexts() const {
        std::lock_guard lock(m_scanMutex);
        return m_scanTexts;
    }

private:
    mutable std::mutex m_scanMutex;
    std::vector<std::string> m_scanTexts;
};

// A receiver to put on a COM slot: its line rate, how it answers the probe, and whether another
// program holds its port.
struct Placed {
    // COM number counted from 1; the saved `comport` setting is one less, so slot 3 is stored as
    // 2.
    int slot;
    int rate;
    Reply probe = Reply::Ack;
    bool busy = false;
};

// COM1-COM20 name devices that do not exist, except the slots that get a simulated receiver;
// the link clock runs ten times faster, so a silent port costs about 0.2 s.
class PortScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&m_clock);
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/hc1-scan-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        for (int slot = 1; slot <= kScanPortCount; ++slot) {
            // The default paths could be real serial devices on the machine running the tests;
            // these names keep the search away from them.
            GlobalPortMap().Assign(slot, m_dir + "/none" + std::to_string(slot));
        }
        // Each case records and saves afresh.
        m_ui = std::make_unique<ScanRecorder>();
        m_settings = std::make_unique<MemorySettingsStore>();
        // The controller keeps working with this interface and store, so both are created before
        // it.
        link = std::make_unique<LinkController>(*m_ui, *m_settings);
    }
    void TearDown() override {
        // The link goes first, while the receivers, the interface, the settings and the scaled
        // clock it uses are still there.
        link.reset();
        for (const int fd : m_holders) {
            ::close(fd);
        }
        m_receivers.clear();
        GlobalPortMap().ResetToDefaults();
        ::rmdir(m_dir.c_str());
        SetClock(nullptr);
    }

    sim::SimReceiver& Place(const Placed& placed) {
        // The map owns each receiver through a pointer, so the returned reference stays good while
        // further slots are filled. It ends when the same slot is placed again or at TearDown.
        auto& receiver = m_receivers[placed.slot];
        receiver = std::make_unique<sim::SimReceiver>();
        sim::SimOptions options;
        options.lineRate = placed.rate;
        options.noFixSeconds = 0;
        EXPECT_TRUE(receiver->Start(options));
        receiver->SetReply(kProbeId, placed.probe);
        if (placed.probe == Reply::Silent) {
            receiver->SetSilent(true);
        }
        // This replaces the missing path from SetUp. The device path is known only once the
        // receiver has started.
        GlobalPortMap().Assign(placed.slot, receiver->DevicePath());
        if (placed.busy) {
            // Another program's hold, as a second instance of this tool takes it.
            const int fd = ::open(receiver->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            EXPECT_GE(fd, 0);
            EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            // Closing the descriptor would drop the lock, so it is kept open to hold the port for
            // the rest of the case.
            m_holders.push_back(fd);
        }
        return *receiver;
    }
    sim::SimReceiver& At(int slot) { return *m_receivers.at(slot); }

    // Nothing of the search is left: no link, no port, no saved setting.
    void ExpectNothingLeft() {
        EXPECT_FALSE(link->IsConnected());
        EXPECT_FALSE(link->ReaderRunning());
        EXPECT_EQ(link->Port(), nullptr);
        // Port and rate are saved only for a search that found something, so a miss or a cancel
        // must not leave either key.
        EXPECT_FALSE(m_settings->Get("comport").has_value());
        EXPECT_FALSE(m_settings->Get("baudrate").has_value());
    }

    ScaledClock m_clock{10.0};
    std::string m_dir;
    std::map<int, std::unique_ptr<sim::SimReceiver>> m_receivers;
    std::vector<int> m_holders;
    std::unique_ptr<ScanRecorder> m_ui;
    std::unique_ptr<MemorySettingsStore> m_settings;
    std::unique_ptr<LinkController> link;
};

TEST_F(PortScanTest, AutoScanPassesTwoSilentPortsAndConnectsAtTheEighteenthTry) {
    Place({1, 9600, Reply::Silent});
    Place({2, 9600, Reply::Silent});
    Place({3, 115200});
    PortScan scan(*link);
    const ScanResult result = scan.Run(AutoScanRequest());

    EXPECT_EQ(result.outcome, Outcome::Found);
    // Auto Scan goes through all six rates of a port before the next one. COM1 and COM2 use up 12
    // tries, and 115200 is the sixth rate on COM3, which makes 18.
    EXPECT_EQ(result.tries, 18);
    EXPECT_EQ(result.portNumber, 3);
    EXPECT_EQ(result.baudIndex, 5);
    // The port is saved counting from 0 and the rate as its index in the list, hence 2 for COM3
    // and 5 for 115200.
    EXPECT_EQ(m_settings->Get("comport"), "2");
    EXPECT_EQ(m_settings->Get("baudrate"), "5");
    EXPECT_TRUE(link->IsConnected());
    EXPECT_TRUE(link->ReaderRunning());
    EXPECT_EQ(m_ui->Rows(LogList::Connect), std::vector<std::string>{"Find Norvane GPS Device"});
    const auto texts = m_ui->ScanTexts();
    ASSERT_EQ(texts.size(), 18u);
    EXPECT_EQ(texts.front(), "Scanning COM1 Baudrate 4800");
    // Entries 0 to 5 belong to COM1, so entry 6 is the first try on COM2.
    EXPECT_EQ(texts[6], "Scanning COM2 Baudrate 4800");
    EXPECT_EQ(texts.back(), "Scanning COM3 Baudrate 115200");
    // Both pages show where the link now runs.
    EXPECT_EQ(m_ui->selectedPort[LinkPage::Connect], 3);
    EXPECT_EQ(m_ui->selectedPort[LinkPage::View], 3);
    EXPECT_EQ(m_ui->selectedBaud[LinkPage::Connect], 5);
    EXPECT_EQ(m_ui->selectedBaud[LinkPage::View], 5);
    // The pages hear about the link once, at the end; the 17 failed tries must not make them
    // flicker between states.
    EXPECT_THAT(m_ui->linkStates, ElementsAre(true));
    // Each silent port heard the probe at its own rate and let it go unanswered.
    EXPECT_EQ(At(1).FramesReceived(kProbeId), 1);
    EXPECT_EQ(At(2).FramesReceived(kProbeId), 1);
    EXPECT_THAT(m_ui->Messages(), IsEmpty());
}

TEST_F(PortScanTest, EachSearchTriesItsCandidatesInOrder) {
    const struct {
        const char* name;
        std::vector<Placed> receivers;
        ScanRequest request;
        Outcome outcome;
        // Each port and rate pair that is attempted counts, including one whose port cannot be
        // opened. Scan Port at one rate therefore gives 20 for COM1 to COM20, while Scan Baudrate
        // on a missing port gives 1, because the other rates could not help.
        int tries;
        // Port and rate index are compared only for rows that end in Found; the others hold 0.
        int port;
        int baudIndex;
    } cases[] = {
        {"Scan Port at 38400 with the receiver at 9600",
         {{2, 9600}},
         PortScanRequest(3),
         Outcome::NotFound,
         20,
         0,
         0},
        {"Scan Baudrate on a port that does not exist",
         {},
         RateScanRequest(5),
         Outcome::NotFound,
         1,
         0,
         0},
        {"a NACK counts as an answer",
         {{4, 9600, Reply::Nack}},
         RateScanRequest(4),
         Outcome::Found,
         2,
         4,
         1},
        {"Scan Baudrate climbs to 57600",
         {{6, 57600}},
         RateScanRequest(6),
         Outcome::Found,
         5,
         6,
         4},
        {"Scan Port passes a busy port",
         {{1, 9600, Reply::Ack, true}, {2, 9600}},
         PortScanRequest(1),
         Outcome::Found,
         2,
         2,
         1},
        {"Auto Scan leaves a busy port's other rates out",
         {{1, 4800, Reply::Ack, true}, {2, 4800}},
         AutoScanRequest(),
         Outcome::Found,
         2,
         2,
         0},
        {"Scan Baudrate ends at a busy port",
         {{7, 9600, Reply::Ack, true}},
         RateScanRequest(7),
         Outcome::NotFound,
         1,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row needs its own receivers, interface and settings, so the fixture is rebuilt
        // here. In the first round this undoes the SetUp that the test framework has already run.
        TearDown();
        SetUp();
        for (const Placed& placed : c.receivers) {
            Place(placed);
        }
        PortScan scan(*link);
        const ScanResult result = scan.Run(c.request);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.tries, c.tries);
        // One status text is shown for each try, so the two counts must agree.
        EXPECT_EQ(static_cast<int>(m_ui->ScanTexts().size()), c.tries);
        if (c.outcome == Outcome::Found) {
            EXPECT_EQ(result.portNumber, c.port);
            EXPECT_EQ(result.baudIndex, c.baudIndex);
            EXPECT_EQ(m_settings->Get("comport"), std::to_string(c.port - 1));
            EXPECT_EQ(m_settings->Get("baudrate"), std::to_string(c.baudIndex));
            EXPECT_TRUE(link->IsConnected());
        } else {
            ExpectNothingLeft();
        }
        for (const Placed& placed : c.receivers) {
            if (placed.busy) {
                // A port held by another program must be passed over before a probe is sent, since
                // stray bytes would disturb that program's receiver.
                EXPECT_EQ(At(placed.slot).BytesReceived(), 0) << "a busy port was written to";
            }
        }
        link.reset();
    }
}

TEST_F(PortScanTest, NotFoundNamesEachPortThatExistsButCouldNotBeOpened) {
    sim::SimReceiver& busy = Place({1, 9600, Reply::Ack, true});
    Place({2, 9600, Reply::Silent});
    PortScan scan(*link);
    ScanRequest request = AutoScanRequest();
    // Three ports at one rate cover the three ways to fail: COM1 is locked, COM2 opens but stays
    // silent, and COM3 does not exist.
    request.ports = {1, 2, 3};
    request.baudIndexes = {1};
    const ScanResult result = scan.Run(request);

    EXPECT_EQ(result.outcome, Outcome::NotFound);
    EXPECT_EQ(result.tries, 3);
    // Only the locked port is listed. COM2 could be opened, and a missing device is not worth
    // reporting to the user.
    ASSERT_EQ(result.unopenable.size(), 1u);
    EXPECT_THAT(result.unopenable[0],
                HasSubstr(busy.DevicePath() + " is in use by another program"));
    EXPECT_EQ(NotFoundMessage(result),
              "Sorry! Not find Norvane GPS Device.\n" + result.unopenable[0]);
    EXPECT_EQ(busy.BytesReceived(), 0);
    ExpectNothingLeft();
    // The core shows no box: the front end reports the outcome.
    EXPECT_THAT(m_ui->Messages(), IsEmpty());
}

TEST_F(PortScanTest, APortNamedByPathIsSavedWithItsDevice) {
    sim::SimReceiver& receiver = Place({2, 9600});
    // The device reached by path only, on a slot of its own.
    GlobalPortMap().Assign(2, m_dir + "/none2");
    const int slot = GlobalPortMap().ParsePortArgument(receiver.DevicePath());
    ASSERT_GE(slot, 53);
    PortScan scan(*link);
    const ScanResult result = scan.Run({ScanKind::Ports, {1, slot}, {1}});
    ASSERT_EQ(result.outcome, Outcome::Found);
    EXPECT_EQ(m_settings->Get("comport"), std::to_string(slot - 1));
    // The number alone means nothing to the next run, because slots from 53 up have no default
    // device. The path is therefore saved beside it: slot 53 gives `comport` 52 and the key
    // ports/COM53.
    EXPECT_EQ(m_settings->Get("ports/COM" + std::to_string(slot)), receiver.DevicePath());
}

TEST_F(PortScanTest, CancelEndsTheProbeInFlightAndLeavesNothing) {
    // Cancel, and the destructor that cancels: each ends a search stuck on a silent port.
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destroyed" : "cancelled");
        TearDown();
        SetUp();
        // 4800 is the first rate tried, so the very first probe is heard and the search is then
        // waiting for an answer.
        sim::SimReceiver& silent = Place({1, 4800, Reply::Silent});
        Place({2, 9600});
        {
            PortScan scan(*link);
            scan.Start(AutoScanRequest());
            // Cancelling before the probe has arrived would test a search that had hardly begun,
            // so the case waits for the frame.
            ASSERT_TRUE(Eventually([&] { return silent.FramesReceived(kProbeId) == 1; }));
            if (!byDestructor) {
                scan.Cancel();
                const ScanResult result = scan.Wait();
                EXPECT_EQ(result.outcome, Outcome::Cancelled);
                EXPECT_EQ(result.tries, 1);
                EXPECT_TRUE(scan.Finished());
            }
        }
        // Longer than the rest of the search would take: nothing more was sent or opened.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The sleep runs on real time, and 300 ms of it are 3 s on the link clock. A search still
        // alive would have shown another status text by then.
        EXPECT_EQ(silent.FramesReceived(kProbeId), 1);
        EXPECT_EQ(m_ui->ScanTexts().size(), 1u);
        EXPECT_THAT(m_ui->linkStates, IsEmpty());
        ExpectNothingLeft();
        link.reset();
    }
}

TEST_F(PortScanTest, ASearchWhileConnectedClosesTheLinkFirst) {
    sim::SimReceiver& receiver = Place({2, 9600});
    // Index 0 is 4800 while the receiver runs at 9600, which is index 1.
    ASSERT_TRUE(link->Connect(2, 0));  // the wrong rate: connected, but nothing is understood
    EXPECT_TRUE(link->ReaderRunning());
    PortScan scan(*link);
    const ScanResult result = scan.Run(RateScanRequest(2));
    ASSERT_EQ(result.outcome, Outcome::Found);
    EXPECT_EQ(result.baudIndex, 1);
    // Closed (the pages show Connect) before the first try, connected at the end.
    EXPECT_THAT(m_ui->linkStates, ElementsAre(false, true));
    EXPECT_EQ(m_settings->Get("baudrate"), "1");
    // The search tries 4800 before 9600, and the receiver can make out only the probe sent at its
    // own rate.
    EXPECT_EQ(receiver.FramesReceived(kProbeId), 1);
    EXPECT_TRUE(link->IsConnected());
}

TEST_F(PortScanTest, ACancelAfterTheSearchLeavesTheLinkAlone) {
    Place({3, 9600});
    PortScan scan(*link);
    scan.Start(RateScanRequest(3));
    // Wait returns when the search has ended, so the Cancel below is certain to come too late.
    ASSERT_EQ(scan.Wait().outcome, Outcome::Found);
    scan.Cancel();
    // The link now belongs to the user's session, so a late Cancel must not leave a stop request
    // on it.
    EXPECT_FALSE(link->StopRequested());
    EXPECT_TRUE(link->IsConnected());
}

}  // namespace
}  // namespace orbilux::test
