/*
 * Exercises the software version, checksum and register commands from their text helpers up to
 * whole exchanges. The plain tests need no link: they pin the reply rows, the divider limits and
 * the two ways of reading an address. The command tests then run against the simulated receiver
 * and compare the displayed rows, the message list, the frames sent and the state of the reader. A
 * last fixture scripts exact reply bytes, to reach well-formed frames of the wrong length.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "link/frame.h"
#include "link/link_fixture.h"
#include "protocol/command_fixture.h"
#include "protocol/message_ids.h"
#include "protocol/register_commands.h"
#include "protocol/software_queries.h"

namespace orbilux::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using Reply = sim::SimReceiver::Reply;
using BadReply = sim::SimReceiver::BadReply;

// Opens and closes the rows of each version or checksum reply, so two replies in succession leave
// two of these rows side by side.
constexpr const char* kStars = "********************************";

// The string is built from an iterator pair, so zero bytes in the frame are kept; building it from
// a C string would stop at the first one.
std::string FrameText(const std::vector<uint8_t>& payload) {
    const auto frame = BuildFrame(payload);
    return {frame.begin(), frame.end()};
}

TEST(SoftwareReplyRowsTest, EachReplyGivesItsRowsBetweenAsteriskRows) {
    struct Case {
        ReceivedPayload reply;
        std::vector<std::string> rows;
    };
    // A version payload holds three groups of four bytes after the id and the type, and the first
    // byte of a group is not shown: 7, 10, 0, 255 reads 10.0.255. The revision year counts from
    // 2000, so 13, 10, 1 reads 2013.10.1. A type without a label, here 5, still gets its row, left
    // empty. The checksum is high byte first, in four padded lower-case digits.
    const Case cases[] = {
        {{0x80, 0x01, 0, 1, 2, 3, 0, 1, 4, 16, 0, 9, 5, 20},
         {kStars, "System code:", "Norvane Kernel Version 1.2.3", "Norvane Version 1.4.16",
          "Norvane Revision 2009.5.20", kStars}},
        {{0x80, 0x00, 7, 10, 0, 255, 0, 0, 0, 0, 0, 13, 10, 1},
         {kStars, "Rom code:", "Norvane Kernel Version 10.0.255", "Norvane Version 0.0.0",
          "Norvane Revision 2013.10.1", kStars}},
        {{0x80, 0x05, 0, 1, 2, 3, 0, 1, 4, 16, 0, 9, 5, 20},
         {kStars, "", "Norvane Kernel Version 1.2.3", "Norvane Version 1.4.16",
          "Norvane Revision 2009.5.20", kStars}},
        {{0x81, 0x00, 0x0A, 0x5F}, {kStars, "Rom code:", "Software CRC: 0a5f", kStars}},
        {{0x81, 0x01, 0x00, 0x07}, {kStars, "System code:", "Software CRC: 0007", kStars}},
        {{0x81, 0x01, 0xFE, 0xDC}, {kStars, "System code:", "Software CRC: fedc", kStars}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(SoftwareReplyRows(c.reply), ElementsAreArray(c.rows));
    }
}

TEST(RegisterTextsTest, AddressOneIsASignedClockOffsetOthersHex) {
    struct Case {
        uint32_t address;
        uint32_t value;
        const char* text;
    };
    // Only address 1 is read as two's complement: 0xFFFFFFFB is 2^32 - 5, hence -5, while the same
    // value at address 0 stays hex. The hex text has a space after 0x and no padding, so zero is a
    // single digit.
    const Case cases[] = {
        {1, 0xFFFFFFFB, "Clock Offset : -5"},
        {1, 19, "Clock Offset : 19"},
        {1, 0x80000000, "Clock Offset : -2147483648"},
        {4096, 0x1A2B, "0x 1a2b"},
        {0, 0xFFFFFFFB, "0x fffffffb"},
        {2, 0, "0x 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegisterValueText(c.address, c.value), c.text) << c.address << " " << c.value;
    }
}

TEST(RegisterTextsTest, DividerCheckTakesTheWholeNumberFirstFailureOnly) {
    struct Case {
        long ms, ns, pllDiv;
        std::optional<std::string> problem;
    };
    const std::string ms = "MS must be between 0 ~ 63";
    const std::string ns = "NS must be between 0 ~ 63";
    const std::string pll = "PLL DIV must be between 0 ~ 7";
    // The limits must be tested on the long values, before they are narrowed to bytes: -200, 256
    // and 263 have the low bytes 56, 0 and 7, which would all pass. When several values are bad,
    // the order MS, NS, PLL DIV decides which problem is reported, so 0, 64, 8 names NS.
    const Case cases[] = {
        {64, 0, 0, ms},          {300, 0, 0, ms},  // 300 is not its low byte 44
        {-200, 0, 0, ms},        {256, 0, 0, ms},  {0, 64, 8, ns},  {0, -1, 0, ns},
        {0, 0, 8, pll},          {0, 0, 263, pll}, {64, 64, 8, ms}, {63, 63, 7, std::nullopt},
        {0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DividerProblem(c.ms, c.ns, c.pllDiv), c.problem)
            << c.ms << " " << c.ns << " " << c.pllDiv;
    }
}

TEST(RegisterTextsTest, CommandLineAddressIsStrictFieldAddressForgiving) {
    struct Strict {
        const char* text;
        std::optional<uint32_t> address;
    };
    // The whole text must be one decimal or 0x number that fits in 32 bits. A sign, a space, a
    // trailing letter or a bare 0x gives no address at all, and 4294967296 is refused as one past
    // the largest value.
    const Strict strict[] = {
        {"0", 0u},
        {"4096", 4096u},
        {"4294967295", 0xFFFFFFFFu},
        {"0x1000", 4096u},
        {"0XfFfF", 0xFFFFu},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
        {"4294967296", {}},
        {"0x123456789", {}},
        {"0x", {}},
        {"12ab", {}},
        {"-1", {}},
        {"+1", {}},
        {" 1", {}},
        {"", {}},
        {"0x-1", {}},
    };
    for (const Strict& c : strict) {
        EXPECT_EQ(ParseRegisterAddress(c.text), c.address) << "'" << c.text << "'";
    }
    struct Field {
        const char* text;
        uint32_t address;
    };
    // The field never refuses: leading spaces are skipped, reading stops at the first character
    // that does not fit, and text without digits gives 0. A negative number wraps, so -1 becomes
    // 0xFFFFFFFF, and 4294967297 is 2^32 + 1, which leaves 1.
    const Field fields[] = {
        {"0", 0},   {"4096", 4096}, {"0x1000", 4096}, {"0X1a2B", 0x1A2B},
        {"abc", 0}, {"", 0},        {" 12ab", 12},    {"-1", 0xFFFFFFFF},
        {"0x", 0},  {"0x1g", 1},    {"+7", 7},        {"4294967297", 1},  // the low 32 bits
    };
    for (const Field& c : fields) {
        EXPECT_EQ(RegisterAddressFromField(c.text), c.address) << "'" << c.text << "'";
    }
}

// Turns each query into a Command, a callable that takes the link and a completion callback, so
// that Run can treat them alike. The argument is captured by value and stays valid after the
// factory has returned.
class SoftwareAndRegisterTest : public ReceiverCommandFixture {
protected:
    std::vector<std::string> Rows(LogList list) const { return m_ui->Rows(list); }

    static Command Version(SoftwareType type) {
        return [type](LinkController& l, CommandDone d) {
            return RunQuerySoftwareVersion(l, type, d);
        };
    }
    static Command Crc(SoftwareType type) {
        return [type](LinkController& l, CommandDone d) { return RunQuerySoftwareCrc(l, type, d); };
    }
    static Command Get(uint32_t address) {
        return
            [address](LinkController& l, CommandDone d) { return RunGetRegister(l, address, d); };
    }
};

TEST_F(SoftwareAndRegisterTest, RomCodeQueriesShowTheirRows) {
    EXPECT_EQ(Run(Version(SoftwareRomCode)), CommandEnd::Done);
    EXPECT_EQ(Run(Crc(SoftwareRomCode)), CommandEnd::Done);
    EXPECT_THAT(Rows(LogList::Binary),
                ElementsAre(kStars, "Rom code:", "Norvane Kernel Version 1.2.3",
                            "Norvane Version 1.0.5", "Norvane Revision 2009.5.20", kStars, kStars,
                            "Rom code:", "Software CRC: 0a5f", kStars));
    EXPECT_THAT(m_ui->Messages(), IsEmpty());
    // Each query goes out exactly once, as its id followed by the software type, which is 0 for
    // the ROM code.
    EXPECT_THAT(Frames(), ElementsAre(Payload{0x02, 0x00}, Payload{0x03, 0x00}));
    EXPECT_TRUE(ReaderLive());
}

// The system code's date (year 13, month 10) and checksum 0x0D0A put CR LF inside the payload: the
// reply must still arrive whole.
TEST_F(SoftwareAndRegisterTest, SystemCodeRepliesWithCrLfInsideArriveWhole) {
    EXPECT_EQ(Run(Version(SoftwareSystemCode)), CommandEnd::Done);
    EXPECT_EQ(Run(Crc(SoftwareSystemCode)), CommandEnd::Done);
    // A reader that took the first CR LF for the end of the frame would cut both replies short,
    // and these rows would be missing.
    EXPECT_THAT(Rows(LogList::Binary),
                ElementsAre(kStars, "System code:", "Norvane Kernel Version 1.2.3",
                            "Norvane Version 1.4.16", "Norvane Revision 2013.10.21", kStars, kStars,
                            "System code:", "Software CRC: 0d0a", kStars));
    EXPECT_THAT(m_ui->Messages(), IsEmpty());
}

TEST_F(SoftwareAndRegisterTest, RefusedSilentOrCutRepliesShowNoReplyRows) {
    struct CommandCase {
        const char* name;
        Command run;
        uint8_t id;
        LogList list;
    };
    const CommandCase commands[] = {
        {"version", Version(SoftwareRomCode), MsgQuerySoftwareVersion, LogList::Binary},
        {"crc", Crc(SoftwareRomCode), MsgQuerySoftwareCrc, LogList::Binary},
        {"register", Get(4096), MsgGetRegister, LogList::Register},
    };
    // All three commands share one fixture, so each round has to end with its list and the
    // messages cleared. Version and checksum both write to the binary list, and a refusal row left
    // by the first would fail the check of the second.
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        sim.SetReply(command.id, Reply::Nack);
        EXPECT_EQ(Run(command.run), CommandEnd::Refused);
        // A refusal is reported as a row in the command's own list, without a message; a time-out
        // does the reverse.
        EXPECT_THAT(Rows(command.list), ElementsAre(kNackRow));
        EXPECT_THAT(m_ui->Messages(), IsEmpty());

        sim.SetReply(command.id, Reply::Silent);
        EXPECT_EQ(Run(command.run), CommandEnd::NoAnswer);
        EXPECT_THAT(m_ui->Messages(), ElementsAre(kTimeout));

        // ACK, then a reply of two payload bytes: no reply, so the wait runs out.
        sim.SetReply(command.id, Reply::Ack);
        sim.SetBadReply(command.id, BadReply::Short);
        EXPECT_EQ(Run(command.run), CommandEnd::NoAnswer);
        // Messages add up within a round: the first time-out is from the silent run, the second
        // from the short reply.
        EXPECT_THAT(m_ui->Messages(), ElementsAre(kTimeout, kTimeout));
        // Still only the row of the refused run, so neither time-out has added one.
        EXPECT_THAT(Rows(command.list), ElementsAre(kNackRow));
        sim.SetBadReply(command.id, BadReply::None);

        // Three runs give three frames, which shows that neither a refusal nor a time-out makes
        // the command send again.
        EXPECT_EQ(FramesWithId(command.id).size(), 3u);
        EXPECT_TRUE(ReaderLive());
        m_ui->ClearList(command.list);
        m_ui->messages.clear();
    }
}

TEST_F(SoftwareAndRegisterTest, GetRegisterShowsTheValueInTheRegisterList) {
    EXPECT_EQ(Run(Get(4096)), CommandEnd::Done);
    EXPECT_EQ(Run(Get(1)), CommandEnd::Done);
    EXPECT_EQ(Run(Get(0xFFFFFFFF)), CommandEnd::Done);
    const auto rows = Rows(LogList::Register);
    ASSERT_EQ(rows.size(), 3u);
    // At this address and at 0xFFFFFFFF the simulator answers with the complement of the address:
    // 0x00001000 gives 0xffffefff, and 0xFFFFFFFF gives 0.
    EXPECT_EQ(rows[0], "0x ffffefff");
    // The test does not fix the simulator's clock offset, so only the form of the text is checked,
    // with an optional minus sign.
    EXPECT_THAT(rows[1], MatchesRegex("Clock Offset : -?[0-9]+"));
    EXPECT_EQ(rows[2], "0x 0");
    EXPECT_THAT(Rows(LogList::Binary), IsEmpty());
    EXPECT_THAT(m_ui->Messages(), IsEmpty());
    // The address follows the id as four bytes, high byte first: 4096 is 00 00 10 00.
    EXPECT_THAT(Frames(), ElementsAre(Payload{0x71, 0x00, 0x00, 0x10, 0x00},
                                      Payload{0x71, 0x00, 0x00, 0x00, 0x01},
                                      Payload{0x71, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(SoftwareAndRegisterTest, RefusedDividersSendNothingAndTheNextCommandRuns) {
    struct Case {
        long ms, ns, pllDiv;
        const char* message;
    };
    const Case refused[] = {
        {64, 0, 0, "MS must be between 0 ~ 63"},    {300, 0, 0, "MS must be between 0 ~ 63"},
        {-200, 0, 0, "MS must be between 0 ~ 63"},  {0, 64, 8, "NS must be between 0 ~ 63"},
        {0, 0, 8, "PLL DIV must be between 0 ~ 7"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        m_ui->messages.clear();
        EXPECT_FALSE(RunConfigureRegister(*link, c.ms, c.ns, c.pllDiv));
        EXPECT_THAT(m_ui->Messages(), ElementsAre(c.message));
        // The reader has to be running after each refusal, or live data would stop because of a
        // mistyped number.
        EXPECT_TRUE(link->ReaderRunning());
        EXPECT_TRUE(ReaderLive());
    }
    // Checked before the accepted command runs, since that one does add a frame.
    EXPECT_THAT(Frames(), IsEmpty());
    m_ui->messages.clear();

    // The upper limits themselves are accepted, and each value travels as one byte.
    EXPECT_EQ(
        Run([](LinkController& l, CommandDone d) { return RunConfigureRegister(l, 63, 63, 7, d); }),
        CommandEnd::Done);
    EXPECT_THAT(Rows(LogList::Register), ElementsAre("Configure Register Successful"));
    // A query straight after the configuration shows that the link was released when that command
    // ended.
    EXPECT_EQ(Run(Get(1)), CommandEnd::Done);
    EXPECT_THAT(Frames(), ElementsAre(Payload{0x70, 63, 63, 7}, Payload{0x71, 0, 0, 0, 1}));
    EXPECT_THAT(m_ui->Messages(), IsEmpty());
    EXPECT_TRUE(ReaderLive());
}

TEST_F(SoftwareAndRegisterTest, WithoutALinkNothingIsSent) {
    link->Disconnect();
    EXPECT_FALSE(RunQuerySoftwareVersion(*link, SoftwareSystemCode));
    EXPECT_FALSE(RunQuerySoftwareCrc(*link, SoftwareRomCode));
    EXPECT_FALSE(RunGetRegister(*link, 1));
    // The link is checked before the dividers.
    EXPECT_FALSE(RunConfigureRegister(*link, 64, 0, 0));
    // One message for each call. The calls pass no completion callback, so the false result and
    // the message are all a caller gets.
    EXPECT_THAT(m_ui->Messages(),
                ElementsAre("Please connect to Norvane GPS", "Please connect to Norvane GPS",
                            "Please connect to Norvane GPS", "Please connect to Norvane GPS"));
    EXPECT_THAT(Frames(), IsEmpty());
}

// Replies that are well-formed frames but not the awaited length: the wait reads past them into
// its time-out.
class ReplyLengthTest : public LinkFixture {};

TEST_F(ReplyLengthTest, ReplyOfTheWrongLengthWaitsIntoTheTimeOut) {
    struct Case {
        const char* name;
        std::function<CommandEnd(LinkController&)> run;
        uint8_t id;
        std::vector<uint8_t> reply;
    };
    // One byte short for the version, one byte over for the checksum, and a register reply with a
    // single byte after its id. Both directions matter, because a longer reply must not be
    // accepted for its first bytes.
    const Case cases[] = {
        {"13-byte version",
         [](LinkController& l) { return QuerySoftwareVersion(l, SoftwareSystemCode); },
         MsgQuerySoftwareVersion,
         {0x80, 0x01, 0, 1, 2, 3, 0, 1, 4, 16, 0, 9, 5}},
        {"5-byte checksum",
         [](LinkController& l) { return QuerySoftwareCrc(l, SoftwareRomCode); },
         MsgQuerySoftwareCrc,
         {0x81, 0x00, 0x0A, 0x5F, 0x00}},
        {"2-byte register",
         [](LinkController& l) { return GetRegister(l, 1); },
         MsgGetRegister,
         {0xC0, 0x00}},
    };
    OpenPort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        // The ACK comes first so that the command gets past waiting for it and on to waiting for
        // the reply; the wrong length is then the only reason left for the time-out.
        receiver.Script({FrameText({kAckId, c.id}) + FrameText(c.reply)});
        EXPECT_EQ(c.run(*link), CommandEnd::NoAnswer);
        EXPECT_THAT(ui.Messages(), ElementsAre(kTimeout));
    }
    // Looked at once after all the cases, because no case may have left a row in either list.
    EXPECT_THAT(ui.Rows(LogList::Binary), IsEmpty());
    EXPECT_THAT(ui.Rows(LogList::Register), IsEmpty());
}

}  // namespace
}  // namespace orbilux::test
