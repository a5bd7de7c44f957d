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

namespace orbilux::cli {

namespace {

// Long enough for a receiver at the right rate to have sent a whole sentence.
constexpr std::chrono::seconds kNoSentenceHint{3};
// Binary output comes every second; five without one mean the receiver sends something else.
constexpr std::chrono::seconds kNoBinaryHint{5};

// Binary output, one line per decoded message. Sends nothing: the probe's 0x09 would turn the
// receiver's output back to NMEA.
int RunBinaryMonitor(CliContext& context, double seconds) {
    const bool hex = context.args.Has("--hex");
    std::atomic<bool> decoded{false};
    BinaryOutputDecoder decoder(context.link);
    decoder.SetObserver([&](const uint8_t* frame, int count, const NavigationMessage& message) {
        decoded = true;
        if (hex) {
            context.ui.PrintLine(HexRow(frame, count));
        }
        context.ui.PrintLine(NavigationLine(message));
    });
    context.link.SetBinarySink(&decoder);
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        context.link.SetBinarySink(nullptr);
        return kExitFailure;
    }
    context.link.SetOutputMode(ModeBinary);
    context.link.SetReaderMode(ModeBinary);
    const auto linkStart = std::chrono::steady_clock::now();
    bool hinted = false;
    const bool stayed = RunTimerLoop(context, seconds, [&] {
        if (!hinted && !decoded && std::chrono::steady_clock::now() - linkStart >= kNoBinaryHint) {
            hinted = true;
            context.err << "No binary output decoded in 5 s: is the receiver's output type "
                           "binary? (orbilux-cli config output binary)\n";
        }
    });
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
        std::lock_guard lock(context.link.StatusLock());
        sky = live.DisplaySky();
    }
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
    return line.empty() ? "none in view" : line;
}

// --talkers GP|all for this run, else the "talkers" setting.
bool ReadTalkers(CliContext& context, Talkers& talkers) {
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
    if (context.args.Has("--binary")) {
        return RunBinaryMonitor(context, seconds);
    }
    if (context.args.Has("--hex")) {
        context.err << "orbilux-cli: monitor takes --hex only with --binary.\n";
        return kExitUsage;
    }
    Talkers talkers = Talkers::Gp;
    if (!ReadTalkers(context, talkers)) {
        return kExitUsage;
    }
    LiveStatus live(&context.ui);
    live.SetTalkers(talkers);
    PrintingNmeaSink sink(context.ui, &live);
    sink.SetPrintLines(!status);
    context.link.SetNmeaSink(&sink);
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        context.link.SetNmeaSink(nullptr);
        return kExitFailure;
    }
    const auto linkStart = std::chrono::steady_clock::now();
    bool hinted = false;
    bool talkersHinted = talkers == Talkers::All || !status;
    int printed = context.ui.Refreshes();
    const bool stayed = RunTimerLoop(context, seconds, [&] {
        if (status && context.ui.Refreshes() != printed) {
            printed = context.ui.Refreshes();
            PrintStatus(context.ui,
                        talkers == Talkers::All ? SkyLine(context, live) : std::string());
        }
        if (!talkersHinted && sink.OtherTalkerSeen()) {
            talkersHinted = true;
            context.err << "The receiver sends GN, GL, GA, GB, BD or GQ sentences, which are read "
                           "only with --talkers all (or the \"talkers\" setting at all).\n";
        }
        if (!hinted && !sink.SentenceSeen() &&
            std::chrono::steady_clock::now() - linkStart >= kNoSentenceHint) {
            hinted = true;
            context.err << "No NMEA sentence at " << kBaudRates[context.baudIndex]
                        << " bit/s yet: is the rate right? Try orbilux-cli scan.\n";
        }
    });
    context.link.Disconnect();
    context.link.SetNmeaSink(nullptr);
    return stayed ? kExitOk : kExitFailure;
}

}  // namespace orbilux::cli
