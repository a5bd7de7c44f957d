/*
 * Checks monitor --binary against a simulated receiver that puts faults between good binary
 * frames. The printed text is split into lines, and each decoded line is known by the message id
 * it starts with. Grouping by that id shows whether epochs were lost, and pairing lines shows
 * whether the hex dump matches its decoded message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A final newline yields no extra empty line, which the counts and the pairing below rely on.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The value of " offset=" in a decoded line.
long long FieldOf(const std::string& line, const std::string& offset) {
    // The leading space and the "=" keep "19" from matching inside " 119=". The value starts
    // offset.size() + 2 characters on, past both of them, and -1 means the field is absent.
    const auto at = line.find(" " + offset + "=");
    return at == std::string::npos ? -1 : std::stoll(line.substr(at + offset.size() + 2));
}

class BinaryMonitorTest : public CliTest {
protected:
    // The receiver sends binary output, faults between the good frames, five epochs a second.
    void StartBinaryReceiver() {
        // The base SetUp has already started a receiver with other options, so that one is stopped
        // first.
        sim.Stop();
        sim::SimOptions options;
        options.nmeaPeriodMs = 200;
        options.noFixSeconds = 0;
        options.binaryOutput = true;
        options.binaryFaults = true;
        ASSERT_TRUE(sim.Start(options));
    }
};

TEST_F(BinaryMonitorTest, PrintsEveryEpochsMessagesAmongFaults) {
    StartBinaryReceiver();
    const CliRun run = Cli(At("9600", {"monitor", "--binary", "--seconds", "2.5"}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::vector<std::string>> byId;
    for (const std::string& line : Lines(run.out)) {
        byId[line.substr(0, 3)].push_back(line);
    }
    // Exactly four ids: a fault decoded as some other message would add a fifth key.
    ASSERT_EQ(byId.size(), 4u) << run.out;
    const auto& geodetic = byId["A9:"];
    // 2.5 seconds at 200 ms is about 12 epochs; 8 leaves room for a slow start.
    ASSERT_GE(geodetic.size(), 8u) << run.out;
    EXPECT_THAT(geodetic.front(), StartsWith("A9: lat=24.78"));
    EXPECT_THAT(geodetic.front(), HasSubstr(" lon=121.00"));
    // No epoch lost between the first and the last: the time of week steps by the period.
    for (size_t i = 1; i < geodetic.size(); ++i) {
        // A lost epoch would show as a step of 400.
        EXPECT_EQ(FieldOf(geodetic[i], "19") - FieldOf(geodetic[i - 1], "19"), 200)
            << geodetic[i - 1] << "\n"
            << geodetic[i];
    }
    for (const char* id : {"A8:", "AA:", "AC:"}) {
        // The run may begin or end inside an epoch, so counts may differ by one. The casts keep
        // the unsigned subtraction from wrapping.
        EXPECT_LE(std::abs(static_cast<int>(byId[id].size()) - static_cast<int>(geodetic.size())),
                  1)
            << id;
    }
    // Channel entries field by field.
    EXPECT_THAT(byId["AA:"].front(), StartsWith("AA: 1="));
    EXPECT_THAT(byId["AA:"].front(), HasSubstr(" 2="));
    EXPECT_THAT(byId["AA:"].front(), HasSubstr(" 9="));
    EXPECT_TRUE(sim.ReceivedFrames().empty()) << "the monitor sent something";
}

TEST_F(BinaryMonitorTest, HexPutsEachFrameBeforeItsLine) {
    StartBinaryReceiver();
    const CliRun run = Cli(At("9600", {"monitor", "--binary", "--hex", "--seconds", "1.2"}));
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_GE(lines.size(), 8u);
    ASSERT_EQ(lines.size() % 2, 0u);
    for (size_t i = 0; i < lines.size(); i += 2) {
        const std::string& hex = lines[i];
        const std::string& decoded = lines[i + 1];
        // A0 A1, the length, then the id the decoded line names; through the CR.
        EXPECT_THAT(hex, StartsWith("A0A1"));
        EXPECT_EQ(hex.substr(8, 2), decoded.substr(0, 2)) << hex;
        EXPECT_EQ(hex.substr(hex.size() - 2), "0D");
        const size_t length = std::stoul(hex.substr(4, 4), nullptr, 16);
        // Six bytes surround the payload: two at the start, two of length, one after the payload
        // and the CR. A length of 3 thus gives 9 bytes, or 18 digits.
        EXPECT_EQ(hex.size(), (length + 6) * 2) << hex;
    }
}

TEST_F(BinaryMonitorTest, HexAloneIsRefused) {
    const CliRun run = Cli(At("9600", {"monitor", "--hex", "--seconds", "1"}));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("monitor takes --hex only with --binary."));
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace orbilux::cli
