/*
 * Compares the bytes of the message builders with hex text written by hand, and the catalogue's
 * rows with values written out here. One table of builder cases feeds two tests: the first checks
 * bytes and lengths, the second that the ids in the table and in the catalogue are the same set. A
 * request added to the catalogue therefore fails until it has a builder case. The remaining tests
 * check selected request rows, the reply lengths and the attribute names.
 */
#include "protocol/configuration_messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "link/frame.h"
#include "protocol/datum_table.h"
#include "protocol/message_catalogue.h"
#include "protocol/message_ids.h"
#include "protocol/system_restart.h"

namespace orbilux {
namespace {

// "A0 A1 00 02" -> bytes.
std::vector<uint8_t> Hex(const std::string& text) {
    // Extraction skips the blanks between the pairs and stops at the end or at the first text that
    // is not hex, so a typing error gives a shorter vector and the comparison fails.
    std::istringstream in(text);
    std::vector<uint8_t> bytes;
    unsigned value = 0;
    while (in >> std::hex >> value) {
        // Keeps the low eight bits only, so each group in the text must be at most FF.
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

// Month to second run from 1 to 5, so two swapped fields would show in the bytes.
RestartParameters SampleRestart() {
    RestartParameters p;
    p.startMode = StartHot;
    p.year = 2009;
    p.month = 1;
    p.day = 2;
    p.hour = 3;
    p.minute = 4;
    p.second = 5;
    // Position fields go out as 16 bits, high byte first, negative values in two's complement:
    // 2500 is 09 C4, -12100 is 65536 - 12100 = 53436 or D0 BC, and -100 is FF 9C.
    p.latitude = 2500;
    p.longitude = -12100;
    p.altitude = -100;
    return p;
}

struct BuilderCase {
    const char* name;
    // Built while the table is initialised, before any test runs. The datum rows dereference
    // DatumConfigOf, so their index must be in the datum table.
    Payload payload;
    // The whole frame when `frame` says so, else the payload.
    bool frame;
    // A frame is A0 A1, a two-byte length, the payload, the XOR of the payload bytes and 0D 0A.
    // The payload 04 01 thus has length 00 02 and checksum 05, while 05 01 05 01 cancels out to
    // 00.
    const char* expected;
};

// One row per message and variant: frames where the message's description gives one, payloads
// from its field table otherwise.
const BuilderCase kBuilderCases[] = {
    {"restart", SystemRestartPayload(SampleRestart()), false,
     "01 01 07 D9 01 02 03 04 05 09 C4 D0 BC FF 9C"},
    {"rom version", QuerySoftwareVersionPayload(SoftwareRomCode), true,
     "A0 A1 00 02 02 00 02 0D 0A"},
    {"system version", QuerySoftwareVersionPayload(SoftwareSystemCode), true,
     "A0 A1 00 02 02 01 03 0D 0A"},
    {"rom checksum", QuerySoftwareCrcPayload(SoftwareRomCode), true, "A0 A1 00 02 03 00 03 0D 0A"},
    {"system checksum", QuerySoftwareCrcPayload(SoftwareSystemCode), true,
     "A0 A1 00 02 03 01 02 0D 0A"},
    {"factory defaults", SetFactoryDefaultsPayload(FactoryNoReboot), true,
     "A0 A1 00 02 04 00 04 0D 0A"},
    {"factory defaults and reboot", SetFactoryDefaultsPayload(FactoryReboot), true,
     "A0 A1 00 02 04 01 05 0D 0A"},
    {"serial port COM2 115200 flash", ConfigureSerialPortPayload({1, 5, AttributeSramFlash}), true,
     "A0 A1 00 04 05 01 05 01 00 0D 0A"},
    {"serial port COM1 4800 sram", ConfigureSerialPortPayload({0, 0, AttributeSram}), false,
     "05 00 00 00"},
    {"nmea intervals", ConfigureNmeaPayload({1, 2, 3, 4, 5, 6, 7, AttributeSramFlash}), false,
     "08 01 02 03 04 05 06 07 01"},
    {"nmea dialog defaults", ConfigureNmeaPayload({}), false, "08 01 01 01 00 01 00 00 00"},
    {"binary message", ConfigureMessageTypePayload({OutputBinary, AttributeSram}), false,
     "09 02 00"},
    {"no output in flash", ConfigureMessageTypePayload({OutputNone, AttributeSramFlash}), false,
     "09 00 01"},
    {"power normal", ConfigurePowerModePayload(PowerNormal), true, "A0 A1 00 02 0C 00 0C 0D 0A"},
    {"power save", ConfigurePowerModePayload(PowerSave), true, "A0 A1 00 02 0C 01 0D 0D 0A"},
    {"datum WGS-84 sram", ConfigureDatumPayload(*DatumConfigOf(0, AttributeSram)), false,
     "29 00 00 17 00 00 00 00 00 00 00 7C 29 28 03 22 30 4B 00"},
    {"datum Tokyo flash", ConfigureDatumPayload(*DatumConfigOf(207, AttributeSramFlash)), false,
     "29 00 CF 05 FF 6C 01 FB 02 AD 00 70 DF 23 03 AA D8 40 01"},
    {"dop hdop", ConfigureDopMaskPayload({DopHdop, 10, 20, 30}), false, "2A 03 0A 14 1E"},
    {"dop disabled", ConfigureDopMaskPayload({}), false, "2A 00 00 00 00"},
    {"elevation", ConfigureElevationMaskPayload(15), false, "2B 0F"},
    {"binary output geodetic and measurements",
     ConfigureBinaryOutputPayload({false, true, false, true}), false, "2C 00 0A"},
    {"binary output all", ConfigureBinaryOutputPayload({true, true, true, true}), false,
     "2C 00 0F"},
    {"query datum", QueryDatumPayload(), true, "A0 A1 00 01 2D 2D 0D 0A"},
    {"register", ConfigureRegisterPayload({63, 5, 7}), false, "70 3F 05 07"},
    {"get register", GetRegisterPayload(0x12345678), false, "71 12 34 56 78"},
    {"get register 4096", GetRegisterPayload(4096), false, "71 00 00 10 00"},
};

TEST(ConfigurationMessagesTest, EachBuilderGivesItsBytesAndTheCataloguedLengths) {
    for (const auto& c : kBuilderCases) {
        SCOPED_TRACE(c.name);
        // front() on an empty payload is undefined, so this has to stop the test first.
        ASSERT_FALSE(c.payload.empty());
        const RequestInfo* request = FindRequest(c.payload.front());
        ASSERT_NE(request, nullptr);
        // Built for payload cases as well, because the frame length is checked for each row. It is
        // seven bytes more than the payload: the restart's 15 bytes make a frame of 22.
        const auto frame = BuildFrame(c.payload);
        EXPECT_EQ(c.payload.size(), request->payloadLength);
        EXPECT_EQ(frame.size(), request->frameLength);
        EXPECT_EQ(c.frame ? frame : c.payload, Hex(c.expected));
    }
}

TEST(ConfigurationMessagesTest, EveryCataloguedRequestHasABuilderCase) {
    // Several variants share an id, such as the ROM and system version queries, and the set counts
    // them once. Comparing sets fails both for a request without a case and for a case whose id is
    // not catalogued.
    std::set<uint8_t> built;
    for (const auto& c : kBuilderCases) {
        built.insert(c.payload.front());
    }
    std::set<uint8_t> catalogued;
    for (const auto& request : Requests()) {
        catalogued.insert(request.id);
    }
    EXPECT_EQ(built, catalogued);
}

// A selection of nine rows that covers the three primitives and each kind of awaited answer listed
// here.
TEST(MessageCatalogueTest, RowsCarryTheirPrimitiveAnswerAndText) {
    struct Case {
        uint8_t id;
        const char* name;
        Primitive primitive;
        AwaitedAnswer awaited;
        // Ids of the replies that may answer the request, unused places being 0. The checksum
        // query takes two, as a version reply answers it too.
        std::array<uint8_t, 2> replies;
        const char* successText;
    };
    const Case cases[] = {
        {MsgSystemRestart,
         "MsgSystemRestart",
         Primitive::SendWithRetry,
         AwaitedAnswer::AckOrNack,
         {},
         ""},
        {MsgQuerySoftwareCrc,
         "MsgQuerySoftwareCrc",
         Primitive::SendAndWaitAck,
         AwaitedAnswer::Reply,
         {MsgSoftwareVersion, MsgSoftwareCrc},
         ""},
        {MsgConfigureSerialPort,
         "MsgConfigureSerialPort",
         Primitive::SendAndLog,
         AwaitedAnswer::Nothing,
         {},
         "Configure Serial Port Successful..."},
        {MsgConfigureNmea,
         "MsgConfigureNmea",
         Primitive::SendAndWaitAck,
         AwaitedAnswer::Ack,
         {},
         "Configure NMEA Successful..."},
        {MsgConfigurePowerMode,
         "MsgConfigurePowerMode",
         Primitive::SendAndWaitAck,
         AwaitedAnswer::Ack,
         {},
         "Configure Successful"},
        {MsgConfigureDatum,
         "MsgConfigureDatum",
         Primitive::SendAndWaitAck,
         AwaitedAnswer::Ack,
         {},
         "Configure Datum Successful..."},
        {MsgConfigureBinaryOutput,
         "MsgConfigureBinaryOutput",
         Primitive::SendAndWaitAck,
         AwaitedAnswer::Ack,
         {},
         "Configure Binary Successful..."},
        {MsgQueryDatum,
         "MsgQueryDatum",
         Primitive::SendAndWaitAck,
         AwaitedAnswer::Reply,
         {MsgDatum, 0},
         ""},
        {MsgGetRegister,
         "MsgGetRegister",
         Primitive::SendAndWaitAck,
         AwaitedAnswer::Reply,
         {MsgRegister, 0},
         "Get Register"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RequestInfo* row = FindRequest(c.id);
        ASSERT_NE(row, nullptr);
        // Compares the text; EXPECT_EQ on two `const char*` would compare addresses.
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->primitive, c.primitive);
        EXPECT_EQ(row->awaited, c.awaited);
        EXPECT_EQ(row->replies, c.replies);
        EXPECT_STREQ(row->successText, c.successText);
    }
    // A fixed count, to be raised together with the catalogue.
    EXPECT_EQ(Requests().size(), 15u);
    // Replies and messages of other folders are no requests of this set.
    EXPECT_EQ(FindRequest(MsgDatum), nullptr);
    EXPECT_EQ(FindRequest(MsgSoftwareImageDownload), nullptr);
}

// Lengths count the payload with its id but not the frame around it.
TEST(MessageCatalogueTest, RepliesHaveTheirLengths) {
    struct Case {
        uint8_t id;
        uint8_t length;
        // True where the length is a minimum. A datum reply needs its id and two index bytes and
        // may carry more, while a version reply must have exactly 14 bytes.
        bool atLeast;
    };
    const Case cases[] = {
        {MsgSoftwareVersion, 14, false},
        {MsgSoftwareCrc, 4, false},
        {MsgDatum, 3, true},
        {MsgRegister, 5, true},
    };
    for (const auto& c : cases) {
        const ReplyInfo* reply = FindReply(c.id);
        // The braces turn the id into an int, as a uint8_t would be printed as a character.
        ASSERT_NE(reply, nullptr) << int{c.id};
        EXPECT_EQ(reply->payloadLength, c.length) << reply->name;
        EXPECT_EQ(reply->atLeast, c.atLeast) << reply->name;
    }
    EXPECT_EQ(Replies().size(), 4u);
    // The attribute sent in a message is also the index of its name, so the order of the names
    // must follow the values.
    EXPECT_STREQ(kAttributeNames[AttributeSram], "Update to SRAM");
    EXPECT_STREQ(kAttributeNames[AttributeSramFlash], "Update to SRAM+FLASH");
}

}  // namespace
}  // namespace orbilux
