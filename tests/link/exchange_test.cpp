/*
 * Checks the link's request-and-answer calls against a scripted receiver by three traces: the
 * returned value, the messages and log rows shown to the user, and the bytes that reached the
 * receiver's end. The two frame tests need no port; each link test opens it first, then scripts
 * answers if it wants any, then sends. One scripted entry answers one request, so an empty entry
 * stands for silence. The link, ui and receiver come from the fixture, and a test that loops over
 * cases clears the ui messages itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/frame.h"
#include "link_fixture.h"

namespace orbilux::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::vector<uint8_t> kRequest = BuildFrame({0x09, 0x01});
// A well-formed ack (checksum 0x83 ^ 0x00 = 0x83) that names id 0x00, while kRequest carries id
// 0x09. It must neither satisfy a wait nor end it.
const std::string kAckOfZero = Bytes({0xA0, 0xA1, 0x00, 0x02, 0x83, 0x00, 0x83, 0x0D, 0x0A});
const std::string kNack = Bytes({0xA0, 0xA1, 0x00, 0x02, 0x84, 0x09, 0x8D, 0x0D, 0x0A});
const std::string kNmea =
    "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69\r\n";

TEST(FrameTest, BuildsTheProbeFrame) {
    // Two payload bytes give the length 00 02. The checksum is the XOR of the payload alone: 0x09
    // ^ 0x01 = 0x08.
    EXPECT_THAT(BuildFrame({0x09, 0x01}),
                ElementsAre(0xA0, 0xA1, 0x00, 0x02, 0x09, 0x01, 0x08, 0x0D, 0x0A));
}

TEST(FrameTest, ClassifiesAnswers) {
    struct Case {
        std::string line;
        AnswerKind kind;
    };
    // In the last case the length and the checksum (0x83 ^ 0x09 = 0x8A) are right and only the
    // final 0A is wrong, so the line end is checked too.
    const Case cases[] = {
        {kAck, AnswerKind::Ack},
        {kAckOfZero, AnswerKind::OtherFrame},
        {kNack, AnswerKind::Nack},
        {kNmea, AnswerKind::NotFrame},
        // Length byte pointing past the buffer: no frame, and no read outside it.
        {Bytes({0xA0, 0xA1, 0x00, 0xFF, 0x83, 0x09}), AnswerKind::NotFrame},
        {Bytes({0xA0, 0xA1, 0x00, 0x02, 0x83, 0x09, 0x8A, 0x0D, 0x00}), AnswerKind::NotFrame},
    };
    for (const auto& c : cases) {
        // The classifier is told 100 bytes whatever the line's length, with zeros behind the line.
        // The claimed length 0xFF (255) therefore points past the end. A case longer than 100
        // bytes would overrun this buffer.
        std::vector<uint8_t> buffer(100, 0);
        std::copy(c.line.begin(), c.line.end(), buffer.begin());
        EXPECT_EQ(ClassifyAnswer(buffer.data(), 100), c.kind) << testing::PrintToString(c.line);
    }
}

class ExchangeTest : public LinkFixture {};

TEST_F(ExchangeTest, SendAndWaitAckReactsToEachAnswer) {
    struct Case {
        const char* name;
        std::string answer;
        bool result;
        bool timeoutShown;
    };
    // A nack and silence both return false; only silence shows the timeout message. The ack of id
    // 0 ends like silence, because the wait passes over it.
    const Case cases[] = {
        {"ack", kAck, true, false},
        {"nack", kNack, false, false},
        {"nmea before ack", kNmea + kNmea + kAck, true, false},
        {"ack of id 0 is skipped", kAckOfZero, false, true},
        {"silence", "", false, true},
    };
    OpenPort();
    for (const auto& c : cases) {
        // Without this, the timeout shown by an earlier case would count for the next one.
        ui.messages.clear();
        receiver.Script({c.answer});
        EXPECT_EQ(link->SendAndWaitAck(kRequest.data(), static_cast<int>(kRequest.size())),
                  c.result)
            << c.name;
        EXPECT_EQ(!ui.Messages().empty(), c.timeoutShown) << c.name;
        if (c.timeoutShown) {
            EXPECT_EQ(ui.Messages().front(), "Timeout: GPS device no response.");
        }
    }
}

TEST_F(ExchangeTest, SendAndWaitAckResultTellsNackFromSilence) {
    struct Case {
        const char* name;
        std::string answer;
        AckResult result;
        bool timeoutShown;
    };
    const Case cases[] = {
        {"ack", kAck, AckResult::Ack, false},
        {"nack", kNack, AckResult::Nack, false},
        {"nmea before nack", kNmea + kNack, AckResult::Nack, false},
        {"ack of id 0 is skipped", kAckOfZero, AckResult::NoAnswer, true},
        {"silence", "", AckResult::NoAnswer, true},
    };
    OpenPort();
    for (const auto& c : cases) {
        ui.messages.clear();
        receiver.Script({c.answer});
        EXPECT_EQ(link->SendAndWaitAckResult(kRequest.data(), static_cast<int>(kRequest.size())),
                  c.result)
            << c.name;
        // The whole list is compared, so a second timeout message or an unrelated one fails the
        // case as well.
        const std::vector<std::string> timeout = {"Timeout: GPS device no response."};
        EXPECT_EQ(ui.Messages(), c.timeoutShown ? timeout : std::vector<std::string>{}) << c.name;
    }
}

TEST_F(ExchangeTest, SendAndWaitAckResultOnAHaltedLinkSendsAndSaysNothing) {
    OpenPort();
    // An ack is ready, so NoAnswer can only come from the stop request and not from a silent
    // receiver.
    receiver.Script({kAck});
    link->RequestStop();
    const int before = receiver.Requests();
    EXPECT_EQ(link->SendAndWaitAckResult(kRequest.data(), static_cast<int>(kRequest.size())),
              AckResult::NoAnswer);
    // Time for a written request to reach the far end, were there one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(receiver.Requests(), before);
    EXPECT_THAT(ui.Messages(), IsEmpty());
}

TEST_F(ExchangeTest, SendAndWaitAnswerTakesAckAndNackAndLogsItsText) {
    OpenPort();
    // Nack and ack both count as an answer. The empty text of the second call adds no row, and the
    // third call times out before its text is logged, which leaves one row and no timeout message.
    receiver.Script({kNack, kAck, ""});
    EXPECT_TRUE(link->SendAndWaitAnswer(kRequest.data(), 9, "Find Norvane GPS Device"));
    EXPECT_TRUE(link->SendAndWaitAnswer(kRequest.data(), 9, ""));
    EXPECT_FALSE(link->SendAndWaitAnswer(kRequest.data(), 9, "never"));
    EXPECT_THAT(ui.Rows(LogList::Connect), ElementsAre("Find Norvane GPS Device"));
    EXPECT_EQ(link->ConnectRow(), 1);
    EXPECT_THAT(ui.Messages(), IsEmpty());
}

TEST_F(ExchangeTest, SendWithRetryWritesTenTimesThenGivesUp) {
    OpenPort();
    const uint32_t start = GetClock().NowMs();
    EXPECT_EQ(link->SendWithRetry(kRequest.data(), 9), kRetryNoAnswer);
    // Ten tries of at least 2000 each make 20000 ms on the GetClock clock, and the 9-byte request
    // arrives ten times, 90 bytes in all.
    EXPECT_GE(Since(start), 10u * 2000u);
    EXPECT_EQ(receiver.Requests(), 10);
    EXPECT_EQ(receiver.Received().size(), 10u * kRequest.size());
    EXPECT_THAT(ui.Messages(), IsEmpty());
}

TEST_F(ExchangeTest, SendWithRetryStopsAtTheFirstAnswer) {
    OpenPort();
    // The third try gets NMEA first, which is not an answer; the ack behind it ends the retries at
    // 3 requests.
    receiver.Script({"", "", kNmea + kAck});
    EXPECT_EQ(link->SendWithRetry(kRequest.data(), 9), kRetryAck);
    EXPECT_EQ(receiver.Requests(), 3);
    receiver.Script({kNack});
    EXPECT_EQ(link->SendWithRetry(kRequest.data(), 9), kRetryNack);
}

TEST_F(ExchangeTest, WaitLoaderReplyComparesWholeTexts) {
    struct Case {
        const char* name;
        std::string replies;
        bool result;
        bool timeoutShown;
    };
    // Loader replies end in a NUL, so the lengths count it: "OK" is 3 bytes, and "Error2x", NUL,
    // "OK", NUL is 11. Texts are compared whole: "Error2x" is passed over and the "OK" behind it
    // accepted, while "OKAY" matches nothing and the wait runs out.
    const Case cases[] = {
        {"expected text", std::string("OK", 3), true, false},
        {"error ends the wait at once", std::string("Error2", 7), false, false},
        {"longer text is no error", std::string("Error2x\0OK", 11), true, false},
        {"text with more bytes is not OK", std::string("OKAY", 5), false, true},
        {"silence", "", false, true},
    };
    OpenPort();
    for (const auto& c : cases) {
        ui.messages.clear();
        receiver.Script({c.replies});
        const uint32_t start = GetClock().NowMs();
        EXPECT_EQ(link->SendAndWaitLoaderReply(kRequest.data(), 9, "OK"), c.result) << c.name;
        EXPECT_EQ(!ui.Messages().empty(), c.timeoutShown) << c.name;
        if (!c.timeoutShown) {
            EXPECT_LT(Since(start), 10000u) << c.name;
        }
    }
}

TEST_F(ExchangeTest, SendAndLogWritesWithoutWaitingAndLogs) {
    OpenPort();
    EXPECT_TRUE(link->SendAndLog(kRequest.data(), 9, "Configure Serial Port Successful..."));
    EXPECT_THAT(ui.Rows(LogList::Binary), ElementsAre("Configure Serial Port Successful..."));
    EXPECT_EQ(link->BinaryRow(), 1);
}

TEST_F(ExchangeTest, ChangeReceiverBaudLeavesTheSavedRate) {
    OpenPort();
    link->ChangeReceiverBaudTo115200();
    EXPECT_EQ(receiver.HostLineRate(), 115200);
    // The line runs at 115200 while the index stays 1 (9600), so the reopen below falls back to
    // 9600.
    EXPECT_EQ(link->BaudIndex(), 1);
    const auto received = receiver.Received();
    const auto frame = BuildFrame({0x05, 0x00, 0x05, 0x00});
    // Keeps the iterator subtraction on the next line inside the received bytes.
    ASSERT_GE(received.size(), frame.size());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), received.end() - frame.size()));

    ASSERT_TRUE(link->ReopenPort());
    EXPECT_EQ(receiver.HostLineRate(), 9600);

    link->ReopenAtBaud(2);
    EXPECT_EQ(link->BaudIndex(), 2);
    EXPECT_EQ(ui.selectedBaud[LinkPage::Connect], 2);
    EXPECT_EQ(receiver.HostLineRate(), 19200);
}

TEST_F(ExchangeTest, ConfigureAndSwitchMoveTheSavedRate) {
    OpenPort();
    receiver.Script({kAck});
    link->SelectRateAndConfigure(38400, 1);
    EXPECT_EQ(link->BaudIndex(), 3);
    EXPECT_EQ(ui.selectedBaud[LinkPage::View], 3);
    EXPECT_EQ(receiver.HostLineRate(), 38400);
    // The third payload byte is the index of 38400, 3, and the last is the second argument, 1.
    const auto frame = BuildFrame({0x05, 0x00, 0x03, 0x01});
    const auto received = receiver.Received();
    EXPECT_TRUE(std::search(received.begin(), received.end(), frame.begin(), frame.end()) !=
                received.end());

    link->SwitchHostBaud(115200);
    EXPECT_EQ(link->BaudIndex(), 5);
    EXPECT_EQ(receiver.HostLineRate(), 115200);
}

TEST_F(ExchangeTest, ReadReplyHandsWholeFramesToTheDecoderUntilItAccepts) {
    OpenPort();
    receiver.Script({kAck});
    ASSERT_TRUE(link->SendAndWaitAck(kRequest.data(), 9));
    // A checksum reply 0x0D0A, split by a pause, behind NMEA and a cut frame.
    const auto reply = BuildFrame({0x81, 0x01, 0x0D, 0x0A});
    const std::string bytes(reply.begin(), reply.end());
    // ReadReply blocks this thread, so the reply has to be sent from another. The 11-byte frame is
    // split after 6 bytes, between the two id bytes and its own 0D 0A.
    std::thread sender([&] {
        receiver.Send(kNmea + bytes.substr(0, 3) + bytes.substr(0, 6));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        receiver.Send(bytes.substr(6));
    });
    std::vector<std::string> frames;
    // The count leaves out the closing LF: 10 for this 11-byte frame, hence count + 1. Byte 4 is
    // the first payload byte, behind A0 A1 and the two length bytes.
    const bool replied = link->ReadReply([&](const uint8_t* frame, int count) {
        if (count > 0) {
            frames.emplace_back(reinterpret_cast<const char*>(frame), count + 1);
        }
        return count > 0 && frame[4] == 0x81;
    });
    sender.join();
    EXPECT_TRUE(replied);
    EXPECT_THAT(frames, ElementsAre(bytes));
    // A decoder that accepts nothing runs into the timeout. The single message belongs to this
    // call, so the successful read showed none.
    EXPECT_FALSE(link->ReadReply([](const uint8_t*, int) { return false; }));
    EXPECT_THAT(ui.Messages(), ElementsAre("Timeout: GPS device no response."));
}

}  // namespace
}  // namespace orbilux::test
