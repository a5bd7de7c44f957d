/*
 * Runs whole command lines through the CliTest fixture and compares exit status, output and error
 * text with what the command table should give. The tests ask for help on each command, give a
 * name that the table does not hold, and give arguments that must be refused. Expected usage text
 * is spelled out here as literals, so a changed synopsis in the table must be changed here too.
 * The help and refusal tests end by checking that the simulated receiver got no byte, which covers
 * all their earlier runs.
 */
#include "cli/command_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// These literals serve a substring search in the help test and an exact comparison of the whole
// error text in the refusal test. The leading spaces, the line order and the final newline
// therefore count.
constexpr const char* kRestartUsage =
    "  restart hot|cold [--utc YYYY-MM-DDTHH:MM:SS]\n"
    "  restart warm [--utc YYYY-MM-DDTHH:MM:SS] [--lat DEG] [--lon DEG] [--alt M]\n";
constexpr const char* kMonitorUsage =
    "  monitor [--status] [--binary] [--hex] [--frames] [--seconds N] [--talkers GP|all]\n";
constexpr const char* kRegisterUsage = "  register get ADDR\n  register set MS NS PLLDIV\n";

TEST_F(CliTest, EachCommandsHelpComesFromTheTableWithoutTouchingThePort) {
    struct Case {
        const char* command;
        const char* synopsis;
    };
    // A synopsis is searched for as a substring, so some rows stop before the line ends. It must
    // still be specific enough not to turn up in another command's help, which the inner loop
    // checks; the spaces around a short name such as datums help with that.
    const Case cases[] = {
        {"monitor", kMonitorUsage},
        {"probe",
         "  probe                   ask the receiver to answer; exit 0 if it did, 3 if not\n"},
        {"restart", kRestartUsage},
        {"scan", "  scan [auto|ports|rates] [--ports LIST] [--rates LIST]\n"},
        {"firmware", "  firmware IMAGE [--loader FILE]\n"},
        {"config",
         "  config serial --rate RATE [--receiver-port 1|2] [--flash]\n"
         "  config nmea [--gga N] [--gsa N] [--gsv N] [--gll N] [--rmc N] [--vtg N] [--zda N] "
         "[--flash]\n"
         "  config output none|nmea|binary [--flash]\n"
         "  config datum INDEX|NAME [--flash]\n"
         "  config dop disable|gdop|pdop|hdop [--gdop N] [--pdop N] [--hdop N]\n"
         "  config elevation DEGREES\n"
         "  config binary-output [--ecef] [--geodetic] [--satellites] [--measurements]\n"
         "  config power normal|save\n"
         "  config factory-defaults [--reboot]\n"},
        {"query", "  query datum\n  query version|crc [--rom]"},
        {"register", kRegisterUsage},
        {"datums", "  datums "},
        {"download", "  download [--dir DIR]  "},
        {"record", "  record FILE [--seconds N] [--gpx]\n"},
        {"kml",
         "  kml INPUT... [--color red|yellow|blue|green] [--format kml|gpx] [--timed] [--out "
         "FILE] [--out-dir DIR]\n"},
        {"nmea2kml", "  nmea2kml INPUT [--out FILE] [--icon HREF]\n"},
        {"scatter",
         "  scatter [FILE] [--origin LAT,LON,HEIGHT] [--live] [--fixes N] [--seconds N]\n"},
        {"log",
         "  log decompress LOG [--text FILE] [--kml FILE] [--gpx FILE] [--format "
         "kml|gpx|both]\n"},
        {"ephemeris", "  ephemeris get FILE [--sv N]\n  ephemeris set FILE  "},
        {"ttff", "  ttff hot|warm|cold [--runs N] [--timeout S] [--settle S] [--csv FILE]"},
        {"agps",
         "  agps [--server HOST] [--ftp-port N] [--user NAME] [--password-file FILE] [--dir DIR]"},
    };
    // ASSERT stops the test at once when a command is added without a row. Only the counts are
    // compared, so the names must match the table too: the lookup in the loop is dereferenced
    // directly.
    ASSERT_EQ(CliCommands().size(), std::size(cases)) << "a command without a case here";
    const std::string usage = Cli({"--help"}).out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The third form puts a global option between the command and --help. Its device is not
        // the simulator's, so exit status 0 shows that help does not depend on opening the port.
        for (const std::vector<std::string>& args :
             {At("9600", {c.command, "--help"}), At("9600", {c.command, "-h"}),
              std::vector<std::string>{c.command, "--port", "/dev/orbilux-missing", "--help"}}) {
            const CliRun run = Cli(args);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_THAT(run.out, HasSubstr("Usage: orbilux-cli [--port PORT] [--baud RATE] " +
                                           std::string(c.command)));
            EXPECT_THAT(run.out, HasSubstr(c.synopsis));
            // The same block, help text and all, as in the list of every command.
            const std::string entry = CommandEntry(*FindCliCommand(c.command));
            EXPECT_THAT(run.out, HasSubstr(entry));
            EXPECT_THAT(usage, HasSubstr(entry));
            for (const auto& other : cases) {
                // This compares pointers, not text. That is enough because both loops walk the
                // same array, so a row equals only itself.
                if (other.command != c.command) {
                    EXPECT_THAT(run.out, Not(HasSubstr(other.synopsis)));
                }
            }
        }
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
}

TEST_F(CliTest, AnUnknownCommandListsEveryCommand) {
    // Leading dashes must make no difference: both words get the same message, quoted as typed.
    for (const char* unknown : {"frobnicate", "--frobnicate"}) {
        SCOPED_TRACE(unknown);
        const CliRun run = Cli({unknown});
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("orbilux-cli: unknown option or command '" +
                                       std::string(unknown) + "'.\n"));
        for (const CliCommand& command : CliCommands()) {
            // The newline, the two spaces and the blank after the name tie the match to the start
            // of an entry. Without them kml would also be found inside nmea2kml.
            EXPECT_THAT(run.err, HasSubstr("\n  " + command.name + " ")) << command.name;
        }
        EXPECT_THAT(run.err, HasSubstr(kRestartUsage));
    }
}

TEST_F(CliTest, RefusedArgumentsNameTheCommandAndShowItsUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
        // The command's usage lines that follow the message, if any.
        std::string usage;
    };
    // The rows that use this expect no usage text, since the fault lies in a global option and not
    // in the command's own arguments.
    const std::string badPort =
        "orbilux-cli: 'COM0' is no port: give COM1-COM100, a number 1-100 or a device path.\n";
    // The order of the words decides what a message names. With register set 1 2 the values fill
    // MS and NS, so PLLDIV is missing; with register get 1 2 the address is 1 and the 2 is left
    // over. Where --baud 9600 stands between restart and warm, the global pair is taken out first,
    // so warm is still the form.
    const Case cases[] = {
        {At("9600", {"monitor", "--loud"}), "orbilux-cli: monitor does not take '--loud'.\n",
         kMonitorUsage},
        {At("9600", {"monitor", "--seconds"}),
         "orbilux-cli: monitor does not take '--seconds' without N.\n", kMonitorUsage},
        // A value never starts with "--": the forgotten one does not swallow the next option.
        {At("9600", {"monitor", "--seconds", "--status"}),
         "orbilux-cli: monitor does not take '--seconds' without N.\n", kMonitorUsage},
        {At("9600", {"restart", "hot", "--lat", "5"}),
         "orbilux-cli: restart hot does not take '--lat'.\n", kRestartUsage},
        {At("9600", {"restart", "cold", "--utc", "noon"}),
         "orbilux-cli: restart cold does not take '--utc noon'.\n", kRestartUsage},
        {At("9600", {"restart", "warm", "hot"}), "orbilux-cli: restart warm does not take 'hot'.\n",
         kRestartUsage},
        // The form comes first; global options before it do not count.
        {At("9600", {"restart", "--utc", "2009-05-06T07:08:09", "hot"}),
         "orbilux-cli: restart needs hot, warm or cold.\n", kRestartUsage},
        {{"restart", "--baud", "9600", "warm", "--alt"},
         "orbilux-cli: restart warm does not take '--alt' without M.\n",
         kRestartUsage},
        {At("9600", {"firmware", "--loader", "loader.srec"}),
         "orbilux-cli: firmware needs the image file.\n", "  firmware IMAGE [--loader FILE]\n"},
        {At("9600", {"query", "datums"}), "orbilux-cli: query needs datum, version or crc.\n",
         "  query datum\n  query version|crc [--rom]\n"},
        {At("9600", {"register", "get"}), "orbilux-cli: register get needs the address.\n",
         kRegisterUsage},
        {At("9600", {"register", "set", "1", "2"}), "orbilux-cli: register set needs PLLDIV.\n",
         kRegisterUsage},
        {At("9600", {"register", "get", "1", "2"}),
         "orbilux-cli: register get does not take '2'.\n", kRegisterUsage},
        // A bad global option is reported first, wherever it stands.
        {{"probe", "now", "--port", "COM0"}, badPort, ""},
        {{"restart", "lukewarm", "--port", "COM0"}, badPort, ""},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1) << ::testing::PrintToString(c.args);
        EXPECT_EQ(run.err, c.err + c.usage) << ::testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "") << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
}

}  // namespace
}  // namespace orbilux::cli
