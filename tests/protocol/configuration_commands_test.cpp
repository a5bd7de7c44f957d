/*
 * Runs receiver commands over a link to a simulated receiver and checks the outcome as a whole:
 * the frame that went out, how the command ended, the rows on the Binary page, the message boxes
 * and whether the reader came back. The simulator, the link and the UI log live as long as a test,
 * so tests with several commands note the log sizes first and compare only what was added. A reply
 * set for a message id stays until it is set again. The last test replaces the simulator with a
 * scripted far end, to feed replies that are damaged, short or out of range.
 */
#include "protocol/configuration_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "link/frame.h"
#include "link/link_fixture.h"
#include "protocol/command_fixture.h"
#include "protocol/datum_table.h"
#include "protocol/message_ids.h"

namespace orbilux::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Reply = sim::SimReceiver::Reply;

// The rows for datum index 207, which a reply carries as 0x00 0xCF. Both the simulated and the
// scripted query tests compare against them character by character, spelling included.
const std::vector<std::string> kTokyoRows = {
    "Datum index: 207", "Datum name: Tokyo, Japan", "DeltaX: -148, DeltaY: 507,DeltaZ: 685",
    "Semi_Major_Axis: 6377397.155", "Inversd_Flattening: 299.152812800"};

// The logs only grow while a test runs, so a count taken before a command marks where that
// command's own output starts.
class ConfigurationCommandTest : public ReceiverCommandFixture {
protected:
    // What the Binary page and the message boxes got since `rows` and `messages` rows.
    std::vector<std::string> RowsSince(size_t rows) const {
        // One local copy supplies both iterators, which must come from the same vector. `rows`
        // must not exceed the present size, so the log may not be cleared between the count and
        // this call.
        const auto all = m_ui->Rows(LogList::Binary);
        return {all.begin() + static_cast<long>(rows), all.end()};
    }
    std::vector<std::string> MessagesSince(size_t messages) const {
        const auto all = m_ui->Messages();
        return {all.begin() + static_cast<long>(messages), all.end()};
    }
};

// Eight commands times three answers, 24 runs on one link. A command that left the reader or the
// link in a bad state would also upset the runs after it.
TEST_F(ConfigurationCommandTest, EachConfigurationShowsAckNackOrSilence) {
    // `payload` is what `run` must put on the wire. The two are built apart from the same
    // settings, so a change to one has to be made in the other.
    struct CommandCase {
        const char* name;
        Command run;
        Payload payload;
        const char* successText;
    };
    // DatumConfigOf gives an empty optional for an index outside the table, so the dereference
    // relies on 207 being in it. The datum case captures the result by value.
    const auto tokyo = *DatumConfigOf(207, AttributeSram);
    // The serial port command has its own test further down, because its answer also decides which
    // rate the host uses afterwards.
    const CommandCase commands[] = {
        {"factory defaults",
         [](LinkController& l, CommandDone d) {
             return RunSetFactoryDefaults(l, FactoryNoReboot, d);
         },
         SetFactoryDefaultsPayload(FactoryNoReboot), "Configure Successful"},
        {"power save",
         [](LinkController& l, CommandDone d) { return RunConfigurePowerMode(l, PowerSave, d); },
         ConfigurePowerModePayload(PowerSave), "Configure Successful"},
        {"nmea",
         [](LinkController& l, CommandDone d) {
             return RunConfigureNmea(l, Chosen(NmeaIntervals{}), d);
         },
         ConfigureNmeaPayload({}), "Configure NMEA Successful..."},
        {"message type",
         [](LinkController& l, CommandDone d) {
             return RunConfigureMessageType(l, Chosen(MessageTypeConfig{}), d);
         },
         ConfigureMessageTypePayload({}), "Configure Message Successful..."},
        {"datum",
         [tokyo](LinkController& l, CommandDone d) {
             return RunConfigureDatum(l, Chosen(tokyo), d);
         },
         ConfigureDatumPayload(tokyo), "Configure Datum Successful..."},
        {"dop mask",
         [](LinkController& l, CommandDone d) {
             return RunConfigureDopMask(l, Chosen(DopMaskConfig{DopPdop, 0, 8, 0}), d);
         },
         ConfigureDopMaskPayload({DopPdop, 0, 8, 0}), "Configure DOP Successful..."},
        {"elevation mask",
         [](LinkController& l, CommandDone d) {
             return RunConfigureElevationMask(l, Chosen<uint8_t>(10), d);
         },
         ConfigureElevationMaskPayload(10), "Configure Elevation Successful..."},
        {"binary output",
         [](LinkController& l, CommandDone d) {
             return RunConfigureBinaryOutput(
                 l, Chosen(BinaryOutputConfig{true, false, true, false}), d);
         },
         ConfigureBinaryOutputPayload({true, false, true, false}),
         "Configure Binary Successful..."},
    };
    struct AnswerCase {
        Reply reply;
        CommandEnd end;
    };
    // The answer alone decides the end, whichever command was sent: a NACK is Refused, and silence
    // is NoAnswer rather than a failure to start.
    const AnswerCase answers[] = {
        {Reply::Ack, CommandEnd::Done},
        {Reply::Nack, CommandEnd::Refused},
        {Reply::Silent, CommandEnd::NoAnswer},
    };
    for (const auto& command : commands) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(command.name) + " " +
                         testing::PrintToString(static_cast<int>(answer.reply)));
            // The first payload byte is the message id. It selects both the reply the simulator
            // gives and the frames counted below.
            const uint8_t id = command.payload.front();
            sim.SetReply(id, answer.reply);
            // All three counts must be taken before Run, as the logs and the simulator still hold
            // the output of the earlier runs.
            const size_t rows = m_ui->Rows(LogList::Binary).size();
            const size_t messages = m_ui->Messages().size();
            const size_t heard = FramesWithId(id).size();

            EXPECT_EQ(Run(command.run), answer.end);
            const auto frames = FramesWithId(id);
            // Exactly one more frame: a NACK or silence must not make the command send again. The
            // assertion also keeps back() below from being called on an empty list.
            ASSERT_EQ(frames.size(), heard + 1);
            EXPECT_EQ(frames.back(), command.payload);
            // A refusal shows up as a row and no message box, silence as a message box and no row.
            // Both logs are checked each time, so output in the wrong place fails as well.
            switch (answer.end) {
                case CommandEnd::Done:
                    EXPECT_THAT(RowsSince(rows), ElementsAre(command.successText));
                    EXPECT_THAT(MessagesSince(messages), IsEmpty());
                    break;
                case CommandEnd::Refused:
                    EXPECT_THAT(RowsSince(rows), ElementsAre(kNackRow));
                    EXPECT_THAT(MessagesSince(messages), IsEmpty());
                    break;
                case CommandEnd::NoAnswer:
                    EXPECT_THAT(RowsSince(rows), IsEmpty());
                    EXPECT_THAT(MessagesSince(messages), ElementsAre(kTimeout));
                    break;
            }
            // Run has only seen that the reader is running; this waits until an NMEA line has
            // actually come through, after silence too.
            EXPECT_TRUE(ReaderLive());
            sim.SetReply(id, Reply::Ack);
        }
    }
}

// The first query shows the simulator's starting datum, index 0. The second must show 207, which
// proves that the configuration in between reached the receiver and that the query reports its
// state.
TEST_F(ConfigurationCommandTest, QueryDatumShowsTheRowOfTheDatumInUse) {
    EXPECT_EQ(Run([](LinkController& l, CommandDone d) { return RunQueryDatum(l, d); }),
              CommandEnd::Done);
    EXPECT_THAT(RowsSince(0),
                ElementsAre("Datum index: 0", "Datum name: WGS-84, Global",
                            "DeltaX: 0, DeltaY: 0,DeltaZ: 0", "Semi_Major_Axis: 6378137.000",
                            "Inversd_Flattening: 298.257223563"));

    // Counting from here drops the five WGS-84 rows of the first query.
    const size_t rows = m_ui->Rows(LogList::Binary).size();
    EXPECT_EQ(Run([](LinkController& l, CommandDone d) {
                  return RunConfigureDatum(l, Chosen(*DatumConfigOf(207, AttributeSram)), d);
              }),
              CommandEnd::Done);
    EXPECT_EQ(Run([](LinkController& l, CommandDone d) { return RunQueryDatum(l, d); }),
              CommandEnd::Done);
    // One success row from the configuration, then the five datum rows. The query adds no success
    // row of its own.
    std::vector<std::string> expected = {"Configure Datum Successful..."};
    expected.insert(expected.end(), kTokyoRows.begin(), kTokyoRows.end());
    EXPECT_THAT(RowsSince(rows), ElementsAreArray(expected));
    EXPECT_THAT(m_ui->Messages(), IsEmpty());
    // The query is the bare id 0x2D without a body, sent once for each of the two calls.
    EXPECT_THAT(FramesWithId(MsgQueryDatum), ElementsAre(Payload{0x2D}, Payload{0x2D}));
    EXPECT_TRUE(ReaderLive());
}

// Neither ending may leave a datum row behind, since no index was received.
TEST_F(ConfigurationCommandTest, QueryDatumRefusedOrUnansweredShowsNoDatum) {
    sim.SetReply(MsgQueryDatum, Reply::Nack);
    EXPECT_EQ(Run([](LinkController& l, CommandDone d) { return RunQueryDatum(l, d); }),
              CommandEnd::Refused);
    EXPECT_THAT(RowsSince(0), ElementsAre(kNackRow));
    EXPECT_THAT(m_ui->Messages(), IsEmpty());

    sim.SetReply(MsgQueryDatum, Reply::Silent);
    EXPECT_EQ(Run([](LinkController& l, CommandDone d) { return RunQueryDatum(l, d); }),
              CommandEnd::NoAnswer);
    // This is still the row from the refused query: silence added none and raised the message box
    // instead.
    EXPECT_THAT(RowsSince(0), ElementsAre(kNackRow));
    EXPECT_THAT(m_ui->Messages(), ElementsAre(kTimeout));
    EXPECT_TRUE(ReaderLive());
}

// The host takes its reading mode from the type that was sent and does not wait for the receiver
// to agree.
TEST_F(ConfigurationCommandTest, TheOutputTypeSwitchesTheReaderAtOnceEvenOnANack) {
    sim.SetReply(MsgConfigureMessageType, Reply::Nack);
    EXPECT_EQ(Run([](LinkController& l, CommandDone d) {
                  return RunConfigureMessageType(l, Chosen(MessageTypeConfig{OutputNone, 0}), d);
              }),
              CommandEnd::Refused);
    // The command ended as Refused, yet both the chosen output mode and the mode the restarted
    // reader runs in are idle.
    EXPECT_EQ(link->outputMode(), ModeIdle);
    EXPECT_EQ(link->readerMode(), ModeIdle);

    // From idle to binary and on to NMEA, so each check sees a real change of mode. ReaderLive
    // counts NMEA lines and is therefore asked only after the last switch.
    sim.SetReply(MsgConfigureMessageType, Reply::Ack);
    EXPECT_EQ(Run([](LinkController& l, CommandDone d) {
                  return RunConfigureMessageType(l, Chosen(MessageTypeConfig{OutputBinary, 0}), d);
              }),
              CommandEnd::Done);
    EXPECT_EQ(link->readerMode(), ModeBinary);

    EXPECT_EQ(Run([](LinkController& l, CommandDone d) {
                  return RunConfigureMessageType(l, Chosen(MessageTypeConfig{OutputNmea, 0}), d);
              }),
              CommandEnd::Done);
    EXPECT_EQ(link->readerMode(), ModeNmea);
    EXPECT_TRUE(ReaderLive());
}

TEST_F(ConfigurationCommandTest, ADialogClosedWithoutSetSendsNothingAndResumesTheReader) {
    bool asked = false;
    bool doneCalled = false;
    // Called directly and not through Run, because Run expects `done` to be called and here it
    // must not be. The result is true although nothing is sent: it says that the command started.
    EXPECT_TRUE(RunConfigureDatum(
        *link,
        [&](const SendRecord<DatumConfig>&) {
            asked = true;
            // The reader is already stopped while the dialog is open, so closing it without a
            // choice still has to start the reader again.
            EXPECT_FALSE(link->ReaderRunning());
            // False is the answer of a dialog closed without Set.
            return false;
        },
        [&](CommandEnd) { doneCalled = true; }));
    // The plain bools are read only once the command has ended.
    link->WaitForCommand();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(doneCalled);
    EXPECT_TRUE(link->ReaderRunning());
    EXPECT_THAT(FramesWithId(MsgConfigureDatum), IsEmpty());
    EXPECT_THAT(RowsSince(0), IsEmpty());
    EXPECT_TRUE(ReaderLive());
}

// Three kinds of command, one that asks first, one query and one plain setting, must all return
// false at once, with one message box each and without opening a dialog.
TEST_F(ConfigurationCommandTest, WithoutALinkNothingIsAskedOrSent) {
    link->Disconnect();
    bool asked = false;
    EXPECT_FALSE(RunConfigureNmea(*link, [&](const SendRecord<NmeaIntervals>&) {
        asked = true;
        return true;
    }));
    EXPECT_FALSE(RunQueryDatum(*link));
    EXPECT_FALSE(RunSetFactoryDefaults(*link, FactoryReboot));
    EXPECT_FALSE(asked);
    EXPECT_THAT(m_ui->Messages(),
                ElementsAre("Please connect to Norvane GPS", "Please connect to Norvane GPS",
                            "Please connect to Norvane GPS"));
    // The whole list is checked, not a tail, so this also counts on the set-up sending no command.
    EXPECT_THAT(Frames(), IsEmpty());
}

// The host changes its own rate on an ACK and also on silence, when it cannot tell whether the
// receiver switched. Only a NACK says for certain that the old rate still holds.
TEST_F(ConfigurationCommandTest, SerialPortHostFollowsOnAckOrSilenceButNotOnANack) {
    struct Case {
        const char* name;
        Reply reply;
        CommandEnd end;
        // An index into the baud rates, not a rate: 1 is 9600 and 5 is 115200.
        int hostBaudIndex;  // afterwards, also the saved "baudrate"
        std::string row;
        bool readerHearsNmea;  // the receiver and the host agree on the rate
    };
    const Case cases[] = {
        {"ack", Reply::Ack, CommandEnd::Done, 5, "Configure Serial Port Successful...", true},
        {"nack", Reply::Nack, CommandEnd::Refused, 1, kNackRow, true},
        // Silent: the receiver did not switch either, so the host talks past it.
        {"silence", Reply::Silent, CommandEnd::NoAnswer, 5,
         "Configure Serial Port: no answer; the host now talks at 115200 bit/s.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts over at 9600, because the one before may have left the host at 115200.
        // The checks from row 0 also need the empty logs this gives.
        sim::SimOptions options;
        options.nmeaPeriodMs = 50;
        StartAt(9600, options);
        ASSERT_EQ(settings.Get("baudrate"), "1");
        sim.SetReply(MsgConfigureSerialPort, c.reply);

        // Port 0, baud index 5 and the SRAM attribute follow the id 0x05 in that order, hence the
        // payload 05 00 05 00.
        const SerialPortConfig config{0, 5, AttributeSram};
        EXPECT_EQ(Run([&](LinkController& l, CommandDone d) {
                      return RunConfigureSerialPort(l, Chosen(config), d);
                  }),
                  c.end);
        EXPECT_THAT(FramesWithId(MsgConfigureSerialPort),
                    ElementsAre(Payload{0x05, 0x00, 0x05, 0x00}));
        EXPECT_THAT(RowsSince(0), ElementsAre(c.row));
        // Unlike the other commands, silence raises no timeout box here; the row that names the
        // new rate takes its place.
        EXPECT_THAT(m_ui->Messages(), IsEmpty());
        EXPECT_EQ(link->BaudIndex(), c.hostBaudIndex);
        // The setting holds the index as text, "5" after the switch and still "1" after a NACK, so
        // a later start uses the rate the host really has.
        EXPECT_EQ(settings.Get("baudrate"), std::to_string(c.hostBaudIndex));
        if (c.hostBaudIndex == 5) {
            // Both pages that connect show the new rate.
            EXPECT_EQ(m_ui->selectedBaud[LinkPage::View], 5);
            EXPECT_EQ(m_ui->selectedBaud[LinkPage::Connect], 5);
        }
        // After silence the host listens at 115200 while the receiver still sends at 9600, so no
        // line may arrive and the wait runs to its end.
        EXPECT_EQ(ReaderLive(), c.readerHearsNmea);
    }
}

TEST_F(ConfigurationCommandTest, SerialPortRateTheHostCannotFollowIsRefusedUnsent) {
    // True means only that the command started. Index 6 is turned down before anything is sent, so
    // receiver and host both stay at index 1.
    EXPECT_TRUE(RunConfigureSerialPort(*link, Chosen(SerialPortConfig{0, 6, AttributeSram})));
    link->WaitForCommand();
    EXPECT_THAT(m_ui->Messages(), ElementsAre(kHostCannotFollowMessage));
    EXPECT_THAT(FramesWithId(MsgConfigureSerialPort), IsEmpty());
    EXPECT_EQ(link->BaudIndex(), 1);
    EXPECT_TRUE(ReaderLive());
}

// Replies the simulated receiver does not make: a scripted far end, the worker part called
// directly with the reader stopped.
class QueryDatumScriptTest : public LinkFixture {
protected:
    // Answers are joined with +, so frames are turned into strings. The iterator range keeps the
    // zero bytes, such as the high byte of a short length, where a C string would end.
    static std::string Line(const Payload& payload) {
        const auto frame = BuildFrame(payload);
        return {frame.begin(), frame.end()};
    }
    // An ACK is a frame of its own: 0x83, then the id of the request it answers.
    const std::string m_ack = Line({0x83, MsgQueryDatum});
};

// The ACK alone does not end a query. Lines that are not a good datum reply are passed over, and
// the wait goes on until one comes or the time is up.
TEST_F(QueryDatumScriptTest, OnlyAGoodReplyAfterTheAckIsShown) {
    struct Case {
        const char* name;
        std::string answer;
        CommandEnd end;
        std::vector<std::string> rows;
        bool timeoutShown;
    };
    auto badChecksum = Line({MsgDatum, 0x00, 0xCF});
    // The last three bytes of a frame are the checksum, CR and LF, so this turns one bit of the
    // checksum and leaves the rest whole.
    badChecksum[badChecksum.size() - 3] ^= 0x01;
    const std::string nmea =
        "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69\r\n";
    // 0xDB is 219, one past the last row of the table. That is still an answer, so the command
    // ends as Done and shows the index with two rows and no timeout.
    const Case cases[] = {
        {"reply after nmea", m_ack + nmea + Line({MsgDatum, 0x00, 0xCF}), CommandEnd::Done,
         kTokyoRows, false},
        {"bad checksum only", m_ack + badChecksum, CommandEnd::NoAnswer, {}, true},
        {"bad, then good", m_ack + badChecksum + Line({MsgDatum, 0x00, 0xCF, 0x01}),
         CommandEnd::Done, kTokyoRows, false},
        {"short reply", m_ack + Line({MsgDatum, 0x00}), CommandEnd::NoAnswer, {}, true},
        {"ack without reply", m_ack, CommandEnd::NoAnswer, {}, true},
        {"index past the table",
         m_ack + Line({MsgDatum, 0x00, 0xDB}),
         CommandEnd::Done,
         {"Datum index: 219", "Datum name: not in the table"},
         false},
    };
    OpenPort();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying both logs lets each case compare them whole.
        ui.rows.clear();
        ui.messages.clear();
        // The ACK and all that follows it come as one answer to the query, so the command has to
        // find the line ends itself.
        receiver.Script({c.answer});
        EXPECT_EQ(QueryDatum(*link), c.end);
        EXPECT_EQ(ui.Rows(LogList::Binary), c.rows);
        EXPECT_EQ(!ui.Messages().empty(), c.timeoutShown);
    }
    // Holds the queries of all cases in a row; the comparison covers the first one's eight bytes.
    const auto sent = receiver.Received();
    const auto frame = BuildFrame(QueryDatumPayload());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), sent.begin()));
}

}  // namespace
}  // namespace orbilux::test
