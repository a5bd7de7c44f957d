/*
 * Checks that the simulated receiver can pad each epoch to a fixed number of bytes, keep a
 * transcript of what it sends, and lose and regain its device on signals. The padding and option
 * tests only call functions. The other two run end to end through a HostEnd: one starts a
 * SimReceiver in this process and compares what the host read with the transcript, the other
 * starts the program as a child and steers it with signals.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <thread>

#include "host_end.h"
#include "nmea/nmea_parser.h"
#include "sim/nmea_scenario.h"
#include "sim/sim_command_line.h"
#include "sim/sim_receiver.h"
#include "sim_program.h"
#include "support/file_text.h"

namespace orbilux::sim {
namespace {

using ::testing::HasSubstr;
using testing::HostEnd;

using testing::kSimulator;

TEST(EpochPadding, FillsExactlyWithWholeSentences) {
    struct Case {
        int bytes;
        std::vector<size_t> lengths;
    };
    // The shortest padding sentence has 12 bytes ("$PORBP,", "*", two checksum digits, CR LF) and
    // the longest 82. Where a full sentence would leave a rest of 1 to 11 bytes, the one before
    // the last is made shorter: 83 becomes 71 + 12, as 82 + 1 can't be filled. 1000 is twelve
    // times 82 plus 16.
    const Case cases[] = {
        {-5, {}},
        {0, {}},
        {11, {}},
        {12, {12}},
        {82, {82}},
        {83, {71, 12}},
        {94, {82, 12}},
        {93, {81, 12}},
        {1000, {82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 82, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto lines = PaddingSentences(c.bytes);
        std::vector<size_t> lengths;
        for (const std::string& line : lines) {
            lengths.push_back(line.size());
            EXPECT_TRUE(line.starts_with("$PORBP,")) << line;
            // The length passed leaves out the closing LF.
            EXPECT_TRUE(NmeaParser::IsSentence(reinterpret_cast<const uint8_t*>(line.data()),
                                               static_cast<int>(line.size()) - 1))
                << line;
        }
        EXPECT_EQ(lengths, c.lengths);
    }
}

TEST(EpochPadding, TheCommandLineTakesTheNewOptions) {
    const SimCommandLine line =
        ParseSimCommandLine({"--transcript", "/tmp/t.bin", "--epoch-bytes", "1500"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.options.transcriptPath, "/tmp/t.bin");
    EXPECT_EQ(line.options.epochBytes, 1500);
    EXPECT_THAT(ParseSimCommandLine({"--epoch-bytes", "-1"}).error, HasSubstr("--epoch-bytes"));
    EXPECT_THAT(ParseSimCommandLine({"--transcript"}).error, HasSubstr("needs a value"));
    EXPECT_THAT(ParseSimCommandLine({"--transcript", ""}).error, HasSubstr("needs a file"));
}

class EpochOutputTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_dir); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    const std::filesystem::path m_dir = std::filesystem::path(::testing::TempDir()) /
                                        ("orbilux-epochs-" + std::to_string(::getpid()));
};

TEST_F(EpochOutputTest, PacedPaddedEpochsArriveAsTheTranscriptKeepsThem) {
    const auto transcript = m_dir / "sent.bin";
    SimReceiver receiver;
    SimOptions options;
    // At ten bits a byte, 1500 bytes take about 130 ms at this rate, so a paced epoch fits into
    // its 250 ms period.
    options.lineRate = 115200;
    options.nmeaPeriodMs = 250;
    options.epochBytes = 1500;
    options.lineRateDelay = true;
    options.transcriptPath = transcript.string();
    ASSERT_TRUE(receiver.Start(options));
    HostEnd host;
    ASSERT_TRUE(host.Open(receiver.DevicePath(), 115200));
    ASSERT_TRUE(host.ReadUntil([](const std::string& s) { return s.size() >= 4 * 1500; }, 5000));
    receiver.Stop();
    // After Stop the host still fetches what was on its way, so that both sides of the comparison
    // below are complete.
    host.ReadFor(50);

    const std::string sent = FileText(transcript);
    ASSERT_EQ(sent.size() % 1500, 0u) << sent.size();
    EXPECT_EQ(host.received, sent);
    // At line pace an epoch comes in many small pieces, not in one write.
    EXPECT_GT(host.chunks.size(), 2 * sent.size() / 1500);
    EXPECT_NE(sent.find("\r\n$PORBP,"), std::string::npos);
}

TEST_F(EpochOutputTest, SignalsPullAndPlugTheCableOfTheProgram) {
    const std::string link = (m_dir / "gps").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child must not return into the test runner: if execl fails, _exit ends it with 127
        // and skips the exit handlers it inherited.
        std::freopen("/dev/null", "w", stdout);
        ::execl(kSimulator.c_str(), kSimulator.c_str(), "--link", link.c_str(), "--period", "100",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // access follows the link, so a link whose device is gone counts as absent too.
    const auto exists = [&] { return ::access(link.c_str(), F_OK) == 0; };
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 250 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    };
    const auto hearsNmea = [&] {
        HostEnd host;
        return host.Open(link, 9600) &&
               host.ReadUntil(
                   [](const std::string& s) { return s.find("$GPGGA,") != std::string::npos; },
                   3000);
    };
    ASSERT_TRUE(waitFor(exists));
    HostEnd before;
    ASSERT_TRUE(before.Open(link, 9600));

    ::kill(pid, SIGUSR1);
    // The predicate ignores the text: once a read finds the device gone, ReadSome sets gone and
    // returns false, and ReadUntil then asks the predicate one last time.
    EXPECT_TRUE(before.ReadUntil([&](const std::string&) { return before.gone; }, 3000));
    EXPECT_TRUE(waitFor([&] { return !exists(); }));

    ::kill(pid, SIGUSR2);
    ASSERT_TRUE(waitFor(exists));
    EXPECT_TRUE(hearsNmea());

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace orbilux::sim
