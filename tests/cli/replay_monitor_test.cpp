#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "sim/nmea_replay.h"

namespace orbilux::cli {
namespace {

// The lines `text` holds that start with '$', without their line ends.
std::vector<std::string> SentenceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] == '$') {
            lines.push_back(line);
        }
    }
    return lines;
}

// A capture played in a loop: what the monitor prints is the capture's sentences in their order,
// a whole round and more of them, nothing left out, nothing added.
TEST_F(CliTest, MonitorShowsAReplayedCaptureInOrder) {
    const std::string capture = ORBILUX_TEST_DATA "/nmea/gpsd__holux-gm-210.log";
    std::string error;
    const auto recording = sim::LoadReplayRecording(capture, error);
    ASSERT_NE(recording, nullptr) << error;
    std::string played;
    for (const sim::ReplayEpoch& epoch : recording->epochs) {
        played += epoch.bytes;
    }
    const std::vector<std::string> round = SentenceLines(played);
    ASSERT_EQ(round.size(), 40u);

    sim.Stop();
    sim::SimOptions options;
    options.replay = recording;
    // A round of the capture's twelve epochs takes 1.2 s.
    options.replaySpeed = 10;
    options.replayLoop = true;
    ASSERT_TRUE(sim.Start(options));
    const CliRun run = Cli(At("9600", {"monitor", "--seconds", "3.5"}));
    EXPECT_EQ(run.status, 0) << run.err;

    std::vector<std::string> shown = SentenceLines(run.out);
    // The line being read when the monitor stopped may be cut.
    if (!shown.empty()) {
        shown.pop_back();
    }
    ASSERT_GT(shown.size(), round.size()) << run.out;
    bool inOrder = false;
    for (size_t offset = 0; offset < round.size() && !inOrder; ++offset) {
        inOrder = true;
        for (size_t i = 0; i < shown.size() && inOrder; ++i) {
            inOrder = shown[i] == round[(offset + i) % round.size()];
        }
    }
    EXPECT_TRUE(inOrder) << run.out;
}

}  // namespace
}  // namespace orbilux::cli
