/*
 * Tests the path of binary receiver frames from raw bytes to classified code, decoded message and
 * log row. The early tests call the classifier and decoder functions directly, with frames read
 * from fixture files or made by BuildFrame. The later ones place a BinaryOutputDecoder behind a
 * LinkController; one feeds it through a scripted receiver, the other calls it without a
 * connection. Much of the checking is about the line between a frame that is well formed and a
 * payload that can be decoded, since the two are judged separately.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/frame.h"
#include "link/link_controller.h"
#include "link/port_map.h"
#include "protocol/binary_output_decoder.h"
#include "protocol/frame_count.h"
#include "protocol/message_classifier.h"
#include "protocol/message_ids.h"
#include "protocol/navigation_messages.h"
#include "support/eventually.h"
#include "support/recording_user_interface.h"
#include "support/scripted_receiver.h"

namespace orbilux {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Bytes = std::vector<uint8_t>;

// Takes two digits per byte and drops an odd digit at the end. Text that does not start with a hex
// digit makes std::stoi throw, which fails the test.
Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// A fixture of tests/data/binary: a frame as hex, then the line the decoder makes of it (values
// written by an independent encoder, least significant byte first).
struct Fixture {
    Bytes frame;
    std::string line;
};

// Blank lines and lines starting with '#' are skipped. A missing file, or one without exactly two
// remaining rows, gives an empty fixture instead of an error, so callers should check the frame
// before they cut it up.
Fixture ReadFixture(const std::string& name) {
    std::ifstream file(std::string(ORBILUX_TEST_DATA) + "/binary/" + name);
    Fixture fixture;
    std::string text;
    std::vector<std::string> rows;
    while (std::getline(file, text)) {
        if (!text.empty() && text[0] != '#') {
            rows.push_back(text);
        }
    }
    if (rows.size() == 2) {
        fixture.frame = FromHex(rows[0]);
        fixture.line = rows[1];
    }
    return fixture;
}

// Drops the two start bytes and two length bytes in front, and the checksum and line end behind.
// The frame must have at least seven bytes, or the iterators cross.
Bytes PayloadOf(const Bytes& frame) {
    return Bytes(frame.begin() + 4, frame.end() - 3);
}

// The payload length includes the message id, which is the payload's first byte. A length of 42
// therefore means a frame of 49 bytes.
struct FixtureCase {
    const char* file;
    FrameCode code;
    size_t payloadLength;
};
const FixtureCase kFixtures[] = {
    {"a8_ecef_pvt.txt", FrameUserEcefPvt, 42},
    {"a9_geodetic_pvt_south_west.txt", FrameUserGeodeticPvt, 38},
    {"aa_satellite_information.txt", FrameUserSatelliteInformation, 103},
    {"ac_measurement_information.txt", FrameUserMeasurementInformation, 153},
};

TEST(NavigationMessagesTest, EachMessageDecodesFieldByField) {
    for (const auto& c : kFixtures) {
        SCOPED_TRACE(c.file);
        const Fixture fixture = ReadFixture(c.file);
        // Has to stop the test here: PayloadOf on an empty frame would step outside the vector.
        ASSERT_FALSE(fixture.frame.empty());
        EXPECT_EQ(ClassifyFrame(fixture.frame.data(), CountOf(fixture.frame)), c.code);
        const Bytes payload = PayloadOf(fixture.frame);
        ASSERT_EQ(payload.size(), c.payloadLength);
        const auto message = DecodeNavigation(payload.data(), payload.size());
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(NavigationLine(*message), fixture.line);
        // One byte short of the layout: not decoded, though the frame itself is good.
        const Bytes shorter(payload.begin(), payload.end() - 1);
        // Building the frame anew gives it a matching length and checksum, so the classifier still
        // accepts it and only the decoder can object to the missing byte.
        const Bytes shortFrame = BuildFrame(shorter);
        EXPECT_EQ(ClassifyFrame(shortFrame.data(), CountOf(shortFrame)), c.code);
        EXPECT_FALSE(DecodeNavigation(shorter.data(), shorter.size()).has_value());
    }
}

TEST(NavigationMessagesTest, ChannelTablesAndCoordinatesComeFromTheIntegers) {
    const Fixture geodetic = ReadFixture("a9_geodetic_pvt_south_west.txt");
    const Bytes payload = PayloadOf(geodetic.frame);
    const auto message = DecodeNavigation(payload.data(), payload.size());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(LatitudeE7(*message), -334488197);
    EXPECT_EQ(LongitudeE7(*message), -706692655);

    // Each of the 12 channels takes 8 bytes starting at offset 1, so the last begins at 1 + 11 * 8
    // = 89 and the fields after the table start at 97. Checking both ends of the list covers the
    // step between entries as well as the end of the repetition.
    const NavigationLayout* satellites = FindNavigationLayout(MsgUserSatelliteInformation);
    ASSERT_NE(satellites, nullptr);
    EXPECT_EQ(satellites->channels, 12);
    // Channel entries field by field: 1 2 3 5 6 7 9 ..., the last entry at 89, then 97 and 99.
    std::vector<int> offsets;
    for (const auto& field : satellites->fields) {
        offsets.push_back(field.offset);
    }
    EXPECT_THAT(std::vector<int>(offsets.begin(), offsets.begin() + 7),
                ElementsAre(1, 2, 3, 5, 6, 7, 9));
    EXPECT_THAT(std::vector<int>(offsets.end() - 8, offsets.end()),
                ElementsAre(89, 90, 91, 93, 94, 95, 97, 99));

    struct Case {
        int32_t value;
        const char* text;
    };
    // The edge cases are about sign and range. For -1234567 the whole part is 0, so the minus sign
    // cannot come from the quotient. INT32_MIN has no positive counterpart in 32 bits, so its
    // digits need a wider type or unsigned arithmetic.
    const Case degrees[] = {
        {-1234567, "-0.1234567"},    {0, "0.0000000"},
        {250330123, "25.0330123"},   {-1, "-0.0000001"},
        {1800000000, "180.0000000"}, {INT32_MIN, "-214.7483648"},
    };
    for (const auto& c : degrees) {
        EXPECT_EQ(DegreesText(c.value), c.text) << c.value;
    }
}

// The id picks the code only after the frame has passed its checks. Ids outside the table, such as
// 0xAB between two known ones, give FrameUnknown even in a good frame.
TEST(MessageClassifierTest, MapsEachIdAndRefusesBadFrames) {
    struct Case {
        const char* name;
        Bytes frame;
        int count;  // -1: the frame's own count
        FrameCode code;
    };
    // A log data frame of 300 bytes: its length's high byte is set.
    Bytes logData(293, 0x11);
    // The id replaces the first filler byte, so the payload stays at 293 bytes. With the seven
    // bytes around it the frame has 300, and the length 293 is 0x0125, which uses both length
    // bytes.
    logData[0] = MsgLogData;
    Bytes badChecksum = BuildFrame({MsgUserGeodeticPvt, 1, 2, 3});
    // The third byte from the end is the checksum. Flipping one bit leaves the id and length
    // intact, so the checksum alone causes the refusal.
    badChecksum[badChecksum.size() - 3] ^= 0x40;
    Bytes highByteOnly = BuildFrame({MsgLogData, 1, 2});
    // Turns the length 0x0003 into 0x0103, which is 259 bytes in a frame of ten. A classifier that
    // looked only at the low byte would still accept it.
    highByteOnly[2] = 0x01;
    const Case cases[] = {
        {"0xA8", BuildFrame({MsgUserEcefPvt, 0}), -1, FrameUserEcefPvt},
        {"0xA9", BuildFrame({MsgUserGeodeticPvt, 0}), -1, FrameUserGeodeticPvt},
        {"0xAA", BuildFrame({MsgUserSatelliteInformation, 0}), -1, FrameUserSatelliteInformation},
        {"0xAC", BuildFrame({MsgUserMeasurementInformation, 0}), -1,
         FrameUserMeasurementInformation},
        {"0x95", BuildFrame({MsgLogData, 0}), -1, FrameLogData},
        {"0x94", BuildFrame({MsgLogStatus, 0}), -1, FrameLogStatus},
        {"0xB1", BuildFrame({MsgEphemerisData, 0}), -1, FrameEphemerisData},
        {"0xAB", BuildFrame({0xAB, 0}), -1, FrameUnknown},
        {"ACK", BuildFrame({0x83, 0x09}), -1, FrameUnknown},
        {"bad checksum", badChecksum, -1, FrameUnknown},
        {"log data of 300 bytes", BuildFrame(logData), -1, FrameLogData},
        {"log data one byte unread", BuildFrame(logData), 298, FrameUnknown},
        {"length high byte reaching past the read", highByteOnly, -1, FrameUnknown},
        {"NMEA", {'$', 'G', 'P', 'G', 'G', 'A', ',', '*', '0', '0', '\r', '\n'}, -1, FrameUnknown},
    };
    for (const auto& c : cases) {
        // An explicit count lets a case claim fewer bytes than the frame holds: 298 is too few for
        // the 300-byte log frame, so it must not be accepted.
        const int count = c.count < 0 ? CountOf(c.frame) : c.count;
        EXPECT_EQ(ClassifyFrame(c.frame.data(), count), c.code) << c.name;
    }
}

// Digits are upper case, and small values keep their leading zero, as in 0x00 and 0x0F. The count
// limits the row, so a count of 0 gives an empty string.
TEST(NavigationMessagesTest, HexRowsHaveTwoDigitsPerByte) {
    const Bytes bytes = {0xA0, 0xA1, 0x00, 0x2A, 0x0F, 0xA8, 0x0D};
    EXPECT_EQ(HexRow(bytes.data(), 4), "A0A1002A");
    EXPECT_EQ(HexRow(bytes.data(), static_cast<int>(bytes.size())), "A0A1002A0FA80D");
    EXPECT_EQ(HexRow(bytes.data(), 0), "");
}

// The decoder behind a real link: the reader hands it frames from a pseudo-terminal.
class BinaryOutputDecoderTest : public ::testing::Test {
protected:
    static constexpr int kSlot = 79;
    // Points the slot at the pseudo-terminal, so that Connect opens the scripted receiver under an
    // ordinary slot number.
    void SetUp() override { GlobalPortMap().Assign(kSlot, receiver.DevicePath()); }
    // The port map is global and outlives the test, so it is put back for the next one. The link
    // is disconnected first, while the slot still names the device it was opened on.
    void TearDown() override {
        link.Disconnect();
        GlobalPortMap().ResetToDefaults();
    }

    test::ScriptedReceiver receiver;
    test::RecordingUserInterface ui;
    MemorySettingsStore settings;
    // Declared last, so it is built after the objects it is given and destroyed before them.
    LinkController link{ui, settings};
};

TEST_F(BinaryOutputDecoderTest, NavigationFramesBecomeRowsAndRecords) {
    BinaryOutputDecoder decoder(link);
    // Filled on the reader thread; the second copy below arrives through the terminal, an order
    // ThreadSanitizer cannot see, so the list has a lock of its own.
    std::mutex observedLock;
    std::vector<std::string> observed;
    decoder.SetObserver([&](const uint8_t*, int, const NavigationMessage& message) {
        std::lock_guard lock(observedLock);
        observed.push_back(NavigationLine(message));
    });
    // The sink is registered before connecting, and both modes are switched to binary before
    // anything is sent, so the first bytes already meet the complete setup.
    link.SetBinarySink(&decoder);
    ASSERT_TRUE(link.Connect(kSlot, 1));
    link.SetOutputMode(ModeBinary);
    link.SetReaderMode(ModeBinary);

    const Fixture geodetic = ReadFixture("a9_geodetic_pvt_south_west.txt");
    const Fixture satellites = ReadFixture("aa_satellite_information.txt");
    Bytes shortEcef = PayloadOf(ReadFixture("a8_ecef_pvt.txt").frame);
    shortEcef.pop_back();
    const Bytes shortFrame = BuildFrame(shortEcef);
    const Bytes logData = BuildFrame({MsgLogData, 1, 2, 3});
    // The stream mixes an NMEA sentence, a good frame, a short navigation frame, a log frame and
    // another good one. The reader has to find each frame boundary itself, because they are sent
    // as one string.
    std::string stream = "$GPGGA,1*00\r\n";
    for (const Bytes* frame : {&geodetic.frame, &shortFrame, &logData, &satellites.frame}) {
        stream.append(frame->begin(), frame->end());
    }
    receiver.Send(stream);
    // Only two of the four binary frames can be decoded. The satellite frame is last in the
    // stream, so a count of 2 means the reader has gone past the short frame and the log frame as
    // well.
    ASSERT_TRUE(test::Eventually([&] { return decoder.Decoded() == 2; }));
    // Each navigation frame a row through its CR, the short one too; the log frame none.
    auto hex = [](const Bytes& frame) { return HexRow(frame.data(), CountOf(frame)); };
    EXPECT_THAT(ui.Rows(LogList::Connect),
                ElementsAre(hex(geodetic.frame), hex(shortFrame), hex(satellites.frame)));
    EXPECT_EQ(link.ConnectRow(), 3);
    {
        std::lock_guard lock(observedLock);
        EXPECT_THAT(observed, ElementsAre(geodetic.line, satellites.line));
    }

    // Returned by value, so this copy keeps the first arrival time for the comparison at the end.
    const NavigationRecord record = decoder.Record(FrameUserGeodeticPvt);
    EXPECT_EQ(record.count, 1u);
    EXPECT_EQ(NavigationLine(record.message), geodetic.line);
    // The short ECEF frame got its row but must leave no trace here: its record still has a count
    // of 0 and no values.
    EXPECT_EQ(decoder.Record(FrameUserEcefPvt).count, 0u);
    EXPECT_THAT(decoder.Record(FrameUserEcefPvt).message.values, IsEmpty());

    // A second copy replaces the record and counts.
    receiver.Send(std::string(geodetic.frame.begin(), geodetic.frame.end()));
    ASSERT_TRUE(test::Eventually([&] { return decoder.Record(FrameUserGeodeticPvt).count == 2; }));
    // Equality is allowed because both copies can arrive within the same millisecond.
    EXPECT_GE(decoder.Record(FrameUserGeodeticPvt).receivedMs, record.receivedMs);
}

// Hands over a good frame directly, without connecting first. The decoder must then neither add a
// row nor count a message, even though the same frame is decoded in the test above.
TEST_F(BinaryOutputDecoderTest, NothingWithoutARunningReader) {
    BinaryOutputDecoder decoder(link);
    const Fixture geodetic = ReadFixture("a9_geodetic_pvt_south_west.txt");
    decoder.OnBinaryFrame(geodetic.frame.data(), CountOf(geodetic.frame));
    EXPECT_THAT(ui.Rows(LogList::Connect), IsEmpty());
    EXPECT_EQ(decoder.Decoded(), 0u);
}

}  // namespace
}  // namespace orbilux
