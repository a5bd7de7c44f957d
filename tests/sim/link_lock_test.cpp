/*
 * Checks that a link path belongs to one simulator at a time, both within a process and between
 * processes. LinkTo claims the path and points it at the receiver's device, and another claim
 * fails until the owner stops or dies. The fixture gives each test a path of its own, and Target
 * reads the link to show who holds it.
 */
#include "sim/link_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sim/sim_receiver.h"
#include "sim_program.h"

namespace orbilux::sim {
namespace {

using testing::kSimulator;

class LinkLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("orbilux-link-lock-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        link = (m_dir / "gps0").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Where the link points, "" when there is none.
    std::string Target() const {
        // The overload with an error_code gives an empty path instead of throwing. read_symlink
        // doesn't need the target to exist, so a link left behind by a killed simulator can still
        // be read.
        std::error_code error;
        return std::filesystem::read_symlink(link, error).string();
    }

    std::filesystem::path m_dir;
    std::string link;
};

TEST_F(LinkLockTest, ARunningSimulatorKeepsItsLinkUntilItStops) {
    SimReceiver first;
    SimReceiver second;
    ASSERT_TRUE(first.Start({}));
    ASSERT_TRUE(second.Start({}));
    ASSERT_TRUE(first.LinkTo(link));

    // Cleared first, so that EBUSY can only come from the call below.
    errno = 0;
    EXPECT_FALSE(second.LinkTo(link));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(Target(), first.DevicePath());

    // An unplugged receiver comes back on the same link, so the path stays claimed meanwhile.
    first.Unplug();
    EXPECT_FALSE(second.LinkTo(link));
    ASSERT_TRUE(first.Replug());
    EXPECT_EQ(Target(), first.DevicePath());

    first.Stop();
    ASSERT_TRUE(second.LinkTo(link)) << std::strerror(errno);
    EXPECT_EQ(Target(), second.DevicePath());
    second.Stop();
    // An orderly stop leaves no lock file next to the link.
    EXPECT_FALSE(std::filesystem::exists(link + ".lock"));
}

TEST_F(LinkLockTest, TheProgramRefusesALiveLinkAndTakesOverOneAKilledSimulatorLeft) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execl(kSimulator.c_str(), kSimulator.c_str(), "--link", link.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait for the first simulator to make its link (bounded, so a broken build fails, not hangs).
    for (int i = 0; i < 500 && Target().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string firstDevice = Target();
    ASSERT_FALSE(firstDevice.empty()) << "the first simulator made no link";

    const std::string errors = (m_dir / "second.err").string();
    // system returns only when the second program has ended, so the refusal must make it exit and
    // not just complain. Status 1 is the program's own; the shell would give 127 for a program it
    // can't find.
    const int status =
        std::system((kSimulator + " --link " + link + " >/dev/null 2>" + errors).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::stringstream said;
    said << std::ifstream(errors).rdbuf();
    EXPECT_EQ(said.str(), "orbilux-sim: " + link + " is in use by another simulator.\n");
    EXPECT_EQ(Target(), firstDevice) << "the second simulator took the link over";

    // Killed, the first leaves its link and lock file behind; the next simulator takes both.
    ::kill(pid, SIGKILL);
    // Waiting for the child makes sure that it is dead and has let go of its files before the next
    // claim. Right after kill it could still hold the lock.
    int ignored = 0;
    ::waitpid(pid, &ignored, 0);
    EXPECT_EQ(Target(), firstDevice);
    SimReceiver next;
    ASSERT_TRUE(next.Start({}));
    ASSERT_TRUE(next.LinkTo(link)) << std::strerror(errno);
    EXPECT_EQ(Target(), next.DevicePath());
}

}  // namespace
}  // namespace orbilux::sim
