/*
 * Turns the program's arguments into a SimCommandLine and holds the help text. ParseSimCommandLine
 * walks the list once: flags are settled first, then an option known to take a value claims the
 * next argument, and the text and decimal options are handled ahead of those that need a whole
 * number. Number and ParseDecimal give a value or nullopt, which the walk turns into an error
 * message. The first error ends the walk and stays in `line.error`, so the other fields count only
 * while that is empty. Paths are stored here, not opened.
 */
#include "sim/sim_command_line.h"

#include <charconv>
#include <cstdlib>
#include <optional>

#include "sim/receiver_commands.h"
#include "tools/scatter.h"

namespace orbilux::sim {

namespace {

// A whole number in decimal, or in hex with a 0x prefix; nothing else, not even blanks.
std::optional<long long> Number(const std::string& text) {
    // A leading zero alone does not mean octal: "010" is ten. A bare "0x" is too short for the
    // prefix test, stays decimal and is refused at the x.
    int base = 10;
    size_t skip = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        skip = 2;
    }
    long long value = 0;
    const char* first = text.data() + skip;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, base);
    // from_chars stops at the first character it cannot use, so "12ms" leaves `end` short of
    // `last` and is refused, as is a number too large for long long. A minus sign does pass, which
    // is why the ranges below also test their lower end.
    if (first == last || error != std::errc{} || end != last) {
        return std::nullopt;
    }
    return value;
}

// A decimal number in [low, high]; nullopt for anything else (nan included).
std::optional<double> ParseDecimal(const std::string& text, double low, double high) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The test is written as !(value >= low) because every comparison with nan is false: value <
    // low would let nan through. Infinity and overflowing numbers fail at `high`, and text left
    // over after the number, as in "5m", fails at `end`.
    if (text.empty() || end != text.c_str() + text.size() || !(value >= low) || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// An option given twice keeps its last value, except for the message id lists, which grow with
// each use. Branches may store a value even when they report an error, so a caller has to look at
// `error` before it uses anything else.
SimCommandLine ParseSimCommandLine(const std::vector<std::string>& arguments) {
    SimCommandLine line;
    // Kept apart from the speed itself, because --speed 1 equals the default and could not be told
    // from an absent option.
    bool speedGiven = false;
    for (size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        const std::string& option = arguments[i];
        // Parsing goes on after --help and --version, so a later argument can still set an error
        // beside these flags.
        if (option == "--help" || option == "-h") {
            line.help = true;
            continue;
        }
        if (option == "--version") {
            line.version = true;
            continue;
        }
        // This silences the whole receiver; the `silentIds` filled at the end of the loop silence
        // single messages.
        if (option == "--silent") {
            line.silent = true;
            continue;
        }
        if (option == "--line-rate-delay") {
            line.options.lineRateDelay = true;
            continue;
        }
        // A flag in spite of its prefix: it takes no value and is settled here, before the test
        // for the numeric --ephemeris- options.
        if (option == "--ephemeris-nmea") {
            line.ephemerisFaults.nmeaBetween = true;
            continue;
        }
        if (option == "--binary-faults") {
            line.options.binaryFaults = true;
            continue;
        }
        if (option == "--loop") {
            line.options.replayLoop = true;
            continue;
        }
        // This list alone decides which options take a value. An option added here also needs a
        // branch of its own below: without one it would fall through to the last else and have its
        // value stored as a silent message id, or as `ignoreSv` if its name starts with
        // --ephemeris-.
        const bool takesValue =
            option == "--link" || option == "--transcript" || option == "--epoch-bytes" ||
            option == "--baud" || option == "--period" || option == "--no-fix" ||
            option == "--nack" || option == "--silent-id" || option == "--no-reply" ||
            option == "--bad-reply" || option == "--short-reply" || option == "--datum" ||
            option == "--seed" || option == "--loader-reply-delay" ||
            option == "--command-reply-delay" || option == "--output" || option == "--log-file" ||
            option == "--log-fault" || option == "--log-frame-bytes" || option == "--track" ||
            option == "--position" || option == "--noise" || option == "--fix-quality" ||
            option == "--write-ephemeris" || option == "--ephemeris-records" ||
            option == "--ephemeris-broken" || option == "--ephemeris-bad-length" ||
            option == "--ephemeris-refuse-sv" || option == "--ephemeris-ignore-sv" ||
            option == "--ttff-hot" || option == "--ttff-warm" || option == "--ttff-cold" ||
            option == "--ttff-jitter" || option == "--replay" || option == "--speed" ||
            option == "--talkers";
        if (!takesValue) {
            line.error = "unknown option '" + option + "'";
            break;
        }
        // Checked before the index moves on, so the read below stays inside the list.
        if (i + 1 == arguments.size()) {
            line.error = option + " needs a value";
            break;
        }
        // Takes the next argument whatever it looks like, which lets --position start with a minus
        // sign but also makes "--link --silent" a link named --silent. `option` is a reference to
        // the earlier element and does not change with the index.
        const std::string& value = arguments[++i];
        if (option == "--link") {
            if (value.empty()) {
                line.error = "--link needs a path";
            }
            line.linkPath = value;
            continue;
        }
        if (option == "--output") {
            if (value != "binary" && value != "nmea") {
                line.error = "--output must be nmea or binary";
            }
            // For a wrong word this stores false next to the error, and the loop then ends. The
            // same pattern recurs in the branches that assign after an error.
            line.options.binaryOutput = value == "binary";
            continue;
        }
        if (option == "--track") {
            if (value != "circle" && value != "static") {
                line.error = "--track must be circle or static";
            }
            line.options.track.kind = value == "static" ? TrackKind::Static : TrackKind::Circle;
            continue;
        }
        if (option == "--position") {
            const auto position = ParseGeodeticPosition(value);
            if (!position) {
                line.error =
                    "--position must be LAT,LON,HEIGHT (degrees within +-90 and +-180, "
                    "metres), for example -33.9,151.2,40";
            } else {
                // The flag is needed because 0,0,0 is a valid position: TrackAt uses its built-in
                // start unless this is set. The height stays above the ellipsoid here, and TrackAt
                // takes off the separation, so 40 m becomes an altitude of 20.4 m.
                line.options.track.hasPosition = true;
                line.options.track.latitudeDeg = position->latitude;
                line.options.track.longitudeDeg = position->longitude;
                line.options.track.heightM = position->height;
            }
            continue;
        }
        if (option == "--noise") {
            // 0 is allowed and turns the noise off, since TrackAt draws errors only for a positive
            // deviation.
            if (const auto metres = ParseDecimal(value, 0, 10000)) {
                line.options.track.noiseM = *metres;
            } else {
                line.error = "--noise must be 0 to 10000 metres";
            }
            continue;
        }
        if (option == "--ttff-hot" || option == "--ttff-warm" || option == "--ttff-cold" ||
            option == "--ttff-jitter") {
            // One range serves all four times, and fractions such as 2.5 are accepted. The limit
            // is one day. The final else belongs to the jitter, the only name left by then.
            const auto seconds = ParseDecimal(value, 0, 86400);
            if (!seconds) {
                line.error = option + " must be 0 to 86400 seconds";
            } else if (option == "--ttff-hot") {
                line.options.ttffHotSeconds = *seconds;
            } else if (option == "--ttff-warm") {
                line.options.ttffWarmSeconds = *seconds;
            } else if (option == "--ttff-cold") {
                line.options.ttffColdSeconds = *seconds;
            } else {
                line.options.ttffJitterSeconds = *seconds;
            }
            continue;
        }
        if (option == "--talkers") {
            if (value != "GP" && value != "all") {
                line.error = "--talkers must be GP or all";
            }
            line.options.gpsAndGlonass = value == "all";
            continue;
        }
        if (option == "--fix-quality") {
            // The size is tested first, so an empty value and "10" are both refused.
            if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
                line.error = "--fix-quality must be one digit, 0 to 9";
            } else {
                // Stored as the character, not its number: "4" is kept as '4'.
                line.options.fixQuality = value[0];
            }
            continue;
        }
        if (option == "--replay") {
            // An empty path has to be an error, because the check after the loop reads an empty
            // `replayPath` as no --replay at all.
            if (value.empty()) {
                line.error = "--replay needs a file";
            }
            line.replayPath = value;
            continue;
        }
        if (option == "--speed") {
            // The lower limit also rules out a speed of 0, at which a recording would never move
            // on.
            if (const auto speed = ParseDecimal(value, 0.1, 1000)) {
                line.options.replaySpeed = *speed;
                speedGiven = true;
            } else {
                line.error = "--speed must be 0.1 to 1000 (10: ten times faster)";
            }
            continue;
        }
        if (option == "--transcript") {
            if (value.empty()) {
                line.error = "--transcript needs a file";
            }
            line.options.transcriptPath = value;
            continue;
        }
        if (option == "--log-file") {
            if (value.empty()) {
                line.error = "--log-file needs a file";
            }
            line.options.logFile = value;
            continue;
        }
        if (option == "--log-fault") {
            // ParseLogFault decides what is valid; the message only restates the forms by hand, so
            // the two have to change together.
            const auto fault = ParseLogFault(value);
            if (!fault) {
                line.error = "--log-fault must be stall:N, corrupt:N, nmea-end or no-status-reply";
            } else {
                line.options.logFault = *fault;
            }
            continue;
        }
        if (option == "--write-ephemeris") {
            if (value.empty()) {
                line.error = "--write-ephemeris needs a file";
            }
            line.writeEphemerisPath = value;
            continue;
        }
        // What remains takes a whole number, so one parse serves all the branches below, and
        // --period 0x3E8 means 1000. Each branch tests for nullopt before it reads the value.
        const std::optional<long long> number = Number(value);
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix. --write-ephemeris does not have it and is handled above.
        if (option.rfind("--ephemeris-", 0) == 0) {
            // A limit of 0 records is a meaningful request, while record positions and SV numbers
            // start at 1.
            const long long lowest = option == "--ephemeris-records" ? 0 : 1;
            if (!number || *number < lowest || *number > 32) {
                line.error = option + " must be " + std::to_string(lowest) + " to 32";
            } else if (option == "--ephemeris-records") {
                line.ephemerisFaults.recordLimit = static_cast<int>(*number);
            } else if (option == "--ephemeris-broken" || option == "--ephemeris-bad-length") {
                // Both options share one position, so the last one given decides the place and the
                // kind of fault: --ephemeris-broken 3 followed by --ephemeris-bad-length 5 leaves
                // one frame of bad length before record 5.
                line.ephemerisFaults.brokenBefore = static_cast<int>(*number);
                line.ephemerisFaults.badLength = option == "--ephemeris-bad-length";
            } else if (option == "--ephemeris-refuse-sv") {
                line.ephemerisFaults.refuseSv = static_cast<int>(*number);
            } else {
                line.ephemerisFaults.ignoreSv = static_cast<int>(*number);
            }
            continue;
        }
        if (option == "--baud") {
            if (!number || !IsReceiverLineRate(static_cast<int>(*number))) {
                // The rates are written out by hand here and in the help text, while
                // IsReceiverLineRate searches the table that also serves message 0x05. A rate
                // added to that table belongs in both texts as well.
                line.error = "--baud must be 4800, 9600, 19200, 38400, 57600, 115200 or 230400";
            } else {
                line.options.lineRate = static_cast<int>(*number);
            }
        } else if (option == "--period") {
            if (!number || *number < 10 || *number > 60000) {
                line.error = "--period must be 10 to 60000 milliseconds";
            } else {
                line.options.nmeaPeriodMs = static_cast<uint32_t>(*number);
            }
        } else if (option == "--no-fix") {
            // Whole seconds only, unlike the --ttff options: "2.5" is refused because the parse
            // stops at the point. RestartSearchSeconds also uses this time for start modes other
            // than 1 to 3.
            if (!number || *number < 0 || *number > 86400) {
                line.error = "--no-fix must be 0 to 86400 seconds";
            } else {
                line.options.noFixSeconds = static_cast<int>(*number);
            }
        } else if (option == "--epoch-bytes") {
            if (!number || *number < 0 || *number > 100000) {
                line.error = "--epoch-bytes must be 0 to 100000";
            } else {
                line.options.epochBytes = static_cast<int>(*number);
            }
        } else if (option == "--seed") {
            // The range is tested on the long long before the cast: 4294967296 is refused here,
            // where the cast alone would turn it into seed 0.
            if (!number || *number < 0 || *number > 0xFFFFFFFFll) {
                line.error = "--seed must be 0 to 4294967295";
            } else {
                line.options.seed = static_cast<uint32_t>(*number);
            }
        } else if (option == "--loader-reply-delay") {
            if (!number || *number < 0 || *number > 5000) {
                line.error = "--loader-reply-delay must be 0 to 5000 milliseconds";
            } else {
                line.options.loaderReplyDelayMs = static_cast<uint32_t>(*number);
            }
        } else if (option == "--command-reply-delay") {
            if (!number || *number < 0 || *number > 5000) {
                line.error = "--command-reply-delay must be 0 to 5000 milliseconds";
            } else {
                line.options.commandReplyDelayMs = static_cast<int>(*number);
            }
        } else if (option == "--log-frame-bytes") {
            if (!number || *number < 1 || *number > 65534) {
                line.error = "--log-frame-bytes must be 1 to 65534";
            } else {
                line.options.logFrameBytes = static_cast<int>(*number);
            }
        } else if (option == "--datum") {
            // The full 16-bit range is open on purpose, past the 218 that a configuration request
            // may name, so that the datum query can be made to report an index without a table
            // row.
            if (!number || *number < 0 || *number > 0xFFFF) {
                line.error = "--datum must be 0 to 65535";
            } else {
                line.options.datum = static_cast<uint16_t>(*number);
            }
        } else if (!number || *number < 0 || *number > 0xFF) {
            // The options left all take a message id, so one range test covers them and the
            // branches after it can read the number. The id is not compared with the requests the
            // receiver knows.
            line.error = option + " needs a message id 0-255 (decimal or 0x hex)";
        } else if (option == "--nack") {
            line.nackIds.push_back(static_cast<uint8_t>(*number));
        } else if (option == "--bad-reply") {
            line.badReplyIds.push_back(static_cast<uint8_t>(*number));
        } else if (option == "--short-reply") {
            line.shortReplyIds.push_back(static_cast<uint8_t>(*number));
        } else {
            // Both --no-reply and --silent-id end here, being the only names not matched above.
            line.silentIds.push_back(static_cast<uint8_t>(*number));
        }
    }
    // Tested after the loop so that the order of the options does not matter: --loop may stand
    // before --replay. An earlier error is kept and not overwritten.
    if (line.error.empty() && line.replayPath.empty() && (line.options.replayLoop || speedGiven)) {
        line.error = "--speed and --loop go with --replay FILE";
    }
    return line;
}

// The text is one raw string, so its line breaks and spaces are printed just as they stand here,
// and a closing parenthesis directly followed by a double quote would end it early. The defaults
// and ranges in it are written by hand and do not follow the checks in ParseSimCommandLine, so a
// changed limit or a new option has to be entered here too.
std::string SimUsage() {
    return R"(orbilux-sim - a simulated GPS receiver on a pseudo-terminal

Opens a pseudo-terminal and behaves as a receiver module on a serial line:
NMEA sentences (GGA, GSA, GSV, RMC, VTG, ZDA) from a built-in drive, first
without and then with a fix, and answers to binary commands. Like a real UART
it is heard only while the host's line rate equals its own; message 0x05
changes its rate. Each configuration request must have its exact length and
values in range, or it gets a NACK. The settings act: NMEA intervals (0 off, N
every N epochs), output type (binary: the navigation messages 0xA8, 0xA9,
0xAA and 0xAC that message 0x2C enables, all four from the factory), the
elevation mask (lower satellites leave GSA), the datum (the datum
query's reply carries it), factory defaults (with reboot: about 1 s silent,
then a new search for a fix). Settings sent with attribute 1 (flash) survive a
power cycle; the others are lost. It also takes a firmware update:
"$LOADER DOWNLOAD" (or message 0x0B) puts it into download mode, it checks and
keeps the loader's S-records, talks at the loader's rate after the S7 record,
answers the image header and every block with "OK", and checks the image's
sum ("END" twice, or "Error2"). Its data logger answers the status query
(0x17) from its state, keeps the filter of 0x18, empties on 0x19, logs the
drive while logging is on (it starts with some drive logged) and sends the log
on 0x16 in 0x95 frames, ending with a frame of FF bytes.
It holds ephemeris for the SVs of its sky
(empty records for the others): message 0x30 gets its records, paced at the
line rate, 0x31 replaces one, and 0x32 records are acknowledged and kept.
Point Orbilux at the printed device or at the --link path, for example:

    orbilux-sim --link /tmp/gps0 &
    orbilux-cli --port /tmp/gps0 --baud 9600 monitor

It runs until interrupted (Ctrl+C or SIGTERM) and then removes the link.
SIGUSR1 pulls the cable (the device and the link vanish, the receiver loses
power); SIGUSR2 plugs it in again on a new device behind the same link:

    kill -USR1 $(pidof orbilux-sim); sleep 3; kill -USR2 $(pidof orbilux-sim)

Usage: orbilux-sim [options]

  --link PATH       make PATH a symbolic link to the device (removed on exit);
                    refused while another running simulator serves PATH
  --baud RATE       the receiver's line rate in bit/s (default 9600):
                    4800 9600 19200 38400 57600 115200 230400
  --period MS       milliseconds between NMEA epochs (default 1000)
  --epoch-bytes N   pad each epoch with proprietary "$PORBP" sentences to N
                    bytes (0, the default: no padding)
  --no-fix SECONDS  report no fix for this long after start (default 5)
  --ttff-cold S     after a cold start, report no fix for S seconds (default 30)
  --ttff-warm S     the same after a warm start (default 25)
  --ttff-hot S      the same after a hot start (default 2)
  --ttff-jitter S   each restart's time plus or minus up to S seconds, drawn
                    from the seed (default 0)
  --seed N          pick another sky and noise (default 1)
  --track KIND      circle (default: a 10 m/s circle) or static (standing still)
  --position LAT,LON,HEIGHT
                    where the track starts or stays: degrees (south and west
                    negative) and metres above the ellipsoid (default
                    24.783333,121,119.6)
  --noise METRES    add a Gaussian error of this standard deviation to each of
                    east, north and up, drawn from the seed (default 0)
  --fix-quality Q   the digit GGA sends as its fix quality while there is a fix
                    (default 1)
  --talkers WHICH   GP (default: GPS alone, every sentence from the GP talker)
                    or all: GPS and GLONASS, position sentences from GN, GSA and
                    GSV from GP and GL (GLONASS numbered 65-88)
  --nack ID         refuse message ID with a NACK (repeatable; 0x09 or 9)
  --no-reply ID     never answer message ID, nor act on it (repeatable);
                    --silent-id ID is the same
  --bad-reply ID    answer message ID with its reply frame (a query's reply
                    message, else the ACK or NACK) first with a wrong
                    checksum, then good (repeatable)
  --short-reply ID  answer query ID (after its ACK) with its reply cut to two
                    payload bytes, which no host takes as the reply (repeatable)
  --datum N         the datum in use at start, 0-65535; 219 and up name no row
                    of the datum table, and the datum query reports them as is
  --output TYPE     nmea (default) or binary: what the receiver sends at start,
                    as message 0x09 would set it
  --binary-faults   put spoilt checksums, cut frames, a false A0 A1 with length
                    0x7FF0 and NMEA between the good binary output frames
  --silent          send and answer nothing at all, as a dead receiver
  --line-rate-delay take the host's bytes no faster than the line rate carries
                    them (rate / 10 bytes a second), so transfers take line time,
                    and send at that pace too
  --log-file FILE   serve FILE as the data logger's log instead of the drive
  --log-frame-bytes N
                    data bytes in each log data frame (default 256)
  --log-fault F     stall:N (quiet after N data frames), corrupt:N (data frame
                    N spoilt), nmea-end (NMEA instead of the end frame) or
                    no-status-reply (the status query gets only its ACK)
  --transcript FILE keep every byte sent to the host in FILE (truncated first)
  --loader-reply-delay MS
                    milliseconds the loader takes before each reply (default 20)
  --command-reply-delay MS
                    milliseconds a binary command takes before its answer
                    (default 5 to 20 at random)
  --write-ephemeris FILE
                    write the ephemeris store of this --seed to FILE (2752
                    bytes, SVs 1-32) and exit
  --ephemeris-records N
                    "All SVs" (0x30 with 0) gets only the first N records
  --ephemeris-broken K
                    a data frame with a wrong checksum goes out before record K
  --ephemeris-bad-length K
                    a data frame of 16 payload bytes (length byte 0x10, its
                    checksum right) goes out before record K
  --ephemeris-nmea  an NMEA sentence goes out between the data frames
  --ephemeris-refuse-sv N
                    a 0x31 or 0x32 record for SV N gets a NACK
  --ephemeris-ignore-sv N
                    a 0x31 or 0x32 record for SV N gets no answer
  --replay FILE     send the NMEA sentences of FILE (a recording, LF or CR LF
                    line ends) instead of the built-in drive's, epoch by epoch
                    at the pace of their GGA/RMC times (one second an epoch
                    where times are missing or jump), the first one second
                    after start; binary commands are answered as usual. A file
                    without one sentence with a valid checksum is refused
  --speed X         play the recording X times as fast (0.1 to 1000; default 1)
  --loop            start the recording over after its end; without --loop the
                    receiver sends no more NMEA then, but still answers commands
  --version         print the program's version and exit
  --help            show this text

Exit status: 0 after an interrupt, 1 when no pseudo-terminal or link could be
made (or PATH is in use by another simulator) or the --replay file is refused,
2 on bad arguments.
)";
}

}  // namespace orbilux::sim
