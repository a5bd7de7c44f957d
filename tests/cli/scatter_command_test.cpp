/*
 * Checks the scatter command, which summarises how far position fixes lie from an origin. Live
 * runs read the simulated receiver, with known noise or silent, and file runs read fixtures whose
 * distances can be worked out by hand. Metres() picks single figures out of the printed text so
 * that they can be compared within a tolerance. A test that needs the noisy receiver has to start
 * it before the command, since that replaces the one the fixture provides.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The value of the "Name: value" line `name` of `out` in metres; -1 when missing.
double Metres(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // The colon belongs to the match, so a name that is only the beginning of a longer one
        // does not count.
        if (line.starts_with(name + ": ")) {
            // Skips the name and the two characters after it. stod stops at the first character
            // that is not part of the number, so the unit behind it does no harm.
            return std::stod(line.substr(name.size() + 2));
        }
    }
    return -1;
}

class ScatterCommandTest : public CliTest {
protected:
    // A receiver standing at -33.9,151.2,40 with 2 m of Gaussian noise per axis, an epoch every
    // 10 ms.
    void StartNoisyStaticReceiver() {
        // The fixture's receiver is already running and has to stop before another can start with
        // new options.
        sim.Stop();
        sim::SimOptions options;
        options.lineRate = 9600;
        // At one epoch per 10 ms, 300 fixes take about three seconds of receiver time.
        options.nmeaPeriodMs = 10;
        options.noFixSeconds = 0;
        options.track = {.kind = sim::TrackKind::Static,
                         .hasPosition = true,
                         .latitudeDeg = -33.9,
                         .longitudeDeg = 151.2,
                         .heightM = 40,
                         .noiseM = 2};
        ASSERT_TRUE(sim.Start(options));
    }
};

TEST_F(ScatterCommandTest, LiveFixesOfANoisyStaticReceiverGiveTheExpectedFigures) {
    StartNoisyStaticReceiver();
    // The origin is the receiver's true position, so the figures measure the noise alone. Taking
    // the first fix instead would add that fix's own error to every distance.
    const CliRun run =
        Cli(At("9600", {"scatter", "--live", "--fixes", "300", "--origin", "-33.9,151.2,40"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith("Fixes: 300\nOrigin: -33.900000,151.200000,40.000\nEast: "));
    // 2 m per axis: the RMS distance is 2·√2 ≈ 2.83 m, the median 2·√(2·ln 2) ≈ 2.35 m.
    EXPECT_NEAR(Metres(run.out, "2D RMS"), 2.83, 0.3);
    EXPECT_NEAR(Metres(run.out, "CEP 50%"), 2.35, 0.3);
    // The height noise has a standard deviation of 2 m, so 9 m is four and a half times that: wide
    // enough for chance, narrow enough to catch a wrong origin height.
    EXPECT_LT(std::abs(Metres(run.out, "Up")), 9.0);
    EXPECT_EQ(sim.BytesReceived(), 0) << "scatter --live sent something";
}

// Without --origin the first fix is the origin, here 0,0,0. The three distances are then 0,
// 110.574 and 111.319 m, and the middle one is the median. The two differ because a degree of
// latitude at the equator is slightly shorter than one of longitude.
TEST_F(ScatterCommandTest, FileFixesAreSummarisedFromTheFirstFix) {
    const CliRun run = Cli({"scatter", ORBILUX_TEST_DATA "/scatter/fixes.nmea"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith("Fixes: 3\nOrigin: 0.000000,0.000000,0.000\n"));
    // The last fix is 0.001° west and 2 m up; the median distance is the 0.001° north one.
    EXPECT_NEAR(Metres(run.out, "East"), -111.319, 0.0015);
    EXPECT_NEAR(Metres(run.out, "Up"), 2.0, 0.0015);
    EXPECT_NEAR(Metres(run.out, "CEP 50%"), 110.574, 0.0015);

    // This origin is the position of the last fix, so its east offset becomes exactly zero. That
    // shows the figure is measured from the given origin and not from the first fix.
    const CliRun moved =
        Cli({"scatter", ORBILUX_TEST_DATA "/scatter/fixes.nmea", "--origin", "0,-0.001,2"});
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_THAT(moved.out, HasSubstr("Origin: 0.000000,-0.001000,2.000\nEast: 0.000 m\n"));
}

TEST_F(ScatterCommandTest, RefusedInputIsExitOneAndSendsNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const std::string file = ORBILUX_TEST_DATA "/scatter/fixes.nmea";
    // 91 and 181 lie just beyond the limits of latitude and longitude. A file and --live exclude
    // each other, and --seconds needs --live. The last two cases name no port, as reading a file
    // needs none; they fail on the file itself.
    const Case cases[] = {
        {At("9600", {"scatter", "--live", "--origin", "91,0,0"}), "--origin 91,0,0"},
        {At("9600", {"scatter", "--live", "--origin", "0,181,0"}), "--origin 0,181,0"},
        {At("9600", {"scatter", "--live", "--origin", "north"}), "LAT,LON,HEIGHT"},
        {At("9600", {"scatter"}), "needs the NMEA file, or --live"},
        {At("9600", {"scatter", "--live", file}), file.c_str()},
        {At("9600", {"scatter", "--live", "--fixes", "0"}), "--fixes 0"},
        {At("9600", {"scatter", file, "--seconds", "5"}), "--seconds only with --live"},
        {At("9600", {"scatter", "--live", "--colour", "red"}), "--colour"},
        {{"scatter", "/nonexistent-orbilux/x.nmea"},
         "Cannot read /nonexistent-orbilux/x.nmea: No such file or directory"},
        {{"scatter", ORBILUX_TEST_DATA "/scatter/no-fix.nmea"}, "holds no fix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.said));
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
}

// The command gives up after 10 s without data, well before the 30 s asked for. It still prints
// the count, and with no fixes it leaves out the origin and the distances.
TEST_F(ScatterCommandTest, ASilentReceiverIsExitThreeWithWhatCameBefore) {
    sim.SetSilent(true);
    const CliRun run = Cli(At("9600", {"scatter", "--live", "--seconds", "30"}));
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "Fixes: 0\n");
    EXPECT_THAT(run.err, HasSubstr("for 10 s"));
}

}  // namespace
}  // namespace orbilux::cli
