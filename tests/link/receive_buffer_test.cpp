// The port's receive buffer: bytes a read took from the driver but did not hand out yet still
// count as queued, are purged with the driver's queue, and continue the next line; and a read
// blocked on an empty buffer ends at once when asked to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/clock.h"
#include "link/port_map.h"
#include "link/serial_port.h"
#include "link_fixture.h"
#include "sim/pseudo_terminal.h"
#include "support/eventually.h"

namespace orbilux {
namespace {

using ::testing::ElementsAreArray;

constexpr int kBufferSlot = 61;
constexpr int kBufferBaud9600 = 1;

std::string BufferText(const uint8_t* data, int length) {
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
}

class ReceiveBufferTest : public ::testing::Test {
public:  // the cases' actions reach the line and the port through the fixture
    void SetUp() override {
        SetClock(nullptr);
        g_abortTransfer = false;
        ASSERT_TRUE(pty.Open());
        GlobalPortMap().Assign(kBufferSlot, pty.SlavePath());
        ASSERT_EQ(port.Open(kBufferSlot, kBufferBaud9600), 1) << port.LastOpenErrorText();
    }
    void TearDown() override {
        g_abortTransfer = false;
        GlobalPortMap().ResetToDefaults();
    }

    // Sends `text` and waits (bounded) until the port counts it all as queued.
    void SendQueued(const std::string& text) {
        const int before = port.QueuedBytes();
        ASSERT_TRUE(pty.Write(text));
        ASSERT_TRUE(test::Eventually(
            [&] { return port.QueuedBytes() >= before + static_cast<int>(text.size()); }));
    }

    // Calls ReadLine until a call returns 0; the counted text of each call.
    std::vector<std::string> ReadLines(int maximum) {
        std::vector<std::string> lines;
        std::vector<uint8_t> buffer(static_cast<size_t>(maximum) + 1);
        for (;;) {
            const int count = port.ReadLine(buffer.data(), maximum);
            if (count <= 0) {
                return lines;
            }
            lines.push_back(BufferText(buffer.data(), count));
        }
    }

    sim::PseudoTerminal pty;
    CSerialPort port;
};

// The first line's read takes the second line into the buffer too; what then happens to it.
TEST_F(ReceiveBufferTest, BufferedBytesCountAsQueuedAndGoWithAPurge) {
    struct Case {
        const char* name;
        std::function<void(ReceiveBufferTest&)> then;
        int queuedAfter;
        std::vector<std::string> linesAfter;
    };
    const std::vector<Case> cases = {
        {"nothing: the buffered line comes next",
         [](ReceiveBufferTest&) {},
         5 + 7,
         {"DEF\r", "LATER\r"}},
        {"PurgeInput empties the buffer too",
         [](ReceiveBufferTest& t) { t.port.PurgeInput(); },
         7,
         {"LATER\r"}},
        {"an overrun counts the buffered bytes",
         [](ReceiveBufferTest& t) {
             // 5 buffered and 996 in the driver: more than 1000 queued in all.
             t.SendQueued(std::string(996, 'x'));
             uint8_t byte = 0;
             EXPECT_EQ(t.port.ReadBytes(&byte, 1), 0);
         },
         7,
         {"LATER\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.PurgeInput();
        SendQueued("ABC\r\nDEF\r\n");
        uint8_t buffer[16] = {};
        ASSERT_EQ(port.ReadLine(buffer, 16), 4);
        ASSERT_EQ(port.QueuedBytes(), 5) << "the driver's queue and the buffer together";

        c.then(*this);
        SendQueued("LATER\r\n");
        EXPECT_EQ(port.QueuedBytes(), c.queuedAfter);
        EXPECT_THAT(ReadLines(16), ElementsAreArray(c.linesAfter));
        EXPECT_EQ(port.QueuedBytes(), 0);
    }
}

// Each chunk arrives after the reads of the one before have drained the buffer.
TEST_F(ReceiveBufferTest, ALineContinuesAcrossReadsOfTheDriver) {
    const std::string as(300, 'a');
    const std::string bs(300, 'b');
    struct Case {
        const char* name;
        std::vector<std::string> chunks;  // the first at once, each further one 40 ms later
        int maximum;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"split inside the line", {"$GPGGA,12", "34*00\r\n"}, 300, {"$GPGGA,1234*00\r"}},
        {"split between CR and LF", {"AB\r", "\nCD\r\n"}, 300, {"AB\r", "CD\r"}},
        {"a whole line, then half of the next",
         {"AB\r\nC", "D\r\nE", "F\r\n"},
         300,
         {"AB\r", "CD\r", "EF\r"}},
        {"the maximum cuts across the split", {"ABCDE", "FGH\r\n"}, 6, {"ABCDEF", "GH\r"}},
        {"lines longer than the maximum, in two chunks",
         {as + as, bs + bs + "\r\n"},
         300,
         {as, as, bs, bs, "\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        port.PurgeInput();
        ASSERT_TRUE(pty.Write(c.chunks.front()));
        std::thread sender([&] {
            for (size_t i = 1; i < c.chunks.size(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                pty.Write(c.chunks[i]);
            }
        });
        const auto lines = ReadLines(c.maximum);
        sender.join();
        EXPECT_THAT(lines, ElementsAreArray(c.lines));
    }
}

// A single-byte read blocked on an empty queue: 0 means it was ended, -1 that it waited out its
// silence.
TEST_F(ReceiveBufferTest, WhatEndsAReadBlockedOnAnEmptyQueue) {
    struct Case {
        const char* name;
        std::function<void(ReceiveBufferTest&)> during;
        int result;
        bool disconnected;
    };
    const std::vector<Case> cases = {
        {"CancelRead", [](ReceiveBufferTest& t) { t.port.CancelRead(); }, 0, false},
        {"the transfer abort", [](ReceiveBufferTest&) { g_abortTransfer = true; }, 0, false},
        {"the device going away", [](ReceiveBufferTest& t) { t.pty.Close(); }, 0, true},
        {"a wake-up (the reader's mode changed)", [](ReceiveBufferTest& t) { t.port.Wake(); }, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_abortTransfer = false;
        if (!pty.IsOpen()) {
            port.Close();
            ASSERT_TRUE(pty.Open());
            GlobalPortMap().Assign(kBufferSlot, pty.SlavePath());
            ASSERT_EQ(port.Open(kBufferSlot, kBufferBaud9600), 1);
        }
        std::thread other([&] {
            // Long enough for the read to be waiting in poll(), well inside its silence limit.
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            c.during(*this);
        });
        uint8_t byte = 0;
        const int result = port.ReadBytes(&byte, 1);
        other.join();

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(port.IsDisconnected(), c.disconnected);
    }
    // The requests were taken by the reads they ended: the next read waits out its silence.
    g_abortTransfer = false;
    uint8_t byte = 0;
    EXPECT_EQ(port.ReadBytes(&byte, 1), -1);
}

// A wake-up lets a reader that waits for its next line look at its mode; a line already begun is
// read to its end, not cut.
TEST_F(ReceiveBufferTest, AWakeUpInsideALineDoesNotCutIt) {
    ASSERT_TRUE(pty.Write("$GPGGA,"));
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        port.Wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        pty.Write("1*00\r\n");
    });
    uint8_t buffer[64] = {};
    const int count = port.ReadLine(buffer, 64);
    other.join();
    EXPECT_EQ(BufferText(buffer, count), "$GPGGA,1*00\r");
}

}  // namespace

namespace test {
namespace {

using ReaderWakeTest = LinkFixture;

// Stopping a reader that waits in its read or pause ends the wait; the command that follows gets
// its first line whole, not a 0 from a cancel the reader left behind.
TEST_F(ReaderWakeTest, AStoppedReaderLeavesNoCancelForTheCommand) {
    for (const ReaderMode mode : {ModeNmea, ModeBinary, ModeIdle}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ASSERT_TRUE(link->Connect(kSlot, 1));
        link->SetReaderMode(mode);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(link->BeginCommand());
        EXPECT_FALSE(link->ReaderRunning());

        receiver.Send("$GPGGA,1*00\r\n");
        uint8_t buffer[64] = {};
        EXPECT_EQ(link->Port()->ReadLine(buffer, 64), 12);
        link->Disconnect();
    }
}

}  // namespace
}  // namespace test
}  // namespace orbilux
