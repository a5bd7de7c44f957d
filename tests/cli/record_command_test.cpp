/*
 * Runs the record command against the simulated receiver and compares the file it leaves with the
 * summary it prints. The plain tests call Cli() and wait for it to end; the unplug tests run it on
 * a second thread while the test thread disconnects and reconnects the receiver. Files live in the
 * test's m_config folder, which SetUp() creates before a command writes there. The printed size is
 * checked against the file itself, because the amount recorded depends on timing. The last test
 * puts the monitor command through the same loss of the receiver.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "cli_fixture.h"
#include "link/link_controller.h"
#include "support/file_text.h"
#include "tools/track_conversion.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Gives the tests a folder that exists and paths inside it. Derived fixtures have to call this
// SetUp() before they place anything there.
class RecordCommandTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        std::filesystem::create_directories(m_config);
    }

    std::string Path(const std::string& name) const { return (m_config / name).string(); }
    // Size of `path` now, 0 while it does not exist.
    static uintmax_t SizeNow(const std::string& path) {
        // The overload taking an error code does not throw for a missing file. It returns the
        // largest uintmax_t then, which would look like a huge recording, so the error is tested
        // and turned into 0.
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        return error ? 0 : size;
    }
};

TEST_F(RecordCommandTest, RecordsWhatArrivesAndPrintsTheFileAndItsSize) {
    const std::string file = Path("NMEA.txt");
    const CliRun run = Cli(At("9600", {"record", file, "--seconds", "1"}));
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string text = FileText(file);
    ASSERT_FALSE(text.empty());
    // The size comes from the file just read, so the check holds however many sentences fit into
    // the second.
    EXPECT_EQ(run.out, "File: " + file + "\nSize: " + std::to_string(text.size()) + " Bytes\n");
    EXPECT_THAT(text, HasSubstr("$GPGGA,"));
    // The recording ends on a whole line, not in the middle of a sentence.
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(sim.BytesReceived(), 0) << "record sent something";
    EXPECT_EQ(run.err, "");
}

// The GPX beside the recording is the track of exactly the lines recorded.
TEST_F(RecordCommandTest, GpxBesideTheRecordingHoldsItsFixes) {
    const std::string file = Path("drive.txt");
    // --gpx takes no name: the track's path is the recording's with its extension replaced,
    // drive.txt giving drive.gpx.
    const std::string gpx = Path("drive.gpx");
    const CliRun run = Cli(At("9600", {"record", file, "--gpx", "--seconds", "2"}));
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string text = FileText(file);
    ASSERT_THAT(text, HasSubstr("$GPGGA,"));
    const std::string converted = Path("converted.gpx");
    // Converting the finished recording separately gives the reference. Points and bytes must both
    // agree, so a fix lost or added while recording live would show up.
    const KmlConversionResult result =
        ConvertNmeaToTrack(file, converted, TrackOutput{TrackFormat::Gpx});
    ASSERT_TRUE(result.Ok());
    EXPECT_GE(result.points, 3) << run.out;
    EXPECT_EQ(run.out, "File: " + file + "\nSize: " + std::to_string(text.size()) +
                           " Bytes\nGPX: " + gpx + "\nPoints: " + std::to_string(result.points) +
                           "\n");
    EXPECT_EQ(FileText(gpx), FileText(converted));
    // The closing tag shows that the track was finished, not just written point by point.
    EXPECT_TRUE(FileText(gpx).ends_with("</gpx>\r\n"));
}

TEST_F(RecordCommandTest, NothingArrivedIsExitThreeWithTheFileLeftEmpty) {
    sim.SetSilent(true);
    const std::string file = Path("silent.txt");
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the run. Finding the file empty afterwards proves that it was truncated, not merely left
    // uncreated.
    std::ofstream(file) << "old contents";
    const CliRun run = Cli(At("9600", {"record", file, "--seconds", "0.5"}));
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "File: " + file + "\nSize: 0 Bytes\n");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(FileText(file), "");
    EXPECT_THAT(run.err, HasSubstr("nothing arrived from"));
}

TEST_F(RecordCommandTest, FailuresAreExitOneWithTheReason) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string said;
        // Whether the File and Size lines are expected. They appear for the full disk, where the
        // output was opened before writing failed, and not when the file or the port could not be
        // opened.
        bool printsSize;
    };
    const std::string kept = Path("kept.txt");
    // /dev/full is a Linux device that opens normally and fails writes with "No space left on
    // device", so it reaches the write error without filling a disk.
    const Case cases[] = {
        {"uncreatable file", At("9600", {"record", "/nonexistent-orbilux/x.txt", "--seconds", "1"}),
         "Cannot create /nonexistent-orbilux/x.txt: No such file or directory", false},
        {"port that cannot be opened",
         {"--port", "/dev/orbilux-no-such-port", "--baud", "9600", "record", kept, "--seconds",
          "1"},
         "/dev/orbilux-no-such-port does not exist",
         false},
        {"full disk", At("9600", {"record", "/dev/full", "--seconds", "3"}),
         "Cannot write /dev/full: No space left on device", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, though only the port case names this file. Its text must
        // survive there, which requires the port to be opened before the recording is truncated.
        std::ofstream(kept) << "keep me";
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.said));
        EXPECT_EQ(run.out.starts_with("File: "), c.printsSize) << run.out;
        EXPECT_EQ(FileText(kept), "keep me");
    }
}

TEST_F(RecordCommandTest, RefusedInputOpensNothingAndCreatesNoFile) {
    const std::string file = Path("refused.txt");
    // The cases cover a missing, empty or second file name, durations that are zero, negative, not
    // a number or absent, and an option record does not take. The last has a valid global option
    // but still no file.
    const std::vector<std::vector<std::string>> cases = {
        {"record"},
        {"record", file, "--seconds", "0"},
        {"record", file, "--seconds", "-2"},
        {"record", file, "--seconds", "soon"},
        {"record", file, "--seconds"},
        {"record", file, "--status"},
        {"record", file, "second.txt"},
        {"record", ""},
        {"--no-reconnect", "record"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliRun run = Cli(At("9600", args));
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("orbilux-cli: "));
        EXPECT_EQ(run.out, "");
        // Existence is tested rather than size, since an empty file left by a refused command
        // would be wrong as well.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
}

// Adds a path named "gps" through which the command reaches the receiver, and the steps that take
// the receiver away while a command is running.
class RecordUnplugTest : public RecordCommandTest {
protected:
    void SetUp() override {
        // The base has to run first, because it creates the folder that the link is placed in.
        RecordCommandTest::SetUp();
        link = Path("gps");
        ASSERT_TRUE(sim.LinkTo(link));
    }
    void TearDown() override {
        RecordCommandTest::TearDown();
        // Removing a path that no longer exists is not an error, so this works whether or not the
        // link is still there.
        std::filesystem::remove(link);
    }

    // Runs `args` and pulls the cable once `file` has grown; plugs it back in unless told not to.
    CliRun RunAndUnplug(const std::vector<std::string>& args, const std::string& file, bool replug,
                        uintmax_t* sizeAtReplug = nullptr) {
        // The lambda holds args by reference. That is sound because get() below waits for the
        // thread before this function returns.
        auto run = std::async(std::launch::async, [&] { return Cli(args); });
        // Growth of the file proves that the port is open and data is flowing. Unplugging earlier
        // would test a failed start instead of a lost receiver.
        EXPECT_TRUE(Eventually([&] { return SizeNow(file) > 0; }));
        sim.Unplug();
        if (replug) {
            // Leaves the command time to notice the loss and to write what it had already
            // received, so the size taken next is a fair baseline.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            // Taken before the receiver is back; any later and new data could be counted as old.
            if (sizeAtReplug) {
                *sizeAtReplug = SizeNow(file);
            }
            EXPECT_TRUE(sim.Replug());
        }
        EXPECT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        return run.get();
    }

    std::string link;
};

TEST_F(RecordUnplugTest, WithReconnectTheRecordingGoesOnIntoTheSameFile) {
    const std::string file = Path("across.txt");
    uintmax_t atReplug = 0;
    // Four seconds have to cover the start, the 400 ms gap and the reconnection, and still leave
    // time to record more.
    const CliRun run =
        RunAndUnplug({"--port", link, "--baud", "9600", "record", file, "--seconds", "4"}, file,
                     true, &atReplug);
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared as a whole: one waiting line and one line for the return, with no repeats while
    // waiting.
    EXPECT_EQ(run.err, ReceiverWaitingMessage(link) + "\n" + ReceiverBackMessage(link) + "\n");
    const auto size = std::filesystem::file_size(file);
    // The margin of 200 bytes keeps a small remainder written late from passing as recording
    // resumed.
    EXPECT_GT(size, atReplug + 200) << "nothing recorded after the receiver came back";
    EXPECT_EQ(run.out, "File: " + file + "\nSize: " + std::to_string(size) + " Bytes\n");
    EXPECT_EQ(sim.BytesReceived(), 0);
}

TEST_F(RecordUnplugTest, WithoutReconnectTheReceiverGoingAwayIsExitOne) {
    const std::string file = Path("gone.txt");
    // There is no --seconds here, so the loss of the receiver is what has to end the command.
    const CliRun run = RunAndUnplug(
        {"--no-reconnect", "--port", link, "--baud", "9600", "record", file}, file, false);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(ReceiverGoneMessage(link)));
    EXPECT_THAT(run.err, Not(HasSubstr("Waiting")));
    // What was recorded before the loss is kept and still reported, although the status is 1.
    EXPECT_EQ(run.out, "File: " + file + "\nSize: " + std::to_string(SizeNow(file)) + " Bytes\n");
}

TEST_F(RecordUnplugTest, TheMonitorWaitsForTheReceiverToo) {
    auto run = std::async(std::launch::async, [&] {
        return Cli({"--port", link, "--baud", "9600", "monitor", "--seconds", "3"});
    });
    // The monitor writes no file to watch, so a fixed delay stands in for it. 600 ms before and
    // 400 ms without the receiver leave about two of the three seconds for it to return.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    sim.Unplug();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(sim.Replug());
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const CliRun monitor = run.get();
    EXPECT_EQ(monitor.status, 0) << monitor.err;
    EXPECT_EQ(monitor.err, ReceiverWaitingMessage(link) + "\n" + ReceiverBackMessage(link) + "\n");
    EXPECT_THAT(monitor.out, HasSubstr("$GPGGA,"));
}

}  // namespace
}  // namespace orbilux::cli
