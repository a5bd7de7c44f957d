/*
 * Feeds argument lists to ParseSimCommandLine and checks the SimCommandLine that comes back. The
 * parser reports trouble as text in the error field, so a good line is recognised by an empty
 * error and a bad one by the option's name in the message. Settings for the receiver itself land
 * in options, while ids to refuse, ignore or spoil are collected in lists beside it. Parsing an
 * empty list yields the defaults, which several tests use to show that an option really changed
 * something.
 */
#include "sim/sim_command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbilux::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Ids are read as hexadecimal with 0x or 0X, or as decimal, so "0X2d" is 0x2D and "5" is 0x05. A
// repeated --nack adds to its list in the order given. --silent takes no value, and the --seed
// behind it must still be read as an option.
TEST(SimCommandLine, ReadsEveryOption) {
    const SimCommandLine line = ParseSimCommandLine(
        {"--link", "/tmp/gps0", "--baud", "115200", "--period", "100", "--no-fix", "3", "--nack",
         "0x09", "--nack", "5", "--silent-id", "0X2d", "--silent", "--seed", "42"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.linkPath, "/tmp/gps0");
    EXPECT_EQ(line.options.lineRate, 115200);
    EXPECT_EQ(line.options.nmeaPeriodMs, 100u);
    EXPECT_EQ(line.options.noFixSeconds, 3);
    EXPECT_EQ(line.options.seed, 42u);
    EXPECT_THAT(line.nackIds, ElementsAre(0x09, 0x05));
    EXPECT_THAT(line.silentIds, ElementsAre(0x2D));
    EXPECT_TRUE(line.silent);
    EXPECT_FALSE(line.help);
}

// --line-rate-delay is a bare switch, so the option after it must not be swallowed as its value.
// The loader delay accepts 0 and refuses 5001.
TEST(SimCommandLine, ReadsTheFirmwareOptions) {
    const SimCommandLine line =
        ParseSimCommandLine({"--line-rate-delay", "--loader-reply-delay", "0"});
    EXPECT_EQ(line.error, "");
    EXPECT_TRUE(line.options.lineRateDelay);
    EXPECT_EQ(line.options.loaderReplyDelayMs, 0u);
    EXPECT_THAT(ParseSimCommandLine({"--loader-reply-delay", "5001"}).error,
                HasSubstr("--loader-reply-delay"));
    EXPECT_FALSE(ParseSimCommandLine({}).options.lineRateDelay);
    EXPECT_EQ(ParseSimCommandLine({"--command-reply-delay", "0"}).options.commandReplyDelayMs, 0);
    // A negative value inside the options means a random delay. It can only come from leaving the
    // option out, since -1 on the command line is refused.
    EXPECT_LT(ParseSimCommandLine({}).options.commandReplyDelayMs, 0) << "the random delay";
    EXPECT_THAT(ParseSimCommandLine({"--command-reply-delay", "-1"}).error,
                HasSubstr("--command-reply-delay"));
}

// --no-reply fills the same list as --silent-id. The datum may be any 16-bit number, even 219,
// which has no row in the datum table, so that a host can be shown an index it does not know.
TEST(SimCommandLine, ReadsTheReplyFaultsAndTheStartDatum) {
    const SimCommandLine line =
        ParseSimCommandLine({"--no-reply", "0x2D", "--bad-reply", "0x29", "--bad-reply", "8",
                             "--short-reply", "0x71", "--datum", "219"});
    EXPECT_EQ(line.error, "");
    EXPECT_THAT(line.silentIds, ElementsAre(0x2D));
    EXPECT_THAT(line.badReplyIds, ElementsAre(0x29, 0x08));
    EXPECT_THAT(line.shortReplyIds, ElementsAre(0x71));
    EXPECT_EQ(line.options.datum, 219);
    EXPECT_EQ(ParseSimCommandLine({"--datum", "65535"}).options.datum, 65535);
    EXPECT_EQ(ParseSimCommandLine({}).options.datum, 0);
    EXPECT_TRUE(ParseSimCommandLine({}).badReplyIds.empty());
}

TEST(SimCommandLine, ReadsTheBinaryOutputOptions) {
    const SimCommandLine line = ParseSimCommandLine({"--output", "binary", "--binary-faults"});
    EXPECT_EQ(line.error, "");
    EXPECT_TRUE(line.options.binaryOutput);
    EXPECT_TRUE(line.options.binaryFaults);
    EXPECT_FALSE(ParseSimCommandLine({"--output", "nmea"}).options.binaryOutput);
    EXPECT_FALSE(ParseSimCommandLine({}).options.binaryOutput);
    EXPECT_FALSE(ParseSimCommandLine({}).options.binaryFaults);
    EXPECT_THAT(ParseSimCommandLine({"--output", "ubx"}).error,
                HasSubstr("--output must be nmea or binary"));
}

// Fractions are allowed. The values compared are exact in binary (0.5, 2.5), so plain equality
// holds.
TEST(SimCommandLine, ReadsTheRestartSearchTimes) {
    const SimCommandLine line = ParseSimCommandLine(
        {"--ttff-cold", "1", "--ttff-warm", "0.5", "--ttff-hot", "0", "--ttff-jitter", "2.5"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.options.ttffColdSeconds, 1.0);
    EXPECT_EQ(line.options.ttffWarmSeconds, 0.5);
    EXPECT_EQ(line.options.ttffHotSeconds, 0.0);
    EXPECT_EQ(line.options.ttffJitterSeconds, 2.5);
    const SimCommandLine defaults = ParseSimCommandLine({});
    EXPECT_EQ(defaults.options.ttffColdSeconds, 30.0);
    EXPECT_EQ(defaults.options.ttffWarmSeconds, 25.0);
    EXPECT_EQ(defaults.options.ttffHotSeconds, 2.0);
    EXPECT_EQ(defaults.options.ttffJitterSeconds, 0.0);
    // Covers both sides of the range, trailing text, an empty value and "nan". The last one
    // matters because it compares false with both limits, so a test for too small or too large
    // alone would let it through.
    for (const char* bad : {"-1", "86401", "1s", "", "nan"}) {
        EXPECT_THAT(ParseSimCommandLine({"--ttff-warm", bad}).error,
                    HasSubstr("--ttff-warm must be 0 to 86400 seconds"))
            << bad;
    }
}

TEST(SimCommandLine, TalkersAllSendsGpsAndGlonass) {
    EXPECT_TRUE(ParseSimCommandLine({"--talkers", "all"}).options.gpsAndGlonass);
    EXPECT_FALSE(ParseSimCommandLine({"--talkers", "GP"}).options.gpsAndGlonass);
    EXPECT_FALSE(ParseSimCommandLine({}).options.gpsAndGlonass);
}

// A caller that passes nothing gets 9600 bit/s, one epoch a second and five seconds without a fix.
// Other code relies on these numbers, so changing one is a change of behaviour.
TEST(SimCommandLine, DefaultsWithoutArguments) {
    const SimCommandLine line = ParseSimCommandLine({});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.options.lineRate, 9600);
    EXPECT_EQ(line.options.nmeaPeriodMs, 1000u);
    EXPECT_EQ(line.options.noFixSeconds, 5);
    EXPECT_TRUE(line.linkPath.empty());
    EXPECT_FALSE(line.silent);
}

TEST(SimCommandLine, RejectsUnusableArguments) {
    struct Case {
        std::vector<std::string> arguments;
        const char* complaint;
    };
    // Several rows sit one step past a limit: 0x100 and 256 do not fit an id byte, 65536 does not
    // fit the datum index. Others have no usable number ("0x", "fast") or text behind it
    // ("100ms"). A trailing --link has no value left to take.
    const Case cases[] = {
        {{"--baud", "9601"}, "--baud"},
        {{"--baud", "fast"}, "--baud"},
        {{"--period", "0"}, "--period"},
        {{"--period", "100ms"}, "--period"},
        {{"--no-fix", "-1"}, "--no-fix"},
        {{"--nack", "0x100"}, "--nack"},
        {{"--silent-id", "0x"}, "--silent-id"},
        {{"--no-reply", "256"}, "--no-reply"},
        {{"--bad-reply", "-1"}, "--bad-reply"},
        {{"--short-reply", "0x1FF"}, "--short-reply"},
        {{"--datum", "65536"}, "--datum"},
        {{"--datum", "Tokyo"}, "--datum"},
        {{"--link"}, "needs a value"},
        {{"--verbose"}, "unknown option '--verbose'"},
        {{"--talkers", "GN"}, "--talkers must be GP or all"},
    };
    for (const Case& c : cases) {
        // Only part of the message is compared, so its wording may change as long as it still
        // names the option or the complaint.
        EXPECT_THAT(ParseSimCommandLine(c.arguments).error, HasSubstr(c.complaint))
            << c.arguments[0];
    }
}

// The help text is checked for option names and one complete example command, so renaming an
// option without updating the help fails here.
TEST(SimCommandLine, HelpExplainsUseAndOptions) {
    EXPECT_TRUE(ParseSimCommandLine({"--help"}).help);
    const std::string usage = SimUsage();
    for (const char* option :
         {"--link", "--baud", "--period", "--no-fix", "--nack", "--silent-id", "--silent", "--seed",
          "--no-reply", "--bad-reply", "--short-reply", "--datum", "--output", "--binary-faults",
          "orbilux-cli --port /tmp/gps0 --baud 9600 monitor"}) {
        EXPECT_THAT(usage, HasSubstr(option));
    }
}

}  // namespace
}  // namespace orbilux::sim
