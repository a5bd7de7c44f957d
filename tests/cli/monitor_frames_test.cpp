#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;

class MonitorFramesTest : public CliTest {
protected:
    std::filesystem::path Transcript() const { return m_config.string() + "-sent.txt"; }
    void TearDown() override {
        CliTest::TearDown();
        std::filesystem::remove(Transcript());
    }
};

TEST_F(MonitorFramesTest, PrintsEachLineAsARowInTheOrderTheReceiverSentThem) {
    sim.Stop();
    sim::SimOptions options;
    options.nmeaPeriodMs = 200;
    options.noFixSeconds = 0;
    options.transcriptPath = Transcript().string();
    ASSERT_TRUE(sim.Start(options));
    const CliRun run = Cli(At("9600", {"monitor", "--frames", "--seconds", "3"}));
    ASSERT_EQ(run.status, 0) << run.err;
    sim.Stop();

    // "    12345 < GPGGA        $GPGGA,...": time, direction, kind, text.
    const std::regex rowShape(R"(^ *(\d+) ([<>]) (\S+) +(.*)$)");
    std::istringstream lines(run.out);
    std::vector<std::string> texts;
    unsigned long lastMs = 0;
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        std::smatch row;
        ASSERT_TRUE(std::regex_match(line, row, rowShape)) << line;
        // Monitoring sends nothing.
        EXPECT_EQ(row[2], "<") << line;
        const unsigned long ms = std::stoul(row[1]);
        EXPECT_GE(ms, lastMs) << line;
        lastMs = ms;
        // The first line may be the tail of a sentence the link came in the middle of.
        if (rows > 0) {
            const std::string text = row[4];
            ASSERT_GE(text.size(), 7u) << line;
            EXPECT_EQ(row[3], text.substr(1, 5)) << line;
            texts.push_back(text);
        }
    }
    // Three seconds of five epochs a second, each of several sentences.
    ASSERT_GE(texts.size(), 30u) << run.out;
    // Every sentence, none left out, none changed, in the order sent.
    std::ifstream file(Transcript(), std::ios::binary);
    const std::string sent((std::istreambuf_iterator<char>(file)), {});
    std::string printed;
    for (const std::string& text : texts) {
        printed += text + "\r\n";
    }
    EXPECT_THAT(sent, HasSubstr(printed));
}

TEST_F(MonitorFramesTest, RefusesToMixRowsWithOtherOutput) {
    for (const char* other : {"--status", "--hex"}) {
        const CliRun run = Cli(At("9600", {"monitor", "--frames", other, "--seconds", "1"}));
        EXPECT_EQ(run.status, 1) << other;
        EXPECT_THAT(run.err, HasSubstr("--frames alone")) << other;
        EXPECT_EQ(run.out, "") << other;
    }
}

}  // namespace
}  // namespace orbilux::cli
