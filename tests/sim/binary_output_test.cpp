/*
 * Checks the simulator's binary navigation output at three levels: the payloads of one epoch, the
 * byte stream with faults mixed in, and a running receiver read through its device path. Payload
 * fields are compared with the simulated track and sky for the same moment. The host's own frame
 * assembler then judges the streams, so these tests also show that the two sides agree on framing.
 */
#include "sim/binary_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host_end.h"
#include "link/frame.h"
#include "link/frame_assembler.h"
#include "protocol/navigation_messages.h"
#include "sim/scenario_motion.h"
#include "sim/sim_receiver.h"

namespace orbilux::sim {
namespace {

using ::testing::ElementsAre;
using testing::HostEnd;
using ByteVector = std::vector<uint8_t>;

constexpr int64_t kUtcMs = 1'700'000'000'000;

// Epochs lie one second apart, so the index is also the time in seconds along the drive. Each bit
// of the enabled mask selects one message.
std::vector<ByteVector> Epochs(int64_t index, uint8_t enabled = 0x0F, bool fix = true) {
    return BinaryOutputPayloads(Scenario{}, Epoch{index, kUtcMs + index * 1000, fix}, enabled);
}

// The field at payload offset `offset` of a decoded payload.
int64_t Field(const ByteVector& payload, int offset) {
    // A payload that does not decode, or an offset without a field, gives INT64_MIN, so it fails
    // the comparison instead of passing for a zero.
    const auto message = DecodeNavigation(payload.data(), payload.size());
    const int index = NavigationFieldIndex(payload[0], offset);
    return message && index >= 0 ? message->values[static_cast<size_t>(index)] : INT64_MIN;
}

bool HasCrLf(const ByteVector& payload) {
    // Written as i + 1 < size because size() - 1 would wrap around for an empty payload.
    for (size_t i = 0; i + 1 < payload.size(); ++i) {
        if (payload[i] == 0x0D && payload[i + 1] == 0x0A) {
            return true;
        }
    }
    return false;
}

TEST(SimBinaryOutputTest, TheEnabledMessagesCarryTheDrivesPoint) {
    const auto payloads = Epochs(42);
    ASSERT_EQ(payloads.size(), 4u);
    std::vector<int> ids;
    for (const ByteVector& payload : payloads) {
        ids.push_back(payload[0]);
        EXPECT_TRUE(DecodeNavigation(payload.data(), payload.size()).has_value());
    }
    EXPECT_THAT(ids, ElementsAre(0xA8, 0xA9, 0xAA, 0xAC));

    const TrackPoint track = TrackAt(42.0);
    const ByteVector& geodetic = payloads[1];
    // Angles are sent as whole numbers of 1e-7 degree, so the expected value is rounded in the
    // same way.
    EXPECT_EQ(Field(geodetic, 1), std::llround(track.latitudeDeg * 1e7));
    EXPECT_EQ(Field(geodetic, 5), std::llround(track.longitudeDeg * 1e7));
    // 0xA8 is the same point: its longitude and its distance from the axis agree.
    const ByteVector& ecef = payloads[0];
    // The coordinates are sent in centimetres; dividing by 100 gives metres.
    const double x = Field(ecef, 1) / 100.0;
    const double y = Field(ecef, 5) / 100.0;
    const double z = Field(ecef, 9) / 100.0;
    EXPECT_NEAR(std::atan2(y, x) * 180 / std::numbers::pi, track.longitudeDeg, 1e-6);
    // This angle is the geocentric latitude, which can differ from the geodetic one by almost 0.2
    // degree because the earth is flattened. Longitude has no such difference and gets a tight
    // limit.
    EXPECT_NEAR(std::atan2(z, std::hypot(x, y)) * 180 / std::numbers::pi, track.latitudeDeg, 0.2);
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 6.37e6, 0.02e6);
    // Satellites in view, by PRN, in both channel messages.
    const auto sky = SkyAt(42.0, Scenario{}.seed);
    // Stops the test here if the sky is empty, since sky[0] is read next.
    ASSERT_FALSE(sky.empty());
    EXPECT_EQ(Field(payloads[2], 1), sky[0].prn);
    EXPECT_EQ(Field(payloads[2], 2), sky[0].elevationDeg);
    EXPECT_EQ(Field(payloads[3], 1), sky[0].prn);

    // Mask 0x02 leaves only 0xA9, and its bytes must not depend on which other messages are
    // enabled.
    const auto geodeticOnly = Epochs(42, 0x02);
    ASSERT_EQ(geodeticOnly.size(), 1u);
    EXPECT_EQ(geodeticOnly[0], geodetic);
    EXPECT_TRUE(Epochs(42, 0x00).empty());
}

TEST(SimBinaryOutputTest, EveryFifthEpochHoldsCrLfInAPayload) {
    for (int64_t first = 0; first < 20; ++first) {
        bool seen = false;
        // The window of five epochs slides by one, so the test also catches a gap that spans two
        // fixed groups of five.
        for (int64_t index = first; index < first + 5; ++index) {
            for (const ByteVector& payload : Epochs(index)) {
                seen = seen || HasCrLf(payload);
            }
        }
        EXPECT_TRUE(seen) << "epochs " << first << " to " << first + 4;
    }
}

TEST(SimBinaryOutputTest, FaultsCostTheHostsFrameReaderNoGoodFrame) {
    ByteVector stream;
    std::vector<ByteVector> good;
    for (int64_t index = 0; index < 200; ++index) {
        const auto payloads = Epochs(index);
        for (const ByteVector& payload : payloads) {
            good.push_back(BuildFrame(payload));
        }
        const ByteVector bytes = BinaryOutputBytes(payloads, index, true);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    const ByteVector clean = BinaryOutputBytes(Epochs(7), 7, false);
    // Without this check, the comparison of frames below could pass on a stream that held no
    // faults.
    EXPECT_GT(stream.size(), clean.size() * 200) << "faults add bytes";
    FrameAssembler reader(293);
    reader.Append(stream.data(), stream.size());
    std::vector<ByteVector> frames;
    ByteVector frame;
    while (reader.NextFrame(frame)) {
        frames.push_back(frame);
    }
    // Equality covers lost frames, wrong order and damaged frames let through.
    EXPECT_EQ(frames, good);
}

TEST(SimBinaryOutputTest, TheReceiverSendsBinaryOutputAfterMessageTypeTwo) {
    SimReceiver receiver;
    SimOptions options;
    options.nmeaPeriodMs = 200;
    options.noFixSeconds = 0;
    ASSERT_TRUE(receiver.Start(options));
    HostEnd host;
    ASSERT_TRUE(host.Open(receiver.DevicePath(), options.lineRate));
    const auto ack = [](uint8_t id) {
        const ByteVector frame = BuildFrame({0x83, id});
        return std::string(frame.begin(), frame.end());
    };
    // The purge keeps an earlier ACK from being taken for this one. The ACK is searched for, not
    // compared with everything read, because NMEA sentences may surround it.
    auto exchange = [&](const ByteVector& request) {
        host.Purge();
        host.Write(BuildFrame(request));
        return host.ReadUntil(
            [&](const std::string& s) { return s.find(ack(request[0])) != std::string::npos; },
            2000);
    };
    // Only 0xA9 and 0xAC enabled, then binary output.
    ASSERT_TRUE(exchange({0x2C, 0x00, 0x0A}));
    ASSERT_TRUE(exchange({0x09, 0x02, 0x00}));
    // Drops the NMEA sent before the switch, which would otherwise fail the search for $GP.
    host.Purge();
    const std::string received = host.ReadFor(700);
    EXPECT_EQ(received.find("$GP"), std::string::npos);
    FrameAssembler reader(293);
    reader.Append(reinterpret_cast<const uint8_t*>(received.data()), received.size());
    std::vector<int> ids;
    ByteVector frame;
    while (reader.NextFrame(frame)) {
        // Two start bytes and two length bytes come before the id.
        ids.push_back(frame[4]);
    }
    // Two messages are enabled, so four ids mean at least two epochs, and the loop below cannot
    // pass on an empty list.
    ASSERT_GE(ids.size(), 4u);
    for (int id : ids) {
        EXPECT_TRUE(id == 0xA9 || id == 0xAC) << id;
    }
    receiver.Stop();
}

}  // namespace
}  // namespace orbilux::sim
