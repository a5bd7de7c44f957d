/*
 * Runs the scan command over lists of ports and rates and checks the progress lines, the result
 * and the settings file. The simulated receiver answers at 9600, so the position of that rate and
 * of its device path in the lists decides how far a scan gets. SettingsText() reads the file back
 * after a run, to prove that a success is saved and that a busy port, silence, a stop or refused
 * input is not. Frame and byte counts on sim show whether the port was touched.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <fstream>
#include <future>
#include <sstream>

#include "cli_fixture.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Message id of the frame a scan sends as its probe, used to count how many arrived.
constexpr uint8_t kProbeId = 0x09;

class ScanCommandTest : public CliTest {
protected:
    // Gives an empty string when the file was never created, so the checks that "comport" is
    // absent hold both for a missing file and for one without that key.
    std::string SettingsText() const {
        std::ifstream in(m_config / "Norvane" / "GPS.conf");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A device path that does not exist.
    std::string Missing() const { return (m_config / "no-receiver").string(); }
};

// Three entries are tried in order. COM53 cannot be opened and gets one line instead of one per
// rate, both times. On COM54 4800 brings no answer and 9600 does, so 19200 is never tried.
TEST_F(ScanCommandTest, FindsTheReceiverAndSavesItsPortByPath) {
    const CliRun run = Cli({"scan", "--ports", Missing() + ",COM53," + sim.DevicePath(), "--rates",
                            "4800,9600,19200"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The missing path takes a slot (COM53), then COM53 again by name, then the receiver's.
    EXPECT_EQ(run.err,
              "Scanning COM53 Baudrate 4800\n"
              "Scanning COM53 Baudrate 4800\n"
              "Scanning COM54 Baudrate 4800\n"
              "Scanning COM54 Baudrate 9600\n");
    EXPECT_EQ(run.out, "Port: COM54\nDevice: " + sim.DevicePath() + "\nBaudrate: 9600\n");
    const std::string saved = SettingsText();
    // The number saved is one less than the port's name, 53 for COM54, and the rate is saved as a
    // code, 1 for 9600. The COM54 line ties that name to the device path for later runs.
    EXPECT_THAT(saved, HasSubstr("comport=53\n"));
    EXPECT_THAT(saved, HasSubstr("baudrate=1\n"));
    EXPECT_THAT(saved, HasSubstr("COM54=" + sim.DevicePath() + "\n"));
}

TEST_F(ScanCommandTest, NotFoundNamesABusyPortAndSavesNothing) {
    // Another program holds the receiver's port.
    const int holder = ::open(sim.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    // The lock belongs to this open descriptor, so it conflicts with another open of the same
    // device even within one process. Closing the descriptor releases it for the second half of
    // the test.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const CliRun busy =
        Cli({"scan", "ports", "--ports", sim.DevicePath() + ",7", "--baud", "9600"});
    ::close(holder);
    EXPECT_EQ(busy.status, 1);
    EXPECT_THAT(busy.err, HasSubstr("orbilux-cli: Sorry! Not find Norvane GPS Device.\n" +
                                    sim.DevicePath() + " is in use by another program."));
    EXPECT_EQ(sim.BytesReceived(), 0) << "a busy port was written to";
    EXPECT_EQ(busy.out, "");

    // Free again but at another rate: one probe, no answer.
    const CliRun silent = Cli({"--port", sim.DevicePath(), "--baud", "38400", "scan", "ports",
                               "--ports", sim.DevicePath()});
    EXPECT_EQ(silent.status, 1);
    // An exact match: with the lock gone, the line about another program must be gone too, and the
    // single rate gives a single progress line.
    EXPECT_EQ(silent.err,
              "Scanning COM53 Baudrate 38400\norbilux-cli: Sorry! Not find Norvane GPS Device.\n");
    EXPECT_THAT(SettingsText(), Not(HasSubstr("comport")));
}

TEST_F(ScanCommandTest, CtrlCEndsTheProbeInFlightAndSavesNothing) {
    // Real time: without the stop, the probe would wait two seconds and another would follow.
    SetClock(nullptr);
    // Without an answer the first probe stays pending, which leaves a wait for the stop to
    // interrupt.
    sim.SetSilent(true);
    std::atomic<bool> stop{false};
    auto run = std::async(std::launch::async, [&] {
        return Cli({"--port", sim.DevicePath(), "scan", "rates", "--rates", "9600,19200"}, &stop);
    });
    // Waiting for the frame to arrive places the stop after the probe was sent and before it times
    // out. Stopping sooner could end the scan with nothing sent.
    ASSERT_TRUE(Eventually([&] { return sim.FramesReceived(kProbeId) == 1; }));
    stop = true;
    const CliRun stopped = run.get();
    // 130 is the shell's convention for Ctrl-C: 128 plus 2, the number of SIGINT.
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    // No line for 19200 appears, so the stop ends the whole scan and not just the current rate.
    EXPECT_EQ(stopped.err, "Scanning COM53 Baudrate 9600\nScan cancelled.\n");
    EXPECT_EQ(sim.FramesReceived(kProbeId), 1);
    EXPECT_THAT(SettingsText(), Not(HasSubstr("comport")));
}

TEST_F(ScanCommandTest, RefusedInputOpensNoPort) {
    // Lists are refused whole: an empty entry, a trailing comma or one unknown rate spoils the
    // good entries beside it. Naming a mode also limits the options, so ports takes no --rates and
    // rates takes no --ports.
    const struct {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"scan", "sideways"}, "scan needs auto, ports or rates"},
        {{"scan", "--ports", "COM1,,COM2"}, "scan refuses '--ports COM1,,COM2': give ports"},
        {{"scan", "--ports", ""}, "scan refuses '--ports ': give ports"},
        {{"scan", "--ports", "COM101"}, "scan refuses '--ports COM101'"},
        {{"scan", "--rates", "9600,1234"}, "scan refuses '--rates 9600,1234': give rates"},
        {{"scan", "--rates", "9600,"}, "scan refuses '--rates 9600,'"},
        {{"scan", "ports", "--rates", "9600"}, "scan ports does not take --rates"},
        {{"scan", "rates", "--ports", "COM3"}, "scan rates does not take --ports"},
        {{"scan", "--speed", "3"}, "scan does not take '--speed'"},
        {{"scan", "--ports"}, "scan does not take '--ports' without LIST"},
        {{"scan", "auto", "again"}, "scan auto does not take 'again'"},
    };
    for (const auto& c : cases) {
        // The receiver's real path is given in every case, so a scan that started despite the bad
        // input would reach it and show in the byte count below.
        std::vector<std::string> args = {"--port", sim.DevicePath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 1) << ::testing::PrintToString(c.args);
        EXPECT_THAT(run.err, HasSubstr(c.text)) << ::testing::PrintToString(c.args);
        EXPECT_THAT(run.err, Not(HasSubstr("Scanning"))) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
    EXPECT_THAT(SettingsText(), Not(HasSubstr("comport")));
}

TEST_F(ScanCommandTest, HelpShowsTheModeAsOptional) {
    const CliRun run = Cli({"scan", "--help"});
    EXPECT_THAT(run.out, HasSubstr("scan [auto|ports|rates] [--ports LIST] [--rates LIST]"));
}

}  // namespace
}  // namespace orbilux::cli
