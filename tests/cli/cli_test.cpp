/*
 * Drives the monitor, probe, restart and firmware commands against the simulated receiver and
 * checks exit statuses, printed text and the frames that arrive. Most runs go straight through
 * Cli(). Where a test must act during a run, it starts the command with std::async, then sets the
 * stop flag or unplugs the receiver and reads the result from the future. Tests that need another
 * receiver behaviour stop the simulator from SetUp and start it with their own options.
 */
#include "cli/cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "cli_fixture.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(CliTest, MonitorPrintsTheNmeaItReceivesAndSavesTheLink) {
    const CliRun run = Cli(At("9600", {"monitor", "--seconds", "1.5"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("$GPGGA,"));
    EXPECT_THAT(run.out, HasSubstr("$GPRMC,"));
    // Sentences end in CR LF on the wire; the CR must not reach the output.
    EXPECT_THAT(run.out, Not(HasSubstr("\r")));
    // SetUp emptied the settings folder, so the file can only come from this run.
    EXPECT_TRUE(std::filesystem::exists(m_config / "Norvane" / "GPS.conf"));
}

TEST_F(CliTest, MonitorStatusShowsTheFixArriving) {
    // SetUp started a receiver that has its fix from the beginning; this test needs one that first
    // spends three seconds without.
    sim.Stop();
    sim::SimOptions options;
    options.nmeaPeriodMs = 250;
    options.noFixSeconds = 3;
    ASSERT_TRUE(sim.Start(options));
    const CliRun run = Cli(At("9600", {"monitor", "--status", "--seconds", "6.5"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, Not(HasSubstr("$GPGGA")));
    const auto noFix = run.out.find("Position fix unavailable!   Satellites used: 0.   TTFF: ");
    const auto fix = run.out.find("Position fix 3D.   Satellites used: ");
    ASSERT_NE(noFix, std::string::npos) << run.out;
    ASSERT_NE(fix, std::string::npos) << run.out;
    // Both states must show, in this order: 6.5 seconds of monitoring cover the three without a
    // fix and some with one.
    EXPECT_LT(noFix, fix);
    for (const char* label : {"Date:", "Time:", "Latitude:", "Longitude:", "HDOP:", "Speed:",
                              "Altitude:", "Direction:"}) {
        EXPECT_THAT(run.out, HasSubstr(label));
    }
    // Searching from the fix onward makes sure the latitude was printed with or after it, not
    // before.
    EXPECT_THAT(run.out.substr(fix), HasSubstr("'' N"));
}

// Every talker taken: the GN fix and GPS and GLONASS satellites, the used of both counted.
TEST_F(CliTest, MonitorStatusWithTalkersAllShowsEverySystem) {
    sim.Stop();
    sim::SimOptions options;
    options.nmeaPeriodMs = 250;
    options.noFixSeconds = 0;
    options.gpsAndGlonass = true;
    ASSERT_TRUE(sim.Start(options));
    const CliRun run =
        Cli(At("9600", {"monitor", "--status", "--talkers", "all", "--seconds", "3"}));
    EXPECT_EQ(run.status, 0) << run.err;
    // Group 1 is the total used, 2 and 3 are G in view and used, 4 and 5 the same for R. [^]*?
    // also crosses line ends, which a dot would not, and stops at the nearest Satellites line.
    const std::regex block(
        R"(Position fix 3D\.   Satellites used: (\d+)\.[^]*?Satellites: G (\d+) in view, (\d+) )"
        R"(used; R (\d+) in view, (\d+) used\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.out, match, block)) << run.out;
    // The total must be the sum over both systems: with 5 used of G and 3 of R, the first line has
    // to say 8.
    EXPECT_EQ(std::stoi(match[1]), std::stoi(match[3]) + std::stoi(match[5])) << match[0];
    EXPECT_GT(std::stoi(match[4]), 0);
    EXPECT_GE(std::stoi(match[2]), std::stoi(match[3]));

    // Left at GP, the monitor says why the GN fix does not show.
    const CliRun gpOnly = Cli(At("9600", {"monitor", "--status", "--seconds", "2"}));
    EXPECT_EQ(gpOnly.status, 0) << gpOnly.err;
    EXPECT_THAT(gpOnly.out, Not(HasSubstr("Position fix 3D")));
    EXPECT_THAT(gpOnly.err, HasSubstr("read only with --talkers all"));

    const CliRun refused = Cli(At("9600", {"monitor", "--talkers", "GN", "--seconds", "1"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("--talkers must be GP or all"));
}

TEST_F(CliTest, ProbeSaysWhetherTheReceiverAnswered) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;
    };
    // The global options read the same before and after the command.
    const Case cases[] = {
        {At("9600", {"probe"}), 0, "Receiver answered on COM"},
        {At("4800", {"probe"}), 3, "no receiver answered on COM"},
        {{"probe", "--port", sim.DevicePath(), "--baud", "9600"}, 0, "Receiver answered on COM"},
        {{"--port", sim.DevicePath(), "probe", "--baud", "4800"}, 3, "no receiver answered on COM"},
        {{"--port", "COM3", "--baud", "4800", "probe", "--port", sim.DevicePath(), "--baud",
          "9600"},
         0,
         "Receiver answered on COM"},
    };
    // The receiver runs at 9600, so the probes at 4800 meet silence and exit 3. In the last case
    // COM3 and 4800 stand before the command and the real device and 9600 after it, so it passes
    // only if the later values win.
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args) << run.err;
        // Both streams are searched as one, so the table need not say which of them carries the
        // text.
        EXPECT_THAT(run.out + run.err, HasSubstr(c.text)) << ::testing::PrintToString(c.args);
    }
}

TEST_F(CliTest, MonitorAtTheWrongRateShowsNoControlBytesAndSuggestsAScan) {
    struct Case {
        const char* baud;
        bool hint;
    };
    // The receiver stays at 9600, so the 4800 run reads garbage and should get the hint, while the
    // matching rate must not.
    const Case cases[] = {{"4800", true}, {"9600", false}};
    for (const auto& c : cases) {
        const CliRun run = Cli(At(c.baud, {"monitor", "--seconds", "4.2"}));
        EXPECT_EQ(run.status, 0) << c.baud << run.err;
        for (const char byte : run.out) {
            // Plain char may be signed; the cast keeps a byte such as 0xFF at 255 for the
            // comparison and the message.
            const auto value = static_cast<unsigned char>(byte);
            ASSERT_TRUE((value >= 0x20 && value < 0x7F) || value == '\r' || value == '\n')
                << c.baud << ": byte " << int(value) << " reached the terminal";
        }
        const std::string hint = std::string("No NMEA sentence at ") + c.baud +
                                 " bit/s yet: is the rate right? Try orbilux-cli scan.\n";
        const auto first = run.err.find(hint);
        if (c.hint) {
            // Bytes that cannot be shown must appear as a backslash, an x and two hex digits.
            EXPECT_THAT(run.out, ::testing::ContainsRegex("\\\\x[0-9A-F][0-9A-F]")) << c.baud;
            ASSERT_NE(first, std::string::npos) << run.err;
            // Searching again from just past the first hit proves that the hint came once,
            // although the garbage went on.
            EXPECT_EQ(run.err.find(hint, first + 1), std::string::npos) << "said twice";
        } else {
            EXPECT_EQ(first, std::string::npos) << run.err;
            EXPECT_THAT(run.out, HasSubstr("$GPGGA,"));
        }
    }
}

TEST_F(CliTest, CtrlCEndsARestartAtOnceAndSendsNoFurtherRound) {
    // Real time: without the stop, ten silent rounds of two seconds would follow.
    SetClock(nullptr);
    // Without an answer the command stays in its retry rounds, so the stop has something to
    // interrupt.
    sim.SetReply(0x01, sim::SimReceiver::Reply::Silent);
    // Declared before the future, whose destructor waits for the run, so the flag outlives the
    // thread even when an assertion leaves the test early.
    std::atomic<bool> stop{false};
    auto run = std::async(std::launch::async, [&] {
        return Cli(At("9600", {"restart", "cold"}), &stop);
    });
    // Waiting for the first frame makes sure the stop arrives during the command and not before
    // it.
    ASSERT_TRUE(Eventually([&] { return sim.FramesReceived(0x01) == 1; }));
    stop = true;
    const CliRun stopped = run.get();
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    // The run has ended by now, so this count is final: a further round would have made it 2.
    EXPECT_EQ(sim.FramesReceived(0x01), 1);
}

TEST_F(CliTest, AReceiverThatGoesAwayDuringACommandIsReportedGone) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<bool()> underWay;
    };
    // SetUp removes this folder without creating it again, and the image is written before any run
    // could create it.
    std::filesystem::create_directories(m_config);
    const auto image = m_config / "prom.bin";
    std::ofstream(image, std::ios::binary) << std::string(100000, '\x5A');
    const Case cases[] = {
        {"restart", {"restart", "hot"}, [&] { return sim.FramesReceived(0x01) > 0; }},
        {"firmware", {"firmware", image.string()}, [&] { return sim.InLoader(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left the receiver unplugged, so each case starts a new one.
        sim.Stop();
        ASSERT_TRUE(sim.Start({}));
        // Silence keeps the restart waiting for an answer until the receiver is unplugged.
        sim.SetReply(0x01, sim::SimReceiver::Reply::Silent);
        // Read after the start and before the unplugging, since the message below has to name the
        // device that went away.
        const std::string device = sim.DevicePath();
        auto run = std::async(std::launch::async, [&] { return Cli(At("9600", c.args)); });
        ASSERT_TRUE(Eventually(c.underWay));
        sim.Unplug();
        const CliRun gone = run.get();
        EXPECT_EQ(gone.status, 1);
        EXPECT_THAT(gone.err, HasSubstr("Receiver disconnected: " + device +
                                        " went away. Plug the receiver in again, then connect."));
        // Losing the device also means getting no answer, but it must not be reported as a timeout
        // or a failed open.
        EXPECT_THAT(gone.err, Not(HasSubstr("Timeout")));
        EXPECT_THAT(gone.err, Not(HasSubstr("Open uart Failed!")));
    }
}

TEST_F(CliTest, RestartExitsByTheReceiversAnswer) {
    struct Case {
        sim::SimReceiver::Reply reply;
        int status;
    };
    const Case cases[] = {
        {sim::SimReceiver::Reply::Ack, 0},
        {sim::SimReceiver::Reply::Nack, 2},
        {sim::SimReceiver::Reply::Silent, 3},
    };
    // The Silent case runs through its retry rounds, which the fixture's faster clock keeps short.
    for (const auto& c : cases) {
        sim.SetReply(0x01, c.reply);
        const CliRun run = Cli(At("9600", {"restart", "hot", "--utc", "2009-05-06T07:08:09"}));
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
    }
    const auto frames = sim.ReceivedFrames();
    // Id 0x01, then 0x01 for hot, then the UTC time: 07 D9 is 2009, followed by 05 06 and 07 08
    // 09. No position was given, so the frame carries latitude 0960 (2400, or 24.00 degrees),
    // longitude 2F44 (12100, or 121.00) and altitude 0064 (100).
    const std::vector<uint8_t> hot = {0x01, 0x01, 0x07, 0xD9, 0x05, 0x06, 0x07, 0x08,
                                      0x09, 0x09, 0x60, 0x2F, 0x44, 0x00, 0x64};
    EXPECT_NE(std::find(frames.begin(), frames.end(), hot), frames.end());
}

TEST_F(CliTest, WarmRestartSendsTheGivenPositionAndRefusesBadOnes) {
    const CliRun refused = Cli(At("9600", {"restart", "warm", "--lat", "91"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("Latitude must be between -90 ~ 90"));
    // The refusal comes before anything is sent, which also lets the count after the second run be
    // exactly 1.
    EXPECT_EQ(sim.FramesReceived(0x01), 0);

    const CliRun sent = Cli(At("9600", {"restart", "warm", "--utc", "2009-05-06T07:08:09", "--lat",
                                        "-33", "--lon", "-180", "--alt", "18300"}));
    EXPECT_EQ(sent.status, 0) << sent.err;
    EXPECT_THAT(sent.out, HasSubstr("Latitude :-33\n"));
    ASSERT_EQ(sim.FramesReceived(0x01), 1);
    const auto frames = sim.ReceivedFrames();
    // Looks the frame up by its id, as other frames may stand in the list. The count asserted
    // above guarantees a hit, so `warm` can be dereferenced.
    const auto warm = std::find_if(frames.begin(), frames.end(),
                                   [](const auto& payload) { return payload[0] == 0x01; });
    // The second byte is 0x02 for warm. Latitude and longitude are signed hundredths of a degree,
    // high byte first: -33 becomes -3300, or F3 1C, and -180 becomes -18000, or B9 B0. The
    // altitude 18300 goes out whole as 47 7C.
    const std::vector<uint8_t> expected = {0x01, 0x02, 0x07, 0xD9, 0x05, 0x06, 0x07, 0x08,
                                           0x09, 0xF3, 0x1C, 0xB9, 0xB0, 0x47, 0x7C};
    EXPECT_EQ(*warm, expected);
}

TEST_F(CliTest, BadArgumentsAndMissingPortsAreErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    // Bad arguments and failures alike exit 1: 2 and 3 belong to the receiver's NACK and silence.
    const Case cases[] = {
        {{"--baud", "1234", "probe"}, "'1234' is no line rate"},
        {{"--port", "COM0", "probe"}, "'COM0' is no port"},
        {{"probe", "--port", "COM0"}, "'COM0' is no port"},
        {{"probe", "--baud"}, "--baud needs a value"},
        {{"frobnicate"}, "unknown option or command 'frobnicate'"},
        {{}, "Usage: orbilux-cli"},
        {{"--port", "/dev/orbilux-missing", "monitor"}, "Failed to open port"},
        {{"--port", "/dev/orbilux-missing", "probe"}, "cannot open COM"},
        {{"--port", "COM3", "restart", "lukewarm"}, "restart needs hot, warm or cold"},
        {{"monitor", "--seconds", "soon"}, "--seconds needs a positive number"},
        {{"probe", "now"}, "probe takes no arguments"},
    };
    // An empty argument list counts as an error too: the usage text goes to stderr with status 1,
    // whereas --help exits 0 and prints to stdout.
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1) << ::testing::PrintToString(c.args);
        EXPECT_THAT(run.err, HasSubstr(c.text)) << ::testing::PrintToString(c.args);
    }
}

TEST_F(CliTest, HelpListsTheExitStatuses) {
    const CliRun run = Cli({"--help"});
    EXPECT_EQ(run.status, 0);
    // The leading line break and spaces tie each status to the start of its own line, so a number
    // elsewhere in the text cannot match.
    for (const char* line :
         {"\n  0    done", "\n  1    bad arguments", "\n  2    the receiver refused",
          "\n  3    the receiver stayed silent", "\n  130  stopped by Ctrl-C"}) {
        EXPECT_THAT(run.out, HasSubstr(line));
    }
}

TEST_F(CliTest, AnUnpluggedReceiverEndsTheMonitor) {
    // The monitor gets no --seconds, so the unplugging has to end it; --no-reconnect makes the
    // loss final.
    auto monitor = std::async(std::launch::async, [&] {
        return Cli(At("9600", {"--no-reconnect", "monitor"}));
    });
    // Gives the monitor time to open the port, so that the receiver vanishes from a live link.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    sim.Unplug();
    ASSERT_EQ(monitor.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const CliRun run = monitor.get();
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Receiver disconnected"));
}

TEST_F(CliTest, CtrlCEndsTheMonitorCleanly) {
    std::atomic<bool> stop{false};
    auto monitor =
        std::async(std::launch::async, [&] { return Cli(At("9600", {"monitor"}), &stop); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    ASSERT_EQ(monitor.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Stopping an open-ended monitor is its normal end and exits 0, unlike an interrupted restart,
    // which exits 130.
    EXPECT_EQ(monitor.get().status, 0);
}

}  // namespace
}  // namespace orbilux::cli
