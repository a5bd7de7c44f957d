/*
 * Holds the table of orbilux-cli's commands and turns its rows into the text printed for them. A
 * row joins a name, a help text, the syntax of the arguments and the function to run; the syntaxes
 * of config and log are put together by helpers while the table is built. FindCliCommand looks a
 * name up in it. For printing, CommandHelp sets a usage line above CommandEntry, which places the
 * wrapped help beside or below the lines of CommandSynopsis. The table is the one shared state and
 * is constant once built, so these functions may be called in whatever order suits.
 */
#include "cli/command_table.h"

#include <algorithm>
#include <sstream>

#include "cli/cli_context.h"
#include "protocol/configuration_messages.h"

namespace orbilux::cli {

namespace {

// Help texts start in this column and end by the last one.
constexpr size_t kHelpColumn = 26;
// The difference, 88 - 26 = 62, is the width CommandEntry wraps help to. The last column must stay
// above the help column: both are size_t, and a negative difference would wrap round to a huge
// width and leave the help on one line.
constexpr size_t kLastColumn = 88;

// `text` in lines of at most `width` characters, broken between words.
std::vector<std::string> Wrap(const std::string& text, size_t width) {
    // Fills lines greedily: a word joins the last line if it fits there, else it opens a new one,
    // and earlier lines are not touched again. Text without words gives an empty vector, not one
    // empty line, so CommandEntry has to test for that before it takes the first line.
    std::vector<std::string> lines;
    // Extraction with >> splits at whitespace and drops it, so double blanks and line breaks do
    // not survive; a help text cannot hold paragraphs or aligned columns.
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // The 1 is the blank put before the word. With a width of 62, a line of 56 characters
        // takes a word of 5 (56 + 1 + 5 = 62) but not one of 6, which makes 63. The test for an
        // empty list comes first because back() on an empty vector is undefined.
        if (!lines.empty() && lines.back().size() + 1 + word.size() <= width) {
            lines.back() += " " + word;
        } else {
            // The first word comes here, and so does a word longer than the width: it is kept
            // whole on a line of its own, which then runs past the limit.
            lines.push_back(word);
        }
    }
    return lines;
}

// `config FORM ...`: each form's words and options.
CommandSyntax ConfigSyntax() {
    // The first word picks the form, and a later row bears in `form` the name of the form it
    // belongs to. Output, datum, dop, elevation and power have a second word; the other four forms
    // take options alone.
    CommandSyntax syntax;
    // The form names stand in `needs` as prose, in `forms` as a list and again in the `form` of
    // the rows below. A renamed form has to change in all these places, or its words and options
    // hang on a name that is not listed.
    syntax.words.push_back({.name = "WHAT",
                            .needs = "serial, nmea, output, datum, dop, elevation, binary-output, "
                                     "power or factory-defaults",
                            .forms = {"serial", "nmea", "output", "datum", "dop", "elevation",
                                      "binary-output", "power", "factory-defaults"}});
    syntax.words.push_back(
        {.name = "none|nmea|binary", .needs = "none, nmea or binary", .form = "output"});
    syntax.words.push_back(
        {.name = "INDEX|NAME", .needs = "a datum index or name", .form = "datum"});
    syntax.words.push_back(
        {.name = "disable|gdop|pdop|hdop", .needs = "disable, gdop, pdop or hdop", .form = "dop"});
    syntax.words.push_back({.name = "DEGREES", .needs = "the elevation mask", .form = "elevation"});
    syntax.words.push_back({.name = "normal|save", .needs = "normal or save", .form = "power"});
    auto& options = syntax.options;
    options.push_back({.name = "--rate", .value = "RATE", .form = "serial", .required = true});
    options.push_back({.name = "--receiver-port", .value = "1|2", .form = "serial"});
    options.push_back({.name = "--flash", .form = "serial"});
    // Taken from the message's own field table, so the option names cannot drift from it; a field
    // added there becomes an option of `config nmea` with no edit in this function.
    for (const NmeaIntervalField& field : kNmeaIntervalFields) {
        options.push_back({.name = field.option, .value = "N", .form = "nmea"});
    }
    // A row names a single form, so an option shared by several forms is pushed once for each.
    // With the row for serial above this makes four --flash rows; dop, elevation, binary-output,
    // power and factory-defaults have none.
    for (const char* form : {"nmea", "output", "datum"}) {
        options.push_back({.name = "--flash", .form = form});
    }
    for (const char* dop : {"--gdop", "--pdop", "--hdop"}) {
        options.push_back({.name = dop, .value = "N", .form = "dop"});
    }
    for (const char* flag : {"--ecef", "--geodetic", "--satellites", "--measurements"}) {
        options.push_back({.name = flag, .form = "binary-output"});
    }
    options.push_back({.name = "--reboot", .form = "factory-defaults"});
    return syntax;
}

// `log FORM ...`: the data logger's forms.
CommandSyntax LogSyntax() {
    // Built on the same scheme as ConfigSyntax. Status and clear appear in no later row and so
    // stand alone; configure takes options only, read takes just its file, and decompress takes a
    // file and options.
    CommandSyntax syntax;
    syntax.words.push_back({.name = "WHAT",
                            .needs = "status, configure, clear, read or decompress",
                            .forms = {"status", "configure", "clear", "read", "decompress"}});
    syntax.words.push_back(
        {.name = "FILE", .needs = "the file to read the log into", .form = "read"});
    syntax.words.push_back({.name = "LOG", .needs = "the log file", .form = "decompress"});
    // The help text of `log` gives the defaults as one series, 3600 5 0 0 0 0 disable circular, in
    // the order of these six rows and the two after them: 3600 belongs to --max-time, 5 to
    // --min-time. Reordering the rows without the help text would make readers pair them wrongly.
    for (const char* limit : {"--max-time", "--min-time", "--max-distance", "--min-distance",
                              "--max-speed", "--min-speed"}) {
        syntax.options.push_back({.name = limit, .value = "N", .form = "configure"});
    }
    syntax.options.push_back({.name = "--datalog", .value = "enable|disable", .form = "configure"});
    syntax.options.push_back({.name = "--fifo", .value = "oneway|circular", .form = "configure"});
    syntax.options.push_back({.name = "--text", .value = "FILE", .form = "decompress"});
    syntax.options.push_back({.name = "--kml", .value = "FILE", .form = "decompress"});
    syntax.options.push_back({.name = "--gpx", .value = "FILE", .form = "decompress"});
    syntax.options.push_back({.name = "--format", .value = "kml|gpx|both", .form = "decompress"});
    return syntax;
}

}  // namespace

// Building happens on the first call, not at program start, and the language makes it happen once
// even when threads race for it. Later calls hand out the same vector.
const std::vector<CliCommand>& CliCommands() {
    // Designated initializers must follow the order of the members in CliCommand: name, help,
    // arguments, run, handlesStop. A member left out keeps its default, so probe and datums take
    // no arguments and agps alone sets handlesStop. The default of `run` is nullptr, so a row that
    // omits it compiles but has nothing to call.
    static const std::vector<CliCommand> kCommands = {
        {
            .name = "monitor",
            .help = "print every NMEA line (or, with --status, the live status once a second; "
                    "with --binary, each navigation message of binary output, --hex with its "
                    "frame; with --frames, every line and frame as the Console page's rows: ms "
                    "since connect, < or >, kind, text) until Ctrl-C or N seconds. --talkers all "
                    "also reads the GN, GL, GA, GB, BD and GQ talkers and prints each system's "
                    "satellites (default: the \"talkers\" setting, else GP)",
            .arguments = {.options = {{.name = "--status"},
                                      {.name = "--binary"},
                                      {.name = "--hex"},
                                      {.name = "--frames"},
                                      {.name = "--seconds", .value = "N"},
                                      {.name = "--talkers", .value = "GP|all"}}},
            .run = RunMonitor,
        },
        {
            .name = "record",
            .help = "record every NMEA line the receiver sends, byte for byte, into FILE (created "
                    "or truncated) until Ctrl-C or N seconds; sends nothing. --gpx writes a GPX "
                    "track of the recorded fixes beside FILE (its .txt as .gpx). Exit 0 with "
                    "bytes recorded, 3 when none arrived",
            .arguments = {.options = {{.name = "--seconds", .value = "N"}, {.name = "--gpx"}},
                          .words = {{.name = "FILE", .needs = "the file to record into"}}},
            .run = RunRecord,
        },
        {
            .name = "scatter",
            .help = "the scatter of position fixes around an origin (the first fix, or "
                    "--origin LAT,LON,HEIGHT): from the GGA fixes of an NMEA file, or with --live "
                    "from the receiver (only listening) until N fixes, N seconds (60) or Ctrl-C. "
                    "Prints the fixes, the origin, the latest fix's east, north and up, 2D RMS "
                    "and CEP 50%. Exit 1 without a fix, 3 when the receiver sent nothing for 10 s",
            .arguments = {.options = {{.name = "--origin", .value = "LAT,LON,HEIGHT"},
                                      {.name = "--live"},
                                      {.name = "--fixes", .value = "N"},
                                      {.name = "--seconds", .value = "N"}},
                          .words = {{.name = "FILE",
                                     .needs = "the NMEA file (or --live)",
                                     .optional = true}}},
            .run = RunScatter,
        },
        {
            .name = "probe",
            .help = "ask the receiver to answer; exit 0 if it did, 3 if not",
            .run = RunProbe,
        },
        {
            .name = "restart",
            .help = "restart the receiver; exit 0 on ACK, 2 on NACK, 3 when silent",
            .arguments =
                {
                    .options =
                        {
                            {.name = "--utc", .value = "YYYY-MM-DDTHH:MM:SS"},
                            {.name = "--lat", .value = "DEG", .form = "warm"},
                            {.name = "--lon", .value = "DEG", .form = "warm"},
                            {.name = "--alt", .value = "M", .form = "warm"},
                        },
                    .words = {{.name = "MODE",
                               .needs = "hot, warm or cold",
                               .forms = {"hot", "warm", "cold"}}},
                },
            .run = RunRestart,
        },
        {
            .name = "ttff",
            .help = "time to first fix over N restarts (10): each run waits until the receiver "
                    "has held a fix for --settle seconds (5), restarts it as the View page does "
                    "and times the first fix from the ACK, up to --timeout seconds (300). Prints a "
                    "row per run and the summary (p95 by nearest rank); --csv writes the runs. "
                    "Exit 0 when every run fixed, 3 when one did not, 2 on NACK",
            .arguments = {.options = {{.name = "--runs", .value = "N"},
                                      {.name = "--timeout", .value = "S"},
                                      {.name = "--settle", .value = "S"},
                                      {.name = "--csv", .value = "FILE"}},
                          .words = {{.name = "MODE",
                                     .needs = "hot, warm or cold",
                                     .forms = {"hot", "warm", "cold"}}}},
            .run = RunTtff,
        },
        {
            .name = "scan",
            .help = "search for the receiver: over ports and rates (auto), over ports at --baud "
                    "(ports) or over rates on --port (rates); LIST is comma-separated and tried "
                    "in its order. Saves and prints the port and rate found; exit 0 when found, "
                    "1 when not",
            .arguments = {.options = {{.name = "--ports", .value = "LIST"},
                                      {.name = "--rates", .value = "LIST"}},
                          .words = {{.name = "MODE",
                                     .needs = "auto, ports or rates",
                                     .forms = {"auto", "ports", "rates"},
                                     .optional = true}}},
            .run = RunScan,
        },
        {
            .name = "firmware",
            .help = "replace the receiver's firmware with IMAGE (as the window's Download button "
                    "does); exit 0 once the receiver confirmed it. FILE (or the \"loader\" "
                    "setting) replaces the built-in stand-in loader with the flash loader that "
                    "came with the receiver",
            .arguments = {.options = {{.name = "--loader", .value = "FILE"}},
                          .words = {{.name = "IMAGE", .needs = "the image file"}}},
            .run = RunFirmware,
        },
        {
            .name = "config",
            .help = "configure the receiver (as the Binary tab's dialogs do); --flash keeps the "
                    "setting in flash too. Sentences not named keep the NMEA dialog's 1 1 1 0 1 0 "
                    "0; N and DEGREES are whole numbers 0-255. Prints the row the window would "
                    "show; exit 0 on ACK, 2 on NACK, 3 when silent",
            .arguments = ConfigSyntax(),
            .run = RunConfig,
        },
        {
            .name = "query",
            .help = "ask the receiver and print its reply's rows: datum, the datum in use (named "
                    "from our table); version or crc, the software version or checksum of the "
                    "system code or (--rom) the ROM code; exit 0 with the reply, 2 on NACK, 3 "
                    "when silent",
            .arguments = {.options = {{.name = "--rom", .form = "version"},
                                      {.name = "--rom", .form = "crc"}},
                          .words = {{.name = "WHAT",
                                     .needs = "datum, version or crc",
                                     .forms = {"datum", "version", "crc"}}}},
            .run = RunQuery,
        },
        {
            .name = "register",
            .help = "read the receiver's register ADDR (decimal, or 0x and hexadecimal digits; 1 "
                    "is the clock offset) or write the clock dividers MS (0-63), NS (0-63) and "
                    "PLL DIV (0-7); exit 0 on the reply or ACK, 2 on NACK, 3 when silent",
            .arguments =
                {.words =
                     {
                         {.name = "ACTION", .needs = "get or set", .forms = {"get", "set"}},
                         {.name = "ADDR", .needs = "the address", .form = "get"},
                         {.name = "MS", .needs = "MS, NS and PLLDIV", .form = "set"},
                         {.name = "NS", .needs = "NS and PLLDIV", .form = "set"},
                         {.name = "PLLDIV", .needs = "PLLDIV", .form = "set"},
                     }},
            .run = RunRegister,
        },
        {
            .name = "datums",
            .help = "list the datum table as INDEX: NAME (no port needed)",
            .run = RunDatums,
        },
        {
            .name = "download",
            .help = "software image download: \"flash.srec\" and \"prom.bin\" from DIR (default: "
                    "the current directory) through the receiver's download request; exit 0 "
                    "once the receiver confirmed it, 3 if the request was never answered",
            .arguments = {.options = {{.name = "--dir", .value = "DIR"}}},
            .run = RunDownload,
        },
        {
            .name = "kml",
            .help = "turn NMEA text files into KML tracks (no port needed): each INPUT, or each "
                    "\"*.txt\" file of an INPUT folder, becomes NAME.kml beside it or in DIR "
                    "(created when missing); --out names the file of a single input. --format gpx "
                    "writes NAME.gpx, a GPX 1.1 track with one point per fix (altitude, UTC time "
                    "from the RMC date, satellites, HDOP); --timed writes a KML whose gx:Track "
                    "has a time per fix, for replay. Exit 0 when every file was converted, 1 when "
                    "one could not be read or written",
            .arguments = {.options = {{.name = "--color", .value = "red|yellow|blue|green"},
                                      {.name = "--format", .value = "kml|gpx"},
                                      {.name = "--timed"},
                                      {.name = "--out", .value = "FILE"},
                                      {.name = "--out-dir", .value = "DIR"}},
                          .words = {{.name = "INPUT",
                                     .needs = "an NMEA text file or a folder of them",
                                     .repeats = true}}},
            .run = RunKml,
        },
        {
            .name = "nmea2kml",
            .help = "turn one NMEA text file into the styled KML document (FILE, default "
                    "\"nmea.kml\" here; the icon from HREF or the \"kmlIcon\" setting); no port "
                    "needed. Exit 1 when INPUT cannot be read (FILE is then left alone)",
            .arguments = {.options = {{.name = "--out", .value = "FILE"},
                                      {.name = "--icon", .value = "HREF"}},
                          .words = {{.name = "INPUT", .needs = "the NMEA text file"}}},
            .run = RunNmeaToKml,
        },
        {
            .name = "log",
            .help = "the data logger: status prints the logger's seven status rows; configure "
                    "sends its settings (options not given take 3600 5 0 0 0 0 disable "
                    "circular); clear empties the log; read saves the log into FILE at 115200 "
                    "bit/s and prints File:, Frames:, Bytes: (exit 0 on the end frame or NMEA "
                    "with no damaged frame, 2 on NACK, 3 when the receiver stays silent, 1 "
                    "otherwise, the bytes received kept). decompress turns LOG (a log read saved) "
                    "into a text table "
                    "(LOG + \"g\") and a KML track (LOG + \"g.kml\") beside it, or into the "
                    "files named; --format gpx writes a GPX track (LOG + \"g.gpx\", with times) "
                    "instead of the KML, both writes both; no port needed. Prints Text:, KML:, "
                    "GPX: and Fixes:; exit 0 when the files are written (also for a log cut inside "
                    "a record), 1 when LOG "
                    "cannot be read or an output cannot be written",
            .arguments = LogSyntax(),
            .run = RunLog,
        },
        {
            .name = "ephemeris",
            .help = "get: read the receiver's ephemeris of SV N (1-32; 0 or none: all SVs) into "
                    "FILE at 115200 bit/s, then back at --baud; FILE is replaced only once records "
                    "came; exit 0 when all came, 2 on NACK, 3 when silent or short. set: send "
                    "each non-empty record of FILE (86 or 2752 bytes); exit 0 when all were "
                    "acknowledged, 3 when one went unanswered, else 2 when one was refused",
            .arguments =
                {.options = {{.name = "--sv", .value = "N", .form = "get"}},
                 .words = {{.name = "ACTION", .needs = "get or set", .forms = {"get", "set"}},
                           {.name = "FILE", .needs = "the ephemeris file"}}},
            .run = RunEphemeris,
        },
        {
            .name = "agps",
            .help = "predicted ephemeris: download the 42 files of the FTP server's ephemeris "
                    "folder into DIR (default: the \"folder\" setting, else the current "
                    "directory), check them, and upload them at 115200 bit/s, then return to "
                    "the --baud rate. Server, port, user and password default to the [ftp] "
                    "settings; the password is FILE's first line. Ctrl-C ends it as the "
                    "window's Close does. Exit 0 when every record was acknowledged, 2 when one "
                    "was refused, 3 when one went unanswered",
            .arguments = {.options = {{.name = "--server", .value = "HOST"},
                                      {.name = "--ftp-port", .value = "N"},
                                      {.name = "--user", .value = "NAME"},
                                      {.name = "--password-file", .value = "FILE"},
                                      {.name = "--dir", .value = "DIR"}}},
            .run = RunAgps,
            .handlesStop = true,
        },
    };
    // The reference stays good until the program's statics are destroyed, and since the vector is
    // const it cannot grow and move its rows. FindCliCommand rests on this when it hands out a
    // pointer to a row.
    return kCommands;
}

// Compares whole names, case included: `Probe` or `prob` finds nothing, nor does an empty name,
// since no row has one. The scan goes in table order, so of two rows with the same name the later
// could not be reached.
const CliCommand* FindCliCommand(const std::string& name) {
    const auto& commands = CliCommands();
    const auto found =
        std::find_if(commands.begin(), commands.end(),
                     [&name](const CliCommand& command) { return command.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

// The last line gets its newline like the others, and CommandEntry counts on that: it measures the
// line with the two leading blanks and the newline, then strips the newline to put help beside it.
std::string CommandSynopsis(const CliCommand& command) {
    std::string text;
    for (const std::string& line : SynopsisLines(command.name, command.arguments)) {
        text += "  " + line + "\n";
    }
    return text;
}

std::string CommandEntry(const CliCommand& command) {
    // There must be at least one synopsis line: the search below starts at the second character
    // from the end to pass over the final newline, and the short case removes that newline.
    std::string text = CommandSynopsis(command);
    const std::vector<std::string> help = Wrap(command.help, kLastColumn - kHelpColumn);
    // A short synopsis keeps the help's first line beside it.
    const size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    // For the line start found above, rfind gives the newline before the last synopsis line, and
    // adding 1 steps to the line itself. If there is just one line, rfind returns npos, and npos +
    // 1 wraps to 0, the start of the text.
    size_t next = 0;
    // The length measured here includes the newline, so the last line may have up to 24
    // characters, which leaves at least two blanks before the help. `  probe` measures 8 and is
    // short enough; a line of 25 characters measures 26 and sends the help below.
    if (!help.empty() && text.size() - lastLine < kHelpColumn) {
        text.pop_back();
        // The newline is gone by now, so the padding is exact: `  probe` is 7 long and gets 26 - 7
        // = 19 blanks. The test above keeps the unsigned difference from wrapping. `next++` marks
        // the first help line as used.
        text += std::string(kHelpColumn - (text.size() - lastLine), ' ') + help[next++] + "\n";
    }
    // Starts at 1 if the first help line went beside the synopsis and at 0 if not, so no line is
    // lost or printed twice. An empty help text skips both parts and leaves the bare synopsis.
    for (; next < help.size(); ++next) {
        text += std::string(kHelpColumn, ' ') + help[next] + "\n";
    }
    return text;
}

std::string CommandHelp(const CliCommand& command) {
    // True when the row has an option or a word; probe and datums have neither, so their usage
    // line ends at the name.
    const bool takesArguments =
        !command.arguments.options.empty() || !command.arguments.words.empty();
    // The usage line can stay short because the entry below spells out the arguments. CommandEntry
    // ends with a newline, so the newline that opens the closing sentence makes an empty line
    // between the two.
    return "Usage: orbilux-cli [--port PORT] [--baud RATE] " + command.name +
           (takesArguments ? " ..." : "") + "\n\n" + CommandEntry(command) +
           "\norbilux-cli --help lists the global options, the other commands and the exit "
           "statuses.\n";
}

}  // namespace orbilux::cli
