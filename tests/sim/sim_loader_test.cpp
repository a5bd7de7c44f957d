/*
 * Plays a host that updates the firmware of a simulated receiver over its terminal device. The
 * host opens download mode, sends the loader as text records, follows the receiver to 115200,
 * announces the image and sends its bytes, then finds the receiver back at the rate kept in flash.
 * The receiver works on its own while the test runs, so its state is polled with Eventually and
 * its answers are awaited with AwaitText. Whenever the receiver changes its line rate, the host
 * has to follow before it can be understood again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "firmware/loader_images.h"
#include "firmware/loader_upload.h"
#include "host_end.h"
#include "link/frame.h"
#include "sim/sim_receiver.h"

namespace orbilux::sim {
namespace {

using testing::Bytes;
using testing::HostEnd;

// An upper limit for waiting, not an expected duration. A passing run ends each wait as soon as
// the condition holds.
constexpr int kLoaderLimitMs = 2000;
// The NUL is part of the answer on the wire. It is appended as a character because a literal
// "OK\0" would be cut at the NUL when turned into a string.
const std::string kOk = std::string("OK") + '\0';

// The built-in loader's first `lines` lines as the host sends them.
std::string LoaderLines(int lines) {
    // Needs an image with at least `lines` newlines. After the last one, find returns npos, npos +
    // 1 wraps to 0 and the walk would begin again at the first line.
    const std::string_view image = EmbeddedLoaderImage(kUpdateLoaderId);
    std::string wire;
    size_t start = 0;
    for (int i = 0; i < lines; ++i) {
        const size_t end = image.find('\n', start);
        // The length end + 1 - start keeps the newline in the record.
        wire += Bytes(RecordWireForm(image.substr(start, end + 1 - start)));
        start = end + 1;
    }
    return wire;
}

// Tests the condition before the clock, so it is evaluated at least once and a condition already
// true returns without sleeping.
bool Eventually(const std::function<bool()>& condition, int limitMs = kLoaderLimitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Starts the receiver on request rather than in SetUp, because the tests need different rates and
// delays. The host is declared after the receiver and so is destroyed first.
class SimLoaderTest : public ::testing::Test {
protected:
    void Start(int rate, bool lineRateDelay = false) {
        SimOptions options;
        options.lineRate = rate;
        options.nmeaPeriodMs = 100;
        options.noFixSeconds = 0;
        options.lineRateDelay = lineRateDelay;
        ASSERT_TRUE(receiver.Start(options));
        ASSERT_TRUE(host.Open(receiver.DevicePath(), rate));
    }

    // Writes everything, waiting for the line as a serial port does.
    void WriteAll(const std::string& bytes) {
        // Advances only after a successful write, so a refused piece is offered again after a
        // millisecond and the bytes stay in order.
        size_t done = 0;
        while (done < bytes.size()) {
            const size_t piece = std::min<size_t>(512, bytes.size() - done);
            std::vector<uint8_t> chunk(bytes.begin() + done, bytes.begin() + done + piece);
            if (host.Write(chunk)) {
                done += piece;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    bool AwaitText(const std::string& text) {
        return host.ReadUntil(
            [&](const std::string& s) { return s.find(text) != std::string::npos; },
            kLoaderLimitMs);
    }

    SimReceiver receiver;
    HostEnd host;
};

TEST_F(SimLoaderTest, TheLoaderCommandOrRequest0x0BOpensDownloadModeAndStopsNmea) {
    // Both ways in lead to the same mode but answer differently: the binary request with an ACK
    // frame, the text command with OK and a NUL.
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "request 0x0B" : "$LOADER DOWNLOAD");
        Start(9600);
        ASSERT_TRUE(AwaitText("$GPGGA"));
        host.Purge();
        if (binary) {
            ASSERT_TRUE(host.Write(BuildFrame({0x0B, 0x00})));
            EXPECT_TRUE(AwaitText(Bytes(BuildFrame({kAckId, 0x0B}))));
        } else {
            const auto command = LoaderModeCommand();
            ASSERT_TRUE(host.Write(command));
            EXPECT_TRUE(AwaitText(kOk));
        }
        // The receiver answers first and opens download mode after its answer is out.
        EXPECT_TRUE(Eventually([&] { return receiver.InLoader(); }));
        host.Purge();
        // 300 ms spans three NMEA periods, enough for a sentence to show if output went on.
        EXPECT_EQ(host.ReadFor(300).find("$GP"), std::string::npos);
        // A running receiver refuses to start, so it must be stopped before the next round.
        receiver.Stop();
    }
}

TEST_F(SimLoaderTest, AfterTheUpdateTheReceiverComesBackAtItsSavedRate) {
    Start(9600);
    // 19200 kept in flash (attribute 1), then 38400 for this run only (attribute 0).
    ASSERT_TRUE(host.Write(BuildFrame({0x05, 0x00, 0x02, 0x01})));
    // The receiver switches after its answer is out. The host waits for that before it changes its
    // own side, or the two would be at different rates.
    ASSERT_TRUE(Eventually([&] { return receiver.LineRate() == 19200; }));
    ASSERT_TRUE(host.SetRate(19200));
    host.Purge();
    ASSERT_TRUE(host.Write(BuildFrame({0x05, 0x00, 0x03, 0x00})));
    ASSERT_TRUE(Eventually([&] { return receiver.LineRate() == 38400; }));
    ASSERT_TRUE(host.SetRate(38400));

    host.Purge();
    ASSERT_TRUE(host.Write(LoaderModeCommand()));
    ASSERT_TRUE(AwaitText(kOk));
    // With these 298 lines delivered, the receiver moves to 115200 by itself, which is what the
    // next wait looks for.
    WriteAll(LoaderLines(298));
    ASSERT_TRUE(Eventually([&] { return receiver.LineRate() == 115200; }));
    ASSERT_TRUE(host.SetRate(115200));
    host.Purge();
    const std::vector<uint8_t> image = {0x01, 0x02, 0x03};
    // The header describes the image sent below: 3 bytes whose sum is 1 + 2 + 3 = 6. It ends with
    // a NUL like the answers do.
    WriteAll(std::string("BINSIZE = 3 Checksum = 6 Loopnumber = 1 ") + '\0');
    ASSERT_TRUE(AwaitText(kOk));
    WriteAll(Bytes(image));
    const std::string end = std::string("END") + '\0';
    // Expects END twice in a row, with nothing between them.
    EXPECT_TRUE(AwaitText(end + end));
    EXPECT_EQ(receiver.LastImage(), image);

    // Three rates were in play. The return to 19200, not to 38400 or to the starting 9600, shows
    // that the receiver came back from its flash settings.
    EXPECT_TRUE(Eventually([&] { return receiver.LineRate() == 19200; }));
    EXPECT_FALSE(receiver.InLoader());
    ASSERT_TRUE(host.SetRate(19200));
    host.Purge();
    EXPECT_TRUE(AwaitText("$GPGGA"));
}

// The one place a duration is asserted: the delay is what the option promises, a lower bound.
TEST_F(SimLoaderTest, TheLineRateDelayTakesBytesNoFasterThanTheLine) {
    Start(115200, true);
    ASSERT_TRUE(host.Write(LoaderModeCommand()));
    ASSERT_TRUE(AwaitText(kOk));
    const std::string records = LoaderLines(121);  // 5812 bytes: about half a second at 115200
    const auto start = std::chrono::steady_clock::now();
    WriteAll(records);
    // Waits until the receiver has counted all the bytes, since the host's writes may finish
    // earlier. The limit is raised to five seconds because the delay is intended here.
    ASSERT_TRUE(Eventually(
        [&] { return receiver.LastLoader().wireBytes == static_cast<int>(records.size()); }, 5000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A byte takes 10 bits on the line with its start and stop bit: 5812 * 10 / 115200 is about
    // 0.50 s. The check allows a tenth less, about 0.45 s.
    const double lineSeconds = records.size() * 10.0 / 115200;
    EXPECT_GE(seconds, 0.9 * lineSeconds);
    EXPECT_EQ(receiver.LastLoader().records, 121);
}

}  // namespace
}  // namespace orbilux::sim
