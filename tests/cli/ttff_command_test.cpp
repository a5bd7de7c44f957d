/*
 * Times how long the receiver takes to fix again after hot, warm and cold restarts, as the ttff
 * command reports it in rows, a summary and a CSV file. SetUp() switches to real time and starts a
 * receiver with known search times, and a test may replace it before running the command.
 * RowTimes() reads the printed rows and RestartFrames() the restart commands received, so what was
 * reported can be held against what was sent. The Ctrl-C test runs the command on a second thread
 * and uses those frames to choose its moment.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "cli_fixture.h"
#include "support/file_text.h"

namespace orbilux::cli {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using Reply = sim::SimReceiver::Reply;

// The receiver's own search times are real time, so the link clock runs at its real pace here.
class TtffCommandTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        SetClock(nullptr);
        // Replaces the receiver the base class started: a cold start takes one second, and there
        // is a fix from the beginning for the command to settle on.
        Restart(1.0, 0);
    }

    // A receiver that fixes at once after power-up and `coldSeconds` after a cold start.
    void Restart(double coldSeconds, int noFixSeconds) {
        sim.Stop();
        sim::SimOptions options;
        options.lineRate = 9600;
        options.nmeaPeriodMs = 200;
        options.noFixSeconds = noFixSeconds;
        options.ttffColdSeconds = coldSeconds;
        options.ttffWarmSeconds = 0.2;
        options.ttffHotSeconds = 0;
        ASSERT_TRUE(sim.Start(options));
    }

    std::vector<std::vector<uint8_t>> RestartFrames() const {
        std::vector<std::vector<uint8_t>> frames;
        for (const auto& frame : sim.ReceivedFrames()) {
            // Payloads begin with their message id, and 0x01 is the restart. Other frames are left
            // out so that the size of the result is the number of restarts.
            if (frame[0] == 0x01) {
                frames.push_back(frame);
            }
        }
        return frames;
    }

    std::string CsvPath() const { return (m_config / "ttff.csv").string(); }
};

// The "Run N: MODE X s" rows' seconds, in order; -1 for a row without a fix.
std::vector<std::string> RowTimes(const std::string& out, const std::string& mode) {
    // The third group is matched only in rows that have a time; the callers see the text "no fix"
    // for the others.
    static const std::regex kRow(R"(^Run (\d+): (\w+) (?:([0-9]+\.[0-9]) s|no fix after \d+ s)$)");
    std::vector<std::string> times;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // A row counts only if its number is the next one expected: after Run 1, just Run 2 is
        // taken. Rows repeated, skipped or out of order therefore make the result shorter and fail
        // the size checks.
        if (std::regex_match(line, match, kRow) && match[2] == mode &&
            match[1] == std::to_string(times.size() + 1)) {
            times.push_back(match[3].matched ? match[3].str() : "no fix");
        }
    }
    return times;
}

// Joins two bytes, high byte first, and reads them as signed: 09 60 gives 2400, and FF 9C gives
// -100. Both at and at + 1 have to lie within the payload.
int16_t Signed16(const std::vector<uint8_t>& payload, size_t at) {
    return static_cast<int16_t>(payload[at] << 8 | payload[at + 1]);
}

TEST_F(TtffCommandTest, ColdStartsAreTimedFromTheAckAndSummarised) {
    // This fixture does not create the folder itself, and the CSV file needs it to exist.
    std::filesystem::create_directories(m_config);
    const CliRun run =
        Cli(At("9600", {"ttff", "cold", "--runs", "3", "--settle", "1", "--csv", CsvPath()}));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> times = RowTimes(run.out, "cold");
    ASSERT_EQ(times.size(), 3u) << run.out;
    for (const std::string& time : times) {
        // Five epochs of 200 ms without a fix, then the fix in the next one.
        EXPECT_GE(std::stod(time), 0.9) << run.out;
        // The search takes about 1.0 s. The lower limit allows for rounding to a tenth and the
        // upper one for the next epoch, its transfer and a busy machine.
        EXPECT_LE(std::stod(time), 1.8) << run.out;
    }
    // Compared as numbers, because as text "10.0" would sort before "9.5". The strings themselves
    // are kept, so the summary has to show the same digits as the rows. The size check above
    // guarantees that there is something to point at.
    const auto [shortest, longest] = std::minmax_element(
        times.begin(), times.end(),
        [](const std::string& a, const std::string& b) { return std::stod(a) < std::stod(b); });
    EXPECT_THAT(run.out, HasSubstr("TTFF cold: runs 3, fixed 3, min " + *shortest + " s, median "));
    EXPECT_THAT(run.out, HasSubstr(" s, max " + *longest + " s\n"));

    // Each run restarted as the Cold Start button does: the fixed position.
    const auto frames = RestartFrames();
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame[1], 3) << "cold";
        // Latitude starts at byte 9 and longitude at byte 11, in hundredths of a degree: 2400 is
        // 24.00 and 12100 is 121.00.
        EXPECT_EQ(Signed16(frame, 9), 2400);
        EXPECT_EQ(Signed16(frame, 11), 12100);
    }

    const std::string csv = FileText(CsvPath());
    std::vector<std::string> rows;
    // Cuts at CR LF, and text after the last one is dropped. Four rows thus mean a header and
    // three runs, all properly ended.
    for (size_t start = 0, end; (end = csv.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        rows.push_back(csv.substr(start, end - start));
    }
    ASSERT_EQ(rows.size(), 4u) << csv;
    EXPECT_EQ(rows[0], "run,mode,start_utc,ttff_s,latitude,longitude,satellites_used");
    // The groups are run number, seconds, latitude, longitude and satellites. The position has to
    // start with 24.7 and 121.0, which tells the receiver's own fix from the 24.00 sent in the
    // restart.
    static const std::regex kCsvRow(
        R"((\d),cold,20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ,([0-9.]+),(24\.7\d+),(121\.0\d+),(\d+))");
    for (size_t i = 1; i < rows.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(rows[i], match, kCsvRow)) << rows[i];
        EXPECT_EQ(match[1], std::to_string(i));
        // Compared as text, so the file and the printed row must agree to the digit.
        EXPECT_EQ(match[2], times[i - 1]);
        EXPECT_GT(std::stoi(match[5]), 3) << "satellites used";
    }
}

TEST_F(TtffCommandTest, WarmStartSendsTheLastFixAsTheRestartDialogWould) {
    const CliRun run = Cli(At("9600", {"ttff", "warm", "--runs", "1", "--settle", "0"}));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(RowTimes(run.out, "warm").size(), 1u) << run.out;
    const auto frames = RestartFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][1], 2) << "warm";
    // The simulated drive circles near 24.78 N 121.00 E, GGA's altitude near 100 m: whole
    // degrees × 100 (not the dialog's 25° 124°) and metres.
    EXPECT_EQ(Signed16(frames[0], 9), 2500);
    // The position is rounded to whole degrees before scaling: 24.78 becomes 25 and is sent as
    // 2500, while 121.00 stays 121 and is sent as 12100.
    EXPECT_EQ(Signed16(frames[0], 11), 12100);
    EXPECT_NEAR(Signed16(frames[0], 13), 100, 5);
}

// A receiver that reports its position only as GN (GPS and GLONASS): its fixes are seen when the
// "talkers" setting takes every talker, as the live status takes them.
TEST_F(TtffCommandTest, FixesOfEveryTalkerCountWhenTheSettingTakesThem) {
    // Stops the receiver SetUp() started, which lacks the option for GN sentences.
    sim.Stop();
    sim::SimOptions options;
    options.nmeaPeriodMs = 200;
    options.noFixSeconds = 0;
    options.ttffColdSeconds = 0.6;
    options.gpsAndGlonass = true;
    ASSERT_TRUE(sim.Start(options));
    std::filesystem::create_directories(m_config / "Norvane");
    // Has to be written before the run, which takes the setting from this file. The temporary
    // stream is closed by the end of the statement.
    std::ofstream(m_config / "Norvane" / "GPS.conf") << "[General]\ntalkers=all\n";
    const CliRun run = Cli(At("9600", {"ttff", "cold", "--runs", "2", "--settle", "1"}));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> times = RowTimes(run.out, "cold");
    ASSERT_EQ(times.size(), 2u) << run.out;
    // The size alone proves little, as rows without a fix are counted in it too.
    EXPECT_THAT(times, Not(Contains("no fix"))) << run.out;
}

TEST_F(TtffCommandTest, RunsWithoutAFixWithinTheTimeoutExitThree) {
    // Fixed before the first restart, then never again.
    Restart(3600, 0);
    // With no fix to come, the three seconds given here are what ends a run.
    const CliRun run =
        Cli(At("9600", {"ttff", "cold", "--runs", "2", "--timeout", "3", "--settle", "1"}));
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("Run 1: cold no fix after 3 s\n"));
    // The second run found no fix to settle on: it sends nothing and counts as no fix.
    EXPECT_THAT(run.out, HasSubstr("Run 2: cold no fix after 3 s\n"));
    // The line ends right after the count: with no times there is no minimum, median or maximum to
    // print.
    EXPECT_THAT(run.out, HasSubstr("TTFF cold: runs 2, fixed 0\n"));
    EXPECT_EQ(RestartFrames().size(), 1u);
}

TEST_F(TtffCommandTest, ANackEndsTheSeriesWithTwo) {
    sim.SetReply(0x01, Reply::Nack);
    // Three runs are asked for so that going on after the refusal would be visible. The refused
    // restart is not a run, hence "runs 0".
    const CliRun run = Cli(At("9600", {"ttff", "hot", "--runs", "3", "--settle", "0"}));
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_THAT(run.out, Not(HasSubstr("Run 1:")));
    EXPECT_THAT(run.out, HasSubstr("TTFF hot: runs 0, fixed 0\n"));
    EXPECT_THAT(run.err, HasSubstr("NACK"));
    EXPECT_EQ(RestartFrames().size(), 1u) << "no restart after the refusal";
}

TEST_F(TtffCommandTest, CtrlCKeepsTheRunsSoFarAndSendsNothingMore) {
    std::filesystem::create_directories(m_config);
    std::atomic<bool> stop{false};
    // The command gets its own thread because this one has to watch the receiver and set the flag
    // while it is running.
    auto running = std::async(std::launch::async, [&] {
        return Cli(At("9600", {"ttff", "cold", "--runs", "5", "--settle", "0", "--csv", CsvPath()}),
                   &stop);
    });
    // The second restart went out: the first run is done.
    ASSERT_TRUE(Eventually([&] { return RestartFrames().size() == 2; }, std::chrono::seconds(10)));
    stop = true;
    const CliRun run = running.get();
    // 128 plus the number of SIGINT, as a shell reports a program ended by Ctrl-C.
    EXPECT_EQ(run.status, 130) << run.err;
    // The second run was cut short, so it gets no row and does not enter the summary.
    EXPECT_EQ(RowTimes(run.out, "cold").size(), 1u) << run.out;
    EXPECT_THAT(run.out, HasSubstr("TTFF cold: runs 1, fixed 1, min "));
    const std::string csv = FileText(CsvPath());
    // Two line ends: the header and the finished run. Rows are thus kept even though the series
    // was broken off.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
    // Longer than the one-second cold start, so a series still going on would have sent its third
    // restart by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(RestartFrames().size(), 2u) << "a restart after Ctrl-C";
}

TEST_F(TtffCommandTest, RefusedInputSendsNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* complaint;
    };
    // "2x" must not pass as 2. A settle time of -1 is refused although 0 is accepted in other
    // tests. The CSV file is opened before the first restart, so a path that cannot be created
    // costs the receiver nothing.
    const Case cases[] = {
        {{"ttff", "cold", "--runs", "0"}, "refuses '--runs 0'"},
        {{"ttff", "cold", "--runs", "2x"}, "refuses '--runs 2x'"},
        {{"ttff", "hot", "--timeout", "0"}, "refuses '--timeout 0'"},
        {{"ttff", "warm", "--settle", "-1"}, "refuses '--settle -1'"},
        {{"ttff", "cold", "--csv", "/nonexistent-folder/ttff.csv"},
         "Cannot create /nonexistent-folder/ttff.csv"},
        {{"ttff", "lukewarm"}, "hot, warm or cold"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, 1) << c.args[2];
        EXPECT_THAT(run.err, HasSubstr(c.complaint)) << c.args[2];
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
}

}  // namespace
}  // namespace orbilux::cli
