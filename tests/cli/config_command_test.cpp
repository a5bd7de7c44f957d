/*
 * Drives the configuration, query, datum list and download commands against a simulated receiver.
 * A test sets how the simulator answers a message id, runs a command line, then compares three
 * things: the exit status and text, the frames the simulator heard, and sometimes the baud rate
 * saved on the host. The statuses form one scheme: 0 for success, 1 for refused input, 2 for a
 * NACK, 3 for silence and 130 for an interrupted wait. Simulator state lasts through a test, so in
 * the serial port test each step depends on the rate the previous one left behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "cli_fixture.h"
#include "firmware/loader_images.h"
#include "link/frame.h"
#include "protocol/configuration_messages.h"
#include "protocol/datum_table.h"
#include "protocol/message_ids.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Bytes = std::vector<uint8_t>;
using Reply = sim::SimReceiver::Reply;

class ConfigCommandTest : public CliTest {
protected:
    // The frames the receiver heard with id `id`.
    std::vector<Bytes> FramesWithId(uint8_t id) const {
        // The simulator hands back frames that start with the message id, so the first byte is
        // enough to select them. The result covers the whole test so far, in order of arrival.
        std::vector<Bytes> frames;
        for (const auto& frame : sim.ReceivedFrames()) {
            if (frame[0] == id) {
                frames.push_back(frame);
            }
        }
        return frames;
    }
    // Returns the text after the first "baudrate=" line, or an empty string if the file or the
    // line is missing. The value is a position in the list of rates and not the rate itself:
    // counting from 4800 as 0, 9600 is saved as "1" and 115200 as "5".
    std::string SavedBaudrate() const {
        std::ifstream file(m_config / "Norvane" / "GPS.conf");
        std::string line;
        while (std::getline(file, line)) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test; the prefix is 9 characters long.
            if (line.rfind("baudrate=", 0) == 0) {
                return line.substr(9);
            }
        }
        return {};
    }
    void WriteFile(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(m_config / "dl");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a command reads it. Binary mode keeps the bytes unchanged on platforms
        // that translate line ends.
        std::ofstream(m_config / "dl" / name, std::ios::binary) << bytes;
    }
};

TEST_F(ConfigCommandTest, EachCommandSendsItsOneFrameAndPrintsTheRowOfItsAck) {
    struct Case {
        std::vector<std::string> args;
        Bytes payload;
        std::string out;
    };
    // Payloads begin with the message id. For config nmea the seven intervals follow in the order
    // of the usage text, then the flash flag; options left out keep 1 1 1 0 1 0 0, so --gga 2
    // --gsv 5 --zda 1 gives 2 1 5 0 1 0 1. For binary-output the two option pairs give 0x05 and
    // 0x0A, which share no bit. The datum rows build their payload with the library's own encoder,
    // so they check which index and attribute were chosen, not the byte layout.
    const Case cases[] = {
        {{"config", "nmea", "--gga", "2", "--gsv", "5", "--zda", "1"},
         {0x08, 2, 1, 5, 0, 1, 0, 1, 0},
         "Configure NMEA Successful...\n"},
        {{"config", "nmea", "--flash"},
         {0x08, 1, 1, 1, 0, 1, 0, 0, 1},
         "Configure NMEA Successful...\n"},
        {{"config", "output", "binary", "--flash"},
         {0x09, 2, 1},
         "Configure Message Successful...\n"},
        {{"config", "output", "nmea"}, {0x09, 1, 0}, "Configure Message Successful...\n"},
        {{"config", "datum", "Tokyo, Japan", "--flash"},
         ConfigureDatumPayload(*DatumConfigOf(207, AttributeSramFlash)),
         "Configure Datum Successful...\n"},
        {{"config", "datum", "0"},
         ConfigureDatumPayload(*DatumConfigOf(0, AttributeSram)),
         "Configure Datum Successful...\n"},
        {{"config", "dop", "pdop", "--gdop", "6", "--pdop", "8", "--hdop", "10"},
         {0x2A, 2, 6, 8, 10},
         "Configure DOP Successful...\n"},
        {{"config", "dop", "disable"}, {0x2A, 0, 0, 0, 0}, "Configure DOP Successful...\n"},
        {{"config", "elevation", "15"}, {0x2B, 15}, "Configure Elevation Successful...\n"},
        {{"config", "binary-output", "--ecef", "--satellites"},
         {0x2C, 0, 0x05},
         "Configure Binary Successful...\n"},
        {{"config", "binary-output", "--geodetic", "--measurements"},
         {0x2C, 0, 0x0A},
         "Configure Binary Successful...\n"},
        {{"config", "power", "save"}, {0x0C, 1}, "Configure Successful\n"},
        {{"config", "power", "normal"}, {0x0C, 0}, "Configure Successful\n"},
        {{"config", "factory-defaults"}, {0x04, 0}, "Configure Successful\n"},
        {{"config", "factory-defaults", "--reboot"}, {0x04, 1}, "Configure Successful\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // After a reboot the receiver is silent for a while; wait until it talks again.
        ASSERT_TRUE(Eventually([&] { return Cli(At("9600", {"probe"})).status == 0; }));
        // Counted after the probe, whose own frames must not be mistaken for those of the command
        // under test.
        const size_t before = sim.ReceivedFrames().size();
        const CliRun run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        const auto frames = sim.ReceivedFrames();
        // ElementsAre with one element demands exactly one frame, so a repeated or additional
        // request fails here even if the output is right.
        EXPECT_THAT(std::vector<Bytes>(frames.begin() + static_cast<long>(before), frames.end()),
                    ::testing::ElementsAre(c.payload));
    }
}

TEST_F(ConfigCommandTest, ANackExitsTwoAndSilenceThree) {
    struct Case {
        std::vector<std::string> args;
        uint8_t id;
    };
    // The message ids must differ from row to row, because the frame count at the end of the loop
    // covers the whole test and not just the current row.
    const Case cases[] = {
        {{"config", "nmea"}, MsgConfigureNmea},
        {{"config", "output", "none"}, MsgConfigureMessageType},
        {{"config", "datum", "207"}, MsgConfigureDatum},
        {{"config", "elevation", "5"}, MsgConfigureElevationMask},
        {{"config", "power", "save"}, MsgConfigurePowerMode},
        {{"config", "factory-defaults"}, MsgSetFactoryDefaults},
        {{"query", "datum"}, MsgQueryDatum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        sim.SetReply(c.id, Reply::Nack);
        const CliRun refused = Cli(At("9600", c.args));
        EXPECT_EQ(refused.status, 2) << refused.err;
        // A refusal is reported on the normal output and leaves the error text empty; a timeout
        // does the reverse.
        EXPECT_EQ(refused.out, "The receiver refused the command (NACK).\n");
        EXPECT_EQ(refused.err, "");

        sim.SetReply(c.id, Reply::Silent);
        const CliRun silent = Cli(At("9600", c.args));
        EXPECT_EQ(silent.status, 3);
        EXPECT_EQ(silent.out, "");
        EXPECT_EQ(silent.err, kTimeout);
        sim.SetReply(c.id, Reply::Ack);
        // One frame from the refused run and one from the silent run: neither a NACK nor a timeout
        // makes the command send again.
        EXPECT_EQ(FramesWithId(c.id).size(), 2u);
    }
}

TEST_F(ConfigCommandTest, CtrlCEndsTheWaitAtOnce) {
    // Real time: without the stop the ACK wait would last ten seconds.
    SetClock(nullptr);
    sim.SetReply(MsgConfigureElevationMask, Reply::Silent);
    // Must be declared before the future. If the wait below fails, the test returns, and the
    // destructor of a std::async future blocks until the run has ended, which still uses this
    // flag.
    std::atomic<bool> stop{false};
    auto run = std::async(std::launch::async, [&] {
        return Cli(At("9600", {"config", "elevation", "5"}), &stop);
    });
    // Setting the flag only after the frame has arrived makes sure that it interrupts the wait for
    // the answer and not an earlier step.
    ASSERT_TRUE(Eventually([&] { return sim.FramesReceived(MsgConfigureElevationMask) == 1; }));
    stop = true;
    const CliRun stopped = run.get();
    // 130 is the shell convention for a program ended by Ctrl+C: 128 plus signal number 2.
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    EXPECT_EQ(stopped.out, "");
    EXPECT_EQ(sim.FramesReceived(MsgConfigureElevationMask), 1);
}

TEST_F(ConfigCommandTest, RefusedInputReachesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string err;  // the first line
    };
    // Several rows sit just outside a limit: 256 for a byte, 219 for a datum index that ends at
    // 218. 5.9 and 5x begin with a valid number, so a parser that stops at the first bad character
    // would wrongly take them as 5. Tokyo is only the start of a listed name, and names are not
    // completed. 230400 and 1200 are both refused, but for different reasons and with different
    // messages.
    const Case cases[] = {
        {{"config", "nmea", "--gga", "256"},
         "orbilux-cli: config nmea refuses '--gga 256': give a whole number 0-255."},
        {{"config", "nmea", "--rmc", "5.9"},
         "orbilux-cli: config nmea refuses '--rmc 5.9': give a whole number 0-255."},
        {{"config", "dop", "gdop", "--gdop", "-1"},
         "orbilux-cli: config dop refuses '--gdop -1': give a whole number 0-255."},
        {{"config", "dop", "gdop", "--hdop", "300"},
         "orbilux-cli: config dop refuses '--hdop 300': give a whole number 0-255."},
        {{"config", "dop", "vdop"},
         "orbilux-cli: config dop refuses 'vdop': give disable, gdop, "
         "pdop or hdop."},
        {{"config", "elevation", "5x"},
         "orbilux-cli: config elevation refuses '5x': give a whole number 0-255."},
        {{"config", "elevation"}, "orbilux-cli: config elevation needs the elevation mask."},
        {{"config", "output", "all"},
         "orbilux-cli: config output refuses 'all': give none, nmea or binary."},
        {{"config", "output", "nmea", "--gga", "1"},
         "orbilux-cli: config output does not take '--gga'."},
        {{"config", "nmea", "--gpx", "1"}, "orbilux-cli: config nmea does not take '--gpx'."},
        {{"config", "datum", "Tokyo"},
         "orbilux-cli: config datum refuses 'Tokyo': give an index 0-218 or a datum name exactly "
         "as orbilux-cli datums lists it."},
        {{"config", "datum", "219"},
         "orbilux-cli: config datum refuses '219': give an index 0-218 or a datum name exactly "
         "as orbilux-cli datums lists it."},
        {{"config", "serial", "--rate", "230400"},
         "orbilux-cli: config serial refuses '--rate 230400': give a rate up to 115200: the host "
         "cannot follow the receiver to 230400 bit/s."},
        {{"config", "serial", "--rate", "1200"},
         "orbilux-cli: config serial refuses '--rate 1200': give 4800, 9600, 19200, 38400, 57600 "
         "or 115200."},
        {{"config", "serial", "--rate", "9600", "--receiver-port", "3"},
         "orbilux-cli: config serial refuses '--receiver-port 3': give 1 or 2."},
        {{"config", "serial"}, "orbilux-cli: config serial needs --rate RATE."},
        {{"config", "power", "off"},
         "orbilux-cli: config power refuses 'off': give normal or save."},
        {{"config", "elevation", "5", "--flash"},
         "orbilux-cli: config elevation does not take '--flash'."},
        {{"config"},
         "orbilux-cli: config needs serial, nmea, output, datum, dop, elevation, binary-output, "
         "power or factory-defaults."},
        {{"config", "gps"},
         "orbilux-cli: config needs serial, nmea, output, datum, dop, elevation, binary-output, "
         "power or factory-defaults."},
        {{"query", "almanac"}, "orbilux-cli: query needs datum, version or crc."},
        {{"datums", "all"}, "orbilux-cli: datums takes no arguments."},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, 1) << ::testing::PrintToString(c.args);
        // The newline pins the end of the first line, so extra words in the message fail; the
        // lines after it are not compared here.
        EXPECT_THAT(run.err, StartsWith(c.err + "\n")) << ::testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "") << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
}

TEST_F(ConfigCommandTest, SerialPortMovesTheHostOnAckOrSilenceAndNotOnANack) {
    const CliRun moved = Cli(At("9600", {"config", "serial", "--rate", "115200"}));
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.out, "Configure Serial Port Successful...\n");
    EXPECT_EQ(SavedBaudrate(), "5");
    // The third byte is the rate position, 5 for 115200. The bytes on either side of it are 0 here
    // and become 1 in the next request, which adds --receiver-port 2 and --flash.
    EXPECT_THAT(FramesWithId(MsgConfigureSerialPort), ::testing::ElementsAre(Bytes{5, 0, 5, 0}));
    // The next run talks at the saved rate.
    const CliRun monitor = Cli({"--port", sim.DevicePath(), "monitor", "--seconds", "1"});
    // This run was given no --baud, so readable sentences show that the host took the saved rate
    // and that the receiver really moved to it.
    EXPECT_THAT(monitor.out, HasSubstr("$GPGGA,"));

    // The rate given here has to be the one the first step moved the receiver to, or the request
    // would not be understood.
    const CliRun back = Cli(
        At("115200", {"config", "serial", "--rate", "9600", "--receiver-port", "2", "--flash"}));
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(FramesWithId(MsgConfigureSerialPort).back(), (Bytes{5, 1, 1, 1}));
    EXPECT_EQ(SavedBaudrate(), "1");

    // Both sides are back at 9600 now. After a NACK the receiver has not switched, so the saved
    // rate must stay "1".
    sim.SetReply(MsgConfigureSerialPort, Reply::Nack);
    const CliRun refused = Cli(At("9600", {"config", "serial", "--rate", "115200"}));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "The receiver refused the command (NACK).\n");
    EXPECT_EQ(SavedBaudrate(), "1");

    sim.SetReply(MsgConfigureSerialPort, Reply::Silent);
    // Still sent at 9600, as the refused request moved nothing. Silence leaves open whether the
    // receiver switched, and here the host does move: the saved rate becomes "5" although the exit
    // status is 3.
    const CliRun silent = Cli(At("9600", {"config", "serial", "--rate", "115200"}));
    EXPECT_EQ(silent.status, 3);
    EXPECT_EQ(silent.out,
              "Configure Serial Port: no answer; the host now talks at 115200 bit/s.\n");
    EXPECT_EQ(silent.err, kTimeout);
    EXPECT_EQ(SavedBaudrate(), "5");
}

TEST_F(ConfigCommandTest, QueryDatumPrintsTheRowsOfTheDatumInUse) {
    ASSERT_EQ(Cli(At("9600", {"config", "datum", "Tokyo, Japan"})).status, 0);
    const CliRun tokyo = Cli(At("9600", {"query", "datum"}));
    EXPECT_EQ(tokyo.status, 0) << tokyo.err;
    EXPECT_EQ(tokyo.out,
              "Datum index: 207\nDatum name: Tokyo, Japan\nDeltaX: -148, DeltaY: 507,DeltaZ: 685\n"
              "Semi_Major_Axis: 6377397.155\nInversd_Flattening: 299.152812800\n");
    EXPECT_THAT(FramesWithId(MsgQueryDatum), ::testing::ElementsAre(Bytes{0x2D}));

    sim.Stop();
    sim::SimOptions options;
    // One past the last index of the table. The query still succeeds, but prints just the index
    // and a note, without the shift and ellipsoid rows.
    options.datum = 219;
    ASSERT_TRUE(sim.Start(options));
    const CliRun outside = Cli(At("9600", {"query", "datum"}));
    EXPECT_EQ(outside.status, 0) << outside.err;
    EXPECT_EQ(outside.out, "Datum index: 219\nDatum name: not in the table\n");
}

TEST_F(ConfigCommandTest, DatumsListsTheTableWithoutAPort) {
    const CliRun run = Cli({"--port", "COM99", "datums"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    // 219 rows give the indexes 0 to 218, the range that config datum names when it refuses a
    // value.
    ASSERT_EQ(rows.size(), 219u);
    EXPECT_EQ(rows[0], "0: WGS-84, Global");
    // The tab and the odd spelling belong to the name. They are printed unchanged because config
    // datum accepts a name only exactly as listed.
    EXPECT_EQ(rows[170], "170: Provisional South Chilean 1963,\t Chile (Near 53 oS) (Hito XVIII)");
    EXPECT_EQ(rows[218], "218: Zanderij, Suriname");
}

TEST_F(ConfigCommandTest, DownloadNeedsBothFilesAndExitsByHowFarItGot) {
    const std::string dir = (m_config / "dl").string();
    const CliRun missing = Cli(At("9600", {"download", "--dir", dir}));
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("flash.srec"));
    // With the loader in place the next run gets one step further and misses the image instead.
    // Both runs must fail before a byte is sent.
    WriteFile("flash.srec", std::string(EmbeddedLoaderImage(kUpdateLoaderId)));
    const CliRun noImage = Cli(At("9600", {"download", "--dir", dir}));
    EXPECT_EQ(noImage.status, 1);
    EXPECT_THAT(noImage.err, HasSubstr("prom.bin"));
    EXPECT_EQ(sim.BytesReceived(), 0);

    WriteFile("prom.bin", std::string(20000, '\x5A'));
    // Silence on the download request ends the run with status 3, and the success line must not
    // appear. The same files then go through once the simulator answers again.
    sim.SetReply(MsgSoftwareImageDownload, Reply::Silent);
    const CliRun silent = Cli(At("9600", {"download", "--dir", dir}));
    EXPECT_EQ(silent.status, 3) << silent.err;
    EXPECT_THAT(silent.err, HasSubstr("Timeout: GPS device no response."));
    EXPECT_THAT(silent.out, ::testing::Not(HasSubstr("Software Image Download")));

    sim.SetReply(MsgSoftwareImageDownload, Reply::Ack);
    const CliRun written = Cli(At("9600", {"download", "--dir", dir}));
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_THAT(written.out, HasSubstr("Software Image Download Successful\n"));
    // Compares what the simulator stored with the file byte for byte, so lost, added or reordered
    // data fails even when the command reports success.
    const auto image = sim.LastImage();
    EXPECT_EQ(std::string(image.begin(), image.end()), std::string(20000, '\x5A'));
}

}  // namespace
}  // namespace orbilux::cli
