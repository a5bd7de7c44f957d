#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(CliTest, APortGivenByPathIsTheDefaultOfTheNextRun) {
    const std::vector<std::string> restart = {"restart", "hot", "--utc", "2009-05-06T07:08:09"};
    const CliRun first = Cli(At("9600", restart));
    ASSERT_EQ(first.status, 0) << first.err;

    // A new process: the map knows only what the settings file says.
    GlobalPortMap().ResetToDefaults();
    const CliRun next = Cli(restart);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_THAT(next.err + next.out, Not(HasSubstr("has no device")));
    EXPECT_EQ(sim.FramesReceived(0x01), 2);
}

}  // namespace
}  // namespace orbilux::cli
