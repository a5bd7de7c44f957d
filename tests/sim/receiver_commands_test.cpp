#include "sim/receiver_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace orbilux::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(ReceiverCommands, RefusesUnknownShortOrOutOfRangeRequests) {
    struct Case {
        std::vector<uint8_t> payload;
        bool valid;
    };
    const Case cases[] = {
        {{0x09, 0x01}, true},  // the probe, without attribute
        {{0x09, 0x02, 0x00}, true},
        {{0x09, 0x03, 0x00}, false},  // no such output type
        {{0x09}, false},
        {{0x05, 0x00, 0x06, 0x00}, true},  // 230400
        {{0x05, 0x00, 0x07, 0x00}, false},
        {{0x05, 0x00}, false},
        {{0x08, 1, 1, 1, 0, 1, 1, 1, 0}, true},
        {{0x08, 1, 1, 1}, false},
        {{0x71, 0x00, 0x00, 0x10}, false},
        {{0x2D}, true},
        {{0x77, 0x00}, false},  // not a request of this receiver
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidRequest(c.payload), c.valid)
            << "id " << int(c.payload[0]) << ", " << c.payload.size() << " bytes";
    }
}

TEST(ReceiverCommands, QueriesGetTheirReplyMessages) {
    struct Case {
        std::vector<uint8_t> request;
        std::vector<uint8_t> reply;
    };
    const Case cases[] = {
        {{0x02, 0x01},
         {0x80, 0x01, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x02, 0x03, 0x00, 0x0A, 0x0B, 0x0C}},
        {{0x02, 0x00},
         {0x80, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x02, 0x03, 0x00, 0x0A, 0x0B, 0x0C}},
        {{0x03, 0x00}, {0x81, 0x00, 0x12, 0x34}},
        {{0x2D}, {0xAE, 0x01, 0x02}},
        {{0x71, 0x00, 0x00, 0x10, 0xF0}, {0xC0, 0xFF, 0xFF, 0xEF, 0x0F}},
    };
    for (const Case& c : cases) {
        const auto reply = QueryReply(c.request, ReceiverState{0x0102});
        ASSERT_TRUE(reply.has_value()) << "id " << int(c.request[0]);
        EXPECT_THAT(*reply, ElementsAreArray(c.reply));
    }
    EXPECT_FALSE(QueryReply({0x09, 0x01}, ReceiverState{}).has_value());
    EXPECT_FALSE(QueryReply({0x02, 0x05}, ReceiverState{}).has_value());
}

TEST(ReceiverCommands, RateCodesCoverTheReceiverRates) {
    std::vector<int> rates;
    for (uint8_t code = 0; code <= 7; ++code) {
        rates.push_back(LineRateOfCode(code));
    }
    EXPECT_THAT(rates, ElementsAre(4800, 9600, 19200, 38400, 57600, 115200, 230400, 0));
    EXPECT_TRUE(IsKnownRequest(0x71));
    EXPECT_FALSE(IsKnownRequest(0x06));
}

TEST(ReceiverCommands, EachRequestChangesOnlyItsOwnStateAndSaysWhatFollowsTheAck) {
    ReceiverState before;
    before.nmeaOutput = false;
    before.scenario.intervals = {2, 0, 5, 1, 1, 0, 3};
    before.lastEpoch = 41;
    struct Case {
        Payload request;
        AfterAck after;
        void (*change)(ReceiverState&);
    };
    const Case cases[] = {
        {{0x01, 0x01}, AfterAck::Nothing, [](ReceiverState& s) { s.searchFromEpoch = 42; }},
        {{0x04, 0x00},
         AfterAck::Nothing,
         [](ReceiverState& s) {
             s.scenario.intervals = Scenario{}.intervals;
             s.nmeaOutput = true;
         }},
        {{0x05, 0x00, 0x03, 0x00},
         AfterAck::SwitchLineRate,
         [](ReceiverState& s) { s.requestedLineRate = 38400; }},
        {{0x05, 0x00, 0x06, 0x01},
         AfterAck::SwitchLineRate,
         [](ReceiverState& s) { s.requestedLineRate = s.bootRate = 230400; }},
        {{0x05, 0x00, 0x00},
         AfterAck::SwitchLineRate,
         [](ReceiverState& s) { s.requestedLineRate = 4800; }},
        {{0x08, 1, 2, 3, 4, 5, 6, 7, 0},
         AfterAck::Nothing,
         [](ReceiverState& s) { s.scenario.intervals = {1, 2, 3, 4, 5, 6, 7}; }},
        {{0x09, 0x01}, AfterAck::Nothing, [](ReceiverState& s) { s.nmeaOutput = true; }},
        {{0x09, 0x02}, AfterAck::Nothing, [](ReceiverState&) {}},
        {{0x0B, 0x00}, AfterAck::EnterDownloadMode, [](ReceiverState&) {}},
        {{0x29, 0x12, 0x34}, AfterAck::Nothing, [](ReceiverState& s) { s.datum = 0x1234; }},
        {{0x2B, 0x05}, AfterAck::Nothing, [](ReceiverState&) {}},
        {{0x2D}, AfterAck::Nothing, [](ReceiverState&) {}},
    };
    for (const Case& c : cases) {
        const RequestRow* row = AcceptedRequest(c.request);
        ASSERT_NE(row, nullptr) << "id " << int(c.request[0]);
        ReceiverState state = before;
        if (row->apply != nullptr) {
            row->apply(c.request, state);
        }
        ReceiverState expected = before;
        c.change(expected);
        EXPECT_TRUE(state == expected) << "id " << int(c.request[0]);
        EXPECT_EQ(row->after, c.after) << "id " << int(c.request[0]);
    }
    EXPECT_EQ(AcceptedRequest({0x29, 0x12}), nullptr);
    EXPECT_EQ(AcceptedRequest({}), nullptr);
}

}  // namespace
}  // namespace orbilux::sim
