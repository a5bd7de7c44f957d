/*
 * Exercises the receiver's request handling directly on payload bytes and a ReceiverState value,
 * without a running receiver. A payload's first byte is its id. AcceptedRequest turns a good
 * payload into a RequestRow, whose apply changes the state, and AfterAckOf tells what must follow
 * the acknowledgement. QueryReply builds the second message that some requests get. The state
 * holds settings in use and a flash copy side by side, and PowerUp starts over from the flash
 * copy, so several tests give the two different values to see which one a request touched.
 */
#include "sim/receiver_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "protocol/byte_order.h"

namespace orbilux::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// One good request of each kind the receiver knows, with its exact length.
const std::vector<Payload> kGoodRequests = {
    {0x01, 0x03, 0x07, 0xEA, 0x01, 0x01, 0x00, 0x00, 0x00, 0x09, 0x60, 0x2F, 0x44, 0x00, 0x64},
    {0x02, 0x01},
    {0x03, 0x00},
    {0x04, 0x01},
    {0x05, 0x01, 0x06, 0x01},  // COM2, 230400, flash
    {0x08, 1, 1, 1, 0, 1, 1, 1, 1},
    {0x09, 0x02, 0x01},
    {0x0B, 0x00},
    {0x0C, 0x01},
    {0x29, 0x00, 0xCF, 0x05, 0xFF, 0x6C, 0x01, 0xFB, 0x02, 0xAD, 0x00, 0x70, 0xDF, 0x23, 0x03, 0xAA,
     0xD8, 0x40, 0x01},  // Tokyo, Japan
    {0x2A, 0x03, 0x00, 0x00, 0xFF},
    {0x2B, 0xFF},
    {0x2C, 0x00, 0x0F},
    {0x2D},
    {0x70, 0x01, 0x02, 0x03},
    {0x71, 0x00, 0x00, 0x10, 0xF0},
};

// Tries each sample as it is, one byte longer and one byte shorter. A sample must therefore not be
// a good request once its last byte is gone: {0x09, 0x02, 0x01} fits because {0x09, 0x02} is
// refused, while {0x09, 0x01, 0x00} would fail here, since {0x09, 0x01} is the accepted probe.
TEST(ReceiverCommands, AcceptsOnlyTheExactLength) {
    for (const Payload& good : kGoodRequests) {
        SCOPED_TRACE(::testing::Message() << "id " << int(good[0]));
        EXPECT_TRUE(IsValidRequest(good));
        EXPECT_TRUE(IsKnownRequest(good[0]));
        Payload longer = good;
        longer.push_back(0x00);
        EXPECT_FALSE(IsValidRequest(longer));
        // The one-byte request {0x2D} would shrink to an empty payload, which the check after the
        // loop covers once.
        if (good.size() > 1) {
            EXPECT_FALSE(IsValidRequest(Payload(good.begin(), good.end() - 1)));
        }
    }
    // An empty payload has no id byte to look up, so it must be refused before anything is
    // indexed.
    EXPECT_FALSE(IsValidRequest({}));
}

// These payloads mostly have the right length, so the verdict rests on the values. Limits are
// tested from both sides where it matters: datum 0xDA (218) passes and 0xDB (219) fails, ellipsoid
// byte 0x17 is the largest that can pass and 0x18 fails, and 0x70 takes 63, 63, 7 but not one more
// in any place.
TEST(ReceiverCommands, RefusesValuesOutOfRange) {
    struct Case {
        Payload payload;
        bool valid;
    };
    const Case cases[] = {
        {{0x09, 0x01}, true},  // the host's probe: NMEA, without attribute
        {{0x09, 0x00}, false},
        {{0x09, 0x02}, false},
        {{0x09, 0x02, 0x00}, true},
        {{0x09, 0x03, 0x00}, false},  // no such output type
        {{0x09, 0x00, 0x02}, false},  // no such attribute
        {{0x01, 0x05, 0x07, 0xEA, 0x01, 0x01, 0x00, 0x00, 0x00, 0x09, 0x60, 0x2F, 0x44, 0x00, 0x64},
         false},
        {{0x02, 0x02}, false},
        {{0x03, 0x02}, false},
        {{0x04, 0x02}, false},
        {{0x05, 0x00, 0x06, 0x00}, true},  // 230400
        {{0x05, 0x00, 0x07, 0x00}, false},
        {{0x05, 0x02, 0x01, 0x00}, false},  // no third port
        {{0x05, 0x00, 0x05, 0x02}, true},   // the firmware update's passing change
        {{0x05, 0x00, 0x01, 0x03}, false},
        {{0x08, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {{0x08, 1, 1, 1, 0, 1, 1, 1, 2}, false},
        {{0x0B, 0x01}, false},
        {{0x0C, 0x02}, false},
        {{0x29, 0x00, 0xDA, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, true},   // 218
        {{0x29, 0x00, 0xDB, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, false},  // 219
        {{0x29, 0x01, 0x00, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, false},
        {{0x29, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, false},
        {{0x29, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, true},
        {{0x29, 0x00, 0x00, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, false},
        {{0x29, 0x00, 0x00, 0x17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02}, false},
        {{0x2A, 0x04, 0x00, 0x00, 0x00}, false},
        {{0x2B, 0x00}, true},
        {{0x2C, 0x00, 0x00}, true},
        {{0x2C, 0x01, 0x01}, false},  // byte 1 is reserved
        {{0x2C, 0x00, 0x10}, false},  // bits 4-7 name no output
        {{0x2C, 0x00, 0x80}, false},
        {{0x70, 63, 63, 7}, true},
        {{0x70, 64, 0, 0}, false},  // MS and NS 0-63, PLL DIV 0-7
        {{0x70, 0, 64, 0}, false},
        {{0x70, 0, 0, 8}, false},
        {{0x77, 0x00}, false},  // not a request of this receiver
    };
    for (const Case& c : cases) {
        // The failure text reads byte 1, so a row added to the table needs at least two bytes.
        EXPECT_EQ(IsValidRequest(c.payload), c.valid)
            << "id " << int(c.payload[0]) << ", byte 1 " << int(c.payload[1]) << ", "
            << c.payload.size() << " bytes";
    }
}

// A reply starts with its own id, not the request's: 0x02 gives 0x80, 0x03 gives 0x81, 0x2D gives
// 0xAE and 0x71 gives 0xC0. The register query returns the bitwise complement of the address, so
// 0x000010F0 comes back as 0xFFFFEF0F.
TEST(ReceiverCommands, QueriesGetTheirReplyMessages) {
    ReceiverState state;
    // The datum query answers from the settings in use, so index 207 (0x00CF) has to be set before
    // the 0x2D row can match.
    state.settings.datum = DatumOfIndex(207);
    struct Case {
        std::vector<uint8_t> request;
        std::vector<uint8_t> reply;
    };
    const Case cases[] = {
        // System code 1.2.3 / 1.4.16 / 2013.10.21 and checksum 0x0D0A: CR LF inside both.
        {{0x02, 0x01}, {0x80, 0x01, 0, 1, 2, 3, 0, 1, 4, 16, 0, 13, 10, 21}},
        {{0x02, 0x00}, {0x80, 0x00, 0, 1, 2, 3, 0, 1, 0, 5, 0, 9, 5, 20}},
        {{0x03, 0x00}, {0x81, 0x00, 0x0A, 0x5F}},
        {{0x03, 0x01}, {0x81, 0x01, 0x0D, 0x0A}},
        // The index, then the parameters as 0x29 carries them (Tokyo, Japan).
        {{0x2D},
         {0xAE, 0x00, 0xCF, 0x05, 0xFF, 0x6C, 0x01, 0xFB, 0x02, 0xAD, 0x00, 0x70, 0xDF, 0x23, 0x03,
          0xAA, 0xD8, 0x40}},
        {{0x71, 0x00, 0x00, 0x10, 0xF0}, {0xC0, 0xFF, 0xFF, 0xEF, 0x0F}},
    };
    for (const Case& c : cases) {
        const auto reply = QueryReply(c.request, state);
        // Stops the test before the optional is dereferenced, which is undefined when it is empty.
        ASSERT_TRUE(reply.has_value()) << "id " << int(c.request[0]);
        EXPECT_THAT(*reply, ElementsAreArray(c.reply));
    }
    // No reply message comes for requests that are good but only acknowledged (0x70, 0x09), nor
    // for a query with an unknown selector (0x02, 0x05) or a wrong length (0x2D with an extra
    // byte).
    EXPECT_FALSE(QueryReply({0x70, 0x00, 0x00, 0x00}, state).has_value());
    EXPECT_FALSE(QueryReply({0x09, 0x01}, state).has_value());
    EXPECT_FALSE(QueryReply({0x02, 0x05}, state).has_value());
    EXPECT_FALSE(QueryReply({0x2D, 0x00}, state).has_value());
}

// Register address 1 follows the epoch. From 20 to -58 over 27 readings is a fall of 78 in 26
// steps, 3 per epoch on average, and it passes through zero so that the sign handling is tested
// too.
TEST(ReceiverCommands, ClockOffsetDriftsThroughNegativeValues) {
    ReceiverState state;
    std::vector<int32_t> offsets;
    // The loop counts with the state's own epoch field, so every query sees the next epoch without
    // a clock.
    for (state.lastEpoch = 0; state.lastEpoch < 27; ++state.lastEpoch) {
        const auto reply = QueryReply({0x71, 0x00, 0x00, 0x00, 0x01}, state);
        ASSERT_TRUE(reply.has_value());
        ASSERT_EQ(reply->size(), 5u);
        // Skips the reply id 0xC0 and reads the four bytes as a signed number: -58 travels as
        // 0xFFFFFFC6.
        offsets.push_back(static_cast<int32_t>(GetBigEndian32(reply->data() + 1)));
    }
    EXPECT_EQ(offsets.front(), 20);
    EXPECT_EQ(offsets.back(), -58);
    // adjacent_find with less_equal looks for a neighbour pair that stays level or rises. Finding
    // none proves a strict fall, which the two end values alone would not.
    EXPECT_TRUE(std::adjacent_find(offsets.begin(), offsets.end(), std::less_equal<>()) ==
                offsets.end())
        << "falls every epoch";
    // The others hold still: the complement of their address.
    state.lastEpoch = 5;
    // Address 2 at a non-zero epoch must still give the plain complement, 0xFFFFFFFD, with no
    // drift mixed in.
    EXPECT_THAT(*QueryReply({0x71, 0x00, 0x00, 0x00, 0x02}, state),
                ElementsAre(0xC0, 0xFF, 0xFF, 0xFF, 0xFD));
}

// The rows compare index, ellipsoid, three signed shifts and two large parameters as the integers
// that travel on the wire. For index 0, 8137000 is 0x007C2928 and 52572235 is 0x0322304B. An index
// without a row keeps its number and gets zeros elsewhere, so a lookup does not fail.
TEST(ReceiverCommands, DatumsCarryTheTablesExactParameters) {
    struct Case {
        uint16_t index;
        DatumSetting datum;
    };
    const Case cases[] = {
        {0, {0, 23, 0, 0, 0, 8137000, 52572235}},              // WGS 84
        {1, {1, 7, -118, -14, 218, 8249145, 4650000}},         // Clarke 1880
        {9, {9, 18, -150, -250, -1, 8388000, 40000000}},       // International 1924
        {206, {206, 9, -679, 669, -48, 7298556, 78017000}},    // Everest (Sabah Sarawak)
        {207, {207, 5, -148, 507, 685, 7397155, 61528128}},    // Bessel 1841
        {216, {216, 22, 0, 0, 0, 8135000, 52600000}},          // WGS 72
        {218, {218, 18, -265, 120, -358, 8388000, 40000000}},  // the last row
        {219, {219, 0, 0, 0, 0, 0, 0}},                        // no row at all
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(DatumOfIndex(c.index) == c.datum) << c.index;
    }
}

// The position in the list is the code: code 5 means 115200. Code 7 lies past the last rate and
// gives 0, which stands for no rate.
TEST(ReceiverCommands, RateCodesCoverTheReceiverRates) {
    std::vector<int> rates;
    for (uint8_t code = 0; code <= 7; ++code) {
        rates.push_back(LineRateOfCode(code));
    }
    EXPECT_THAT(rates, ElementsAre(4800, 9600, 19200, 38400, 57600, 115200, 230400, 0));
    EXPECT_TRUE(IsKnownRequest(0x71));
    EXPECT_FALSE(IsKnownRequest(0x06));
}

// Applies each request to a copy of one state and compares the whole result, so a field changed by
// mistake fails as surely as one left unchanged.
TEST(ReceiverCommands, EachRequestChangesOnlyItsOwnStateAndSaysWhatFollowsTheAck) {
    ReceiverState before;
    // Values chosen to differ from what the requests write. With output None in use, the request
    // {0x09, 0x00, 0x01} shows up in flash alone, and with a different rate in use and in flash a
    // write to the wrong one is seen.
    before.settings.output = OutputType::None;
    before.settings.intervals = {2, 0, 5, 1, 1, 0, 3};
    before.settings.lineRate = 38400;
    before.settings.datum = DatumOfIndex(9);
    before.flash.lineRate = 9600;
    // A restart begins its search in the epoch after this one, hence the 42 expected below.
    before.lastEpoch = 41;
    const Payload tokyoInFlash = {0x29, 0x00, 0xCF, 0x05, 0xFF, 0x6C, 0x01, 0xFB, 0x02, 0xAD,
                                  0x00, 0x70, 0xDF, 0x23, 0x03, 0xAA, 0xD8, 0x40, 0x01};
    struct Case {
        Payload request;
        AfterAck after;
        // Plays the expected change on a second copy of the starting state. A plain function
        // pointer is enough because the lambdas capture nothing.
        void (*change)(ReceiverState&);
    };
    // The last byte of a setting request picks where it goes: 0 changes the settings in use, 1
    // changes flash as well. For the line rate, 2 behaves like 0 as far as the state is concerned.
    const Case cases[] = {
        {{0x01, 0x01, 0x07, 0xEA, 0x01, 0x01, 0x00, 0x00, 0x00, 0x09, 0x60, 0x2F, 0x44, 0x00, 0x64},
         AfterAck::Nothing,
         // A hot start: a new search starts over and remembers its kind.
         [](ReceiverState& s) {
             s.searchFromEpoch = 42;
             ++s.searches;
             s.searchStartMode = 1;
         }},
        // Factory defaults reach flash too; the line rates stay.
        {{0x04, 0x00},
         AfterAck::Nothing,
         [](ReceiverState& s) {
             // The argument is the line rate to carry over, so the settings in use keep 38400 and
             // flash keeps 9600 while all else returns to factory values.
             s.settings = FactorySettings(38400);
             s.flash = FactorySettings(9600);
         }},
        {{0x04, 0x01},
         AfterAck::Reboot,
         [](ReceiverState& s) {
             // The state changes exactly as without a reboot. The reboot itself appears only as
             // the AfterAck value, since apply does not perform it.
             s.settings = FactorySettings(38400);
             s.flash = FactorySettings(9600);
         }},
        {{0x05, 0x00, 0x05, 0x00},
         AfterAck::SwitchLineRate,
         [](ReceiverState& s) { s.settings.lineRate = 115200; }},
        {{0x05, 0x01, 0x06, 0x01},
         AfterAck::SwitchLineRate,
         [](ReceiverState& s) { s.settings.lineRate = s.flash.lineRate = 230400; }},
        {{0x05, 0x00, 0x05, 0x02},
         AfterAck::SwitchLineRate,
         [](ReceiverState& s) { s.settings.lineRate = 115200; }},
        {{0x08, 1, 2, 3, 4, 5, 6, 7, 0},
         AfterAck::Nothing,
         [](ReceiverState& s) { s.settings.intervals = {1, 2, 3, 4, 5, 6, 7}; }},
        {{0x08, 1, 0, 0, 0, 0, 0, 0, 1},
         AfterAck::Nothing,
         [](ReceiverState& s) {
             s.settings.intervals = s.flash.intervals = {1, 0, 0, 0, 0, 0, 0};
         }},
        {{0x09, 0x01},
         AfterAck::Nothing,
         [](ReceiverState& s) { s.settings.output = OutputType::Nmea; }},
        {{0x09, 0x02, 0x00},
         AfterAck::Nothing,
         [](ReceiverState& s) { s.settings.output = OutputType::Binary; }},
        {{0x09, 0x00, 0x01},
         AfterAck::Nothing,
         [](ReceiverState& s) { s.flash.output = OutputType::None; }},
        {{0x0B, 0x00}, AfterAck::EnterDownloadMode, [](ReceiverState&) {}},
        {{0x0C, 0x01}, AfterAck::Nothing, [](ReceiverState& s) { s.settings.powerMode = 1; }},
        {tokyoInFlash, AfterAck::Nothing,
         [](ReceiverState& s) { s.settings.datum = s.flash.datum = DatumOfIndex(207); }},
        {{0x2A, 0x02, 0x07, 0x08, 0x09},
         AfterAck::Nothing,
         [](ReceiverState& s) {
             // Byte 1 is the mode and bytes 2 to 4 are the three limits in order.
             s.settings.dopMode = 2;
             s.settings.dopLimits = {7, 8, 9};
         }},
        {{0x2B, 0x28},
         AfterAck::Nothing,
         [](ReceiverState& s) { s.settings.elevationMaskDeg = 40; }},
        {{0x2C, 0x00, 0x05},
         AfterAck::Nothing,
         [](ReceiverState& s) { s.settings.binaryOutput = 5; }},
        {{0x2D}, AfterAck::Nothing, [](ReceiverState&) {}},
        {{0x70, 0x01, 0x02, 0x03}, AfterAck::Nothing, [](ReceiverState&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << int(c.request[0]) << ", byte 1 "
                                          << (c.request.size() > 1 ? int(c.request[1]) : -1));
        const RequestRow* row = AcceptedRequest(c.request);
        ASSERT_NE(row, nullptr);
        ReceiverState state = before;
        // A row may have no apply, which means the request leaves the state alone. Callers have to
        // test for it.
        if (row->apply != nullptr) {
            row->apply(c.request, state);
        }
        ReceiverState expected = before;
        c.change(expected);
        EXPECT_TRUE(state == expected);
        EXPECT_EQ(AfterAckOf(*row, c.request), c.after);
    }
    // A known id with a wrong length gets no row, the same as an unknown one, so callers must
    // check for null before using the result.
    EXPECT_EQ(AcceptedRequest({0x29, 0x12}), nullptr);
    EXPECT_EQ(AcceptedRequest({}), nullptr);
}

// Mixes one setting saved in flash with three that are not, then powers up. Only the sentence
// intervals may remain.
TEST(ReceiverCommands, PowerUpBringsBackOnlyWhatFlashKept) {
    ReceiverState state;
    state.lastEpoch = 99;
    const Payload requests[] = {
        {0x08, 1, 0, 0, 0, 0, 0, 0, 1},  // GGA only, in flash
        {0x2B, 0x1E},                    // the mask is never kept in flash
        {0x05, 0x00, 0x05, 0x00},        // 115200 in use only
        {0x09, 0x00, 0x00},              // quiet in use only
    };
    for (const Payload& request : requests) {
        const RequestRow* row = AcceptedRequest(request);
        ASSERT_NE(row, nullptr);
        // Called without a null test because all four requests change a setting, so their rows
        // have an apply.
        row->apply(request, state);
    }
    // Shows that the unsaved settings really were in use. Without this, their absence after
    // power-up would prove nothing.
    EXPECT_EQ(state.settings.output, OutputType::None);
    EXPECT_EQ(state.settings.elevationMaskDeg, 30);

    PowerUp(state);
    // A default-constructed ReceiverSettings serves as the factory state, with the saved intervals
    // laid over it.
    ReceiverSettings expected;
    expected.intervals = {1, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(state.settings == expected);
    EXPECT_TRUE(state.flash == expected);
    // Power-up starts a new search in the epoch after the last one: 99 + 1.
    EXPECT_EQ(state.searchFromEpoch, 100);
}

}  // namespace
}  // namespace orbilux::sim
