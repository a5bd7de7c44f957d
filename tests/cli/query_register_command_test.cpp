/*
 * Runs the query and register commands in tables of cases against the simulated receiver, then
 * checks exit status, both output streams and the frames that reached it. At() turns a case's
 * arguments into a full command line, Cli() runs it, and the fixture's sim records what was sent.
 * The reply behaviour is set on sim before a run and stays until it is set again, so the failure
 * test puts it back between steps. Heard() moves a cursor through the recorded frames, which lets
 * one case be judged apart from those before it. Refused input is judged by the receiver's byte
 * count instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "protocol/message_ids.h"

namespace orbilux::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using Reply = sim::SimReceiver::Reply;
using BadReply = sim::SimReceiver::BadReply;

constexpr const char* kStars = "********************************\n";
constexpr const char* kNack = "The receiver refused the command (NACK).\n";

// The commands against the simulated receiver: each sends exactly its one frame (no probe first,
// which would turn binary output back to NMEA) and exits by how the receiver answered.
class QueryRegisterCommandTest : public CliTest {
protected:
    // Payloads the receiver heard since the last call.
    std::vector<std::vector<uint8_t>> Heard() {
        // One snapshot serves both the copy and the new cursor, so a frame arriving meanwhile is
        // left for the next call instead of being skipped.
        const auto all = sim.ReceivedFrames();
        // The offset is valid only while the recorded list has at least m_heard entries:
        // restarting the receiver with an empty list in mid-test would need m_heard set back to 0.
        std::vector<std::vector<uint8_t>> heard(all.begin() + static_cast<long>(m_heard),
                                                all.end());
        m_heard = all.size();
        return heard;
    }

    // Count of frames already handed out. GoogleTest builds a new fixture object for each test, so
    // it starts at 0 every time.
    size_t m_heard = 0;
};

TEST_F(QueryRegisterCommandTest, EachCommandPrintsItsRowsOnAck) {
    struct Case {
        std::vector<std::string> args;
        std::vector<uint8_t> frame;
        std::string out;
    };
    // The byte after a query's id is 0 with --rom and 1 without. A register address follows its id
    // as four bytes, highest first: 4096 is 0x1000 and goes out as 00 00 10 00, the same frame as
    // for the hexadecimal spelling. The values expected back are the complement of the address, so
    // 0x1000 gives ffffefff, and 0xffffffff gives 0, printed without leading zeros.
    const Case cases[] = {
        {{"query", "version", "--rom"},
         {0x02, 0x00},
         std::string(kStars) +
             "Rom code:\nNorvane Kernel Version 1.2.3\nNorvane Version 1.0.5\n"
             "Norvane Revision 2009.5.20\n" +
             kStars},
        {{"query", "crc", "--rom"},
         {0x03, 0x00},
         std::string(kStars) + "Rom code:\nSoftware CRC: 0a5f\n" + kStars},
        // The system code's date and checksum carry CR LF inside their payloads.
        {{"query", "version"},
         {0x02, 0x01},
         std::string(kStars) +
             "System code:\nNorvane Kernel Version 1.2.3\nNorvane Version 1.4.16\n"
             "Norvane Revision 2013.10.21\n" +
             kStars},
        {{"query", "crc"},
         {0x03, 0x01},
         std::string(kStars) + "System code:\nSoftware CRC: 0d0a\n" + kStars},
        {{"register", "get", "4096"}, {0x71, 0x00, 0x00, 0x10, 0x00}, "0x ffffefff\n"},
        {{"register", "get", "0x1000"}, {0x71, 0x00, 0x00, 0x10, 0x00}, "0x ffffefff\n"},
        {{"register", "get", "4294967295"}, {0x71, 0xFF, 0xFF, 0xFF, 0xFF}, "0x 0\n"},
        {{"register", "set", "63", "63", "7"},
         {0x70, 63, 63, 7},
         "Configure Register Successful\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliRun run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        // ElementsAre with one element also fails on an extra frame. The call moves the cursor
        // too, so leaving it out would charge this frame to the next case.
        EXPECT_THAT(Heard(), ElementsAre(c.frame));
    }
    // Address 1 is printed as a clock offset, not as hexadecimal. Its value is not fixed, so the
    // pattern pins the wording and allows either sign.
    const CliRun offset = Cli(At("9600", {"register", "get", "1"}));
    EXPECT_EQ(offset.status, 0);
    EXPECT_THAT(offset.out, MatchesRegex("Clock Offset : -?[0-9]+\n"));
}

TEST_F(QueryRegisterCommandTest, NackSilenceAndAShortReplyExitTwoOrThree) {
    struct Case {
        std::vector<std::string> args;
        uint8_t id;
        bool query;
    };
    // The last field marks commands that expect a reply message after the ACK. Setting registers
    // is finished by the ACK alone, so it has no short reply to test.
    const Case cases[] = {
        {{"query", "version"}, MsgQuerySoftwareVersion, true},
        {{"query", "crc", "--rom"}, MsgQuerySoftwareCrc, true},
        {{"register", "get", "0x1000"}, MsgGetRegister, true},
        {{"register", "set", "1", "2", "3"}, MsgConfigureRegister, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // A refusal is an answer: its text goes to standard output with status 2, while a timeout
        // goes to standard error with status 3.
        sim.SetReply(c.id, Reply::Nack);
        CliRun run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, kNack);
        EXPECT_EQ(run.err, "");

        sim.SetReply(c.id, Reply::Silent);
        run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kTimeout);
        // The short reply has to follow an ACK. With the receiver still silent, the next run would
        // time out for the wrong reason and pass.
        sim.SetReply(c.id, Reply::Ack);

        // ACK, then the reply withheld behind a frame of two payload bytes.
        if (c.query) {
            sim.SetBadReply(c.id, BadReply::Short);
            run = Cli(At("9600", c.args));
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, kTimeout);
            sim.SetBadReply(c.id, BadReply::None);
        }
        const auto heard = Heard();
        // NACK, silence and the short reply make three runs for a query, and the first two make
        // two for the rest. A command that retried after silence would raise the count.
        EXPECT_EQ(heard.size(), c.query ? 3u : 2u);
        for (const auto& frame : heard) {
            EXPECT_EQ(frame[0], c.id) << "one frame per run, nothing else";
        }
    }
}

TEST_F(QueryRegisterCommandTest, RefusedInputSendsNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Both endings begin with the quote that closes the refused word, so a case needs only the
    // text up to that word.
    const std::string address =
        "': give an address 0-4294967295, or 0x and 1-8 hexadecimal digits.\n";
    const std::string whole = "': give a whole number.\n";
    // 4294967296 is one more than 32 bits hold, and 0x123456789 has nine digits. 300 and -200
    // would become 44 and 56 if cut to a byte, both within 0-63, so the range must be checked
    // before narrowing. In "0 64 8" two values are out of range and the message names the earlier
    // one.
    const Case cases[] = {
        {{"register", "get", "4294967296"}, "register get refuses '4294967296" + address},
        {{"register", "get", "0x123456789"}, "register get refuses '0x123456789" + address},
        {{"register", "get", "12ab"}, "register get refuses '12ab" + address},
        {{"register", "get", "-1"}, "register get refuses '-1" + address},
        {{"register", "set", "64", "0", "0"}, "MS must be between 0 ~ 63\n"},
        {{"register", "set", "300", "0", "0"}, "MS must be between 0 ~ 63\n"},
        {{"register", "set", "-200", "0", "0"}, "MS must be between 0 ~ 63\n"},
        {{"register", "set", "0", "64", "8"}, "NS must be between 0 ~ 63\n"},
        {{"register", "set", "0", "0", "8"}, "PLL DIV must be between 0 ~ 7\n"},
        {{"register", "set", "1.5", "0", "0"}, "register set refuses '1.5" + whole},
        {{"register", "set", "0", "0", "x"}, "register set refuses 'x" + whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliRun run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, ::testing::StartsWith("orbilux-cli: " + c.err));
        EXPECT_EQ(run.out, "");
    }
    // Checked once after the loop: the total covers all the cases, since nothing restarts the
    // receiver between them.
    EXPECT_EQ(sim.BytesReceived(), 0);
}

}  // namespace
}  // namespace orbilux::cli
