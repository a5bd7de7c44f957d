/*
 * Prints what the receiver sends for as long as RunTimerLoop runs. RunMonitor checks the options,
 * then hands over to RunBinaryMonitor or follows NMEA itself. Both keep one order: give the link a
 * sink, connect, loop, disconnect, take the sink away. The sinks and the frame printer are locals
 * that the link points to, so the link must let go of them before they leave scope. Data flows
 * from the link into the sinks, while the loop's callbacks print console rows, status blocks and
 * hints that appear at most once.
 */
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "cli/printing_nmea_sink.h"
#include "link/baud_rates.h"
#include "nmea/live_status.h"
#include "nmea/talkers.h"
#include "protocol/binary_output_decoder.h"
#include "protocol/navigation_messages.h"
#include "tools/console_rows.h"

namespace orbilux::cli {

namespace {

// Long enough for a receiver at the right rate to have sent a whole sentence.
constexpr std::chrono::seconds kNoSentenceHint{3};
// Binary output comes every second; five without one mean the receiver sends something else.
constexpr std::chrono::seconds kNoBinaryHint{5};

// With --frames: every line and frame that passes the link, one console row each, as the
// window's Console page saves them. The link's reader fills the store; the main loop prints.
class FramePrinter {
public:
    FramePrinter(CliContext& context, bool on)
        : m_context(context), m_store(ConsoleRowsSetting(context.settings)), m_on(on) {
        // When off, no observer is set, so the store stays empty and PrintNew returns at once.
        if (m_on) {
            m_context.link.SetTrafficObserver(&m_store);
        }
    }
    // After the link is disconnected: the last rows, then the link forgets the store.
    ~FramePrinter() {
        PrintNew();
        m_context.link.SetTrafficObserver(nullptr);
    }
    // The link holds the address of this object's m_store. A copy would have a store the link does
    // not fill, and its destructor would clear the observer while the first printer still needs
    // it.
    FramePrinter(const FramePrinter&) = delete;
    FramePrinter& operator=(const FramePrinter&) = delete;

    bool On() const { return m_on; }
    void PrintNew() {
        if (!m_on) {
            return;
        }
        m_rows.clear();
        const uint64_t dropped = m_store.TakeNew(m_cursor, m_rows);
        // Lost rows are reported on the error stream, so that the printed output holds rows only.
        if (dropped > 0) {
            m_context.err << "orbilux-cli: " << dropped
                          << " rows went by before they could be printed\n";
        }
        for (const ConsoleRow& row : m_rows) {
            m_context.ui.PrintLine(FormatConsoleRow(row));
        }
    }

private:
    CliContext& m_context;
    ConsoleStore m_store;
    bool m_on;
    uint64_t m_cursor = 0;
    std::vector<ConsoleRow> m_rows;
};

// Binary output, one line per decoded message. Sends nothing: the probe's 0x09 would turn the
// receiver's output back to NMEA.
int RunBinaryMonitor(CliContext& context, double seconds) {
    const bool hex = context.args.Has("--hex");
    // Set in the decoder's observer and read in the loop's tick; atomic, so the two may run on
    // different threads.
    std::atomic<bool> decoded{false};
    FramePrinter frames(context, context.args.Has("--frames"));
    BinaryOutputDecoder decoder(context.link);
    decoder.SetObserver([&](const uint8_t* frame, int count, const NavigationMessage& message) {
        decoded = true;
        // The frame printer already gives this frame a console row. The flag is set before this
        // return, or the hint would appear although messages are being decoded.
        if (frames.On()) {
            return;
        }
        if (hex) {
            context.ui.PrintLine(HexRow(frame, count));
        }
        context.ui.PrintLine(NavigationLine(message));
    });
    // Set before Connect, so that the first frame to arrive already finds the decoder.
    context.link.SetBinarySink(&decoder);
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        // The decoder is destroyed on return, so the link must not keep its address.
        context.link.SetBinarySink(nullptr);
        return kExitFailure;
    }
    context.link.SetOutputMode(ModeBinary);
    context.link.SetReaderMode(ModeBinary);
    const auto linkStart = std::chrono::steady_clock::now();
    bool hinted = false;
    // The first callback does the timed checks; the second returns whether to go on, and here it
    // has no reason of its own to end the loop.
    const bool stayed = RunTimerLoop(
        context, seconds,
        [&] {
            if (!hinted && !decoded &&
                std::chrono::steady_clock::now() - linkStart >= kNoBinaryHint) {
                hinted = true;
                context.err << "No binary output decoded in 5 s: is the receiver's output type "
                               "binary? (orbilux-cli config output binary)\n";
            }
        },
        [&frames] {
            frames.PrintNew();
            return true;
        });
    // Disconnecting first keeps frames from arriving while the decoder is taken away. On return
    // the locals go in reverse order: the decoder, then the frame printer, whose destructor prints
    // the rows left since the last tick.
    context.link.Disconnect();
    context.link.SetBinarySink(nullptr);
    return stayed ? kExitOk : kExitFailure;
}

// The View page's texts, one block per tick with new data; `satellites`, when given, closes it.
void PrintStatus(ConsoleUserInterface& ui, const std::string& satellites) {
    struct Row {
        const char* label;
        ViewField field;
    };
    static constexpr Row kRows[] = {
        {"Date", ViewField::Date},         {"Time", ViewField::Time},
        {"Latitude", ViewField::Latitude}, {"Longitude", ViewField::Longitude},
        {"HDOP", ViewField::Hdop},         {"Speed", ViewField::Speed},
        {"Altitude", ViewField::Altitude}, {"Direction", ViewField::Direction},
    };
    std::string block = ui.Field(ViewField::Status) + "\n";
    for (const Row& row : kRows) {
        std::string label = std::string(row.label) + ":";
        // The longest labels, "Longitude:" and "Direction:", have 10 characters, so a width of 11
        // cuts none and leaves at least one space before the value.
        label.resize(11, ' ');
        block += "  " + label + ui.Field(row.field) + "\n";
    }
    if (!satellites.empty()) {
        block += "  Satellites: " + satellites + "\n";
    }
    ui.PrintLine(block);
}

// The systems of the display copy's sky, "G 9 in view, 7 used; R 6 in view, 4 used".
std::string SkyLine(CliContext& context, const LiveStatus& live) {
    SkyTable sky;
    {
        // The sky is copied under the link's status lock and counted after it is released, so the
        // lock is held only for the copy.
        std::lock_guard lock(context.link.StatusLock());
        sky = live.DisplaySky();
    }
    // The map sorts by letter, so the order of the systems does not depend on the order of the
    // entries. A new letter starts at 0 and 0: two G entries, one of them used, give "G 2 in view,
    // 1 used".
    std::map<char, std::pair<int, int>> systems;
    for (int i = 0; i < sky.count; ++i) {
        auto& [inView, used] = systems[SystemLetter(sky.entries[i].system)];
        ++inView;
        used += sky.entries[i].used ? 1 : 0;
    }
    std::string line;
    for (const auto& [letter, counts] : systems) {
        line += (line.empty() ? "" : "; ") + std::string(1, letter) + " " +
                std::to_string(counts.first) + " in view, " + std::to_string(counts.second) +
                " used";
    }
    // Never empty, because PrintStatus takes an empty text to mean that no satellites line is
    // wanted.
    return line.empty() ? "none in view" : line;
}

// --talkers GP|all for this run, else the "talkers" setting.
bool ReadTalkers(CliContext& context, Talkers& talkers) {
    // The setting is read first and stands unless a valid option replaces it.
    talkers = ReadTalkersSetting(context.settings);
    const auto text = context.args.Value("--talkers");
    if (!text) {
        return true;
    }
    const auto given = ParseTalkers(*text);
    if (!given) {
        context.err << "orbilux-cli: --talkers must be GP or all.\n";
        return false;
    }
    talkers = *given;
    return true;
}

}  // namespace

int RunMonitor(CliContext& context) {
    double seconds = 0;
    const bool status = context.args.Has("--status");
    if (!ReadSecondsOption(context, seconds)) {
        return kExitUsage;
    }
    // Checked before the binary branch, so the rule holds for NMEA and binary alike.
    if (context.args.Has("--frames") && (status || context.args.Has("--hex"))) {
        return RefuseWith(context, "shows --frames alone, without --status or --hex");
    }
    if (context.args.Has("--binary")) {
        return RunBinaryMonitor(context, seconds);
    }
    if (context.args.Has("--hex")) {
        context.err << "orbilux-cli: monitor takes --hex only with --binary.\n";
        return kExitUsage;
    }
    FramePrinter frames(context, context.args.Has("--frames"));
    Talkers talkers = Talkers::Gp;
    if (!ReadTalkers(context, talkers)) {
        return kExitUsage;
    }
    LiveStatus live(&context.ui);
    live.SetTalkers(talkers);
    PrintingNmeaSink sink(context.ui, &live);
    // Sentences are printed raw only when neither the status blocks nor the console rows take
    // their place.
    sink.SetPrintLines(!status && !frames.On());
    // Other talkers matter only for the hint below: with all talkers they are read anyway, and
    // without --status the hint is not wanted.
    sink.SetWatchOtherTalkers(status && talkers == Talkers::Gp);
    context.link.SetNmeaSink(&sink);
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        context.link.SetNmeaSink(nullptr);
        return kExitFailure;
    }
    const auto linkStart = std::chrono::steady_clock::now();
    bool hinted = false;
    bool talkersHinted = false;
    // Starts at the present count, so the first block waits for a refresh that comes after this
    // point.
    int printed = context.ui.Refreshes();
    const bool stayed = RunTimerLoop(
        context, seconds,
        [&] {
            // Only a change in the count matters, so several refreshes between two ticks give one
            // block with the latest texts.
            if (status && context.ui.Refreshes() != printed) {
                printed = context.ui.Refreshes();
                PrintStatus(context.ui,
                            talkers == Talkers::All ? SkyLine(context, live) : std::string());
            }
            if (!talkersHinted && sink.OtherTalkerSeen()) {
                talkersHinted = true;
                context.err
                    << "The receiver sends GN, GL, GA, GB, BD or GQ sentences, which are "
                       "read only with --talkers all (or the \"talkers\" setting at all).\n";
            }
            // Timed from after the connect, so a slow opening of the port does not use up the 3
            // seconds. The flag keeps the hint to one appearance.
            if (!hinted && !sink.SentenceSeen() &&
                std::chrono::steady_clock::now() - linkStart >= kNoSentenceHint) {
                hinted = true;
                context.err << "No NMEA sentence at " << kBaudRates[context.baudIndex]
                            << " bit/s yet: is the rate right? Try orbilux-cli scan.\n";
            }
        },
        [&frames] {
            frames.PrintNew();
            return true;
        });
    // The same order as in the binary monitor: the link stops before the sink and the LiveStatus
    // behind it go away.
    context.link.Disconnect();
    context.link.SetNmeaSink(nullptr);
    return stayed ? kExitOk : kExitFailure;
}

}  // namespace orbilux::cli
