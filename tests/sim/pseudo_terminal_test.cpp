#include "sim/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_end.h"

namespace orbilux::sim {
namespace {

using testing::HostEnd;

TEST(PseudoTerminal, ReportsTheRateTheHostSet) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    HostEnd host;
    for (int rate : {19200, 115200, 4800}) {
        ASSERT_TRUE(host.Open(pty.SlavePath(), rate));
        EXPECT_EQ(pty.HostLineRate(), rate);
        host.Close();
        // The setting outlives the host's handle, as a real port's does.
        EXPECT_EQ(pty.HostLineRate(), rate);
    }
}

TEST(PseudoTerminal, CarriesBytesBothWays) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    HostEnd host;
    ASSERT_TRUE(host.Open(pty.SlavePath(), 9600));
    ASSERT_TRUE(pty.Write("$GPZDA\r\n"));
    EXPECT_TRUE(host.ReadUntil([](const std::string& s) { return s == "$GPZDA\r\n"; }, 1000))
        << host.received;

    ASSERT_TRUE(host.Write({0xA0, 0xA1, 0x0D, 0x0A}));
    std::vector<uint8_t> got;
    uint8_t buffer[16];
    for (int tries = 0; tries < 50 && got.size() < 4; ++tries) {
        const int n = pty.Read(buffer, sizeof buffer, 20);
        ASSERT_GE(n, 0);
        got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(got, (std::vector<uint8_t>{0xA0, 0xA1, 0x0D, 0x0A}));
}

TEST(PseudoTerminal, WritesGoOnWhenNobodyReads) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    const std::string block(1000, 'x');
    // Far more than the line holds: a receiver keeps talking, the surplus is lost.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(pty.Write(block)) << "write " << i;
    }
    // A host that opens now finds a few kilobytes of old data, not all that was said.
    HostEnd host;
    ASSERT_TRUE(host.Open(pty.SlavePath(), 9600));
    host.ReadFor(200);
    EXPECT_LE(host.received.size(), 16384u);
}

TEST(PseudoTerminal, ClosingMakesTheHostLoseTheDevice) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    const std::string link = ::testing::TempDir() + "orbilux_pty_link" + std::to_string(::getpid());
    ASSERT_TRUE(pty.LinkTo(link));
    HostEnd host;
    ASSERT_TRUE(host.Open(link, 9600));
    pty.Close();
    EXPECT_TRUE(host.ReadUntil([&](const std::string&) { return host.gone; }, 1000));
    EXPECT_TRUE(host.goneErrno == 0 || host.goneErrno == EIO) << host.goneErrno;
    EXPECT_NE(::access(link.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace orbilux::sim
