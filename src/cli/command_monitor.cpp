#include <chrono>
#include <cstdlib>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "cli/printing_nmea_sink.h"
#include "link/baud_rates.h"
#include "nmea/live_status.h"

namespace orbilux::cli {

namespace {

// Long enough for a receiver at the right rate to have sent a whole sentence.
constexpr std::chrono::seconds kNoSentenceHint{3};

// The View page's texts, one block per tick with new data.
void PrintStatus(ConsoleUserInterface& ui) {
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
    ui.PrintLine(block);
}

}  // namespace

int RunMonitor(CliContext& context) {
    double seconds = 0;
    const bool status = context.args.Has("--status");
    if (const auto text = context.args.Value("--seconds")) {
        char* end = nullptr;
        seconds = std::strtod(text->c_str(), &end);
        if (end != text->c_str() + text->size() || !(seconds > 0)) {
            context.err << "orbilux-cli: --seconds needs a positive number.\n";
            return kExitUsage;
        }
    }
    LiveStatus live(&context.ui);
    PrintingNmeaSink sink(context.ui, &live);
    sink.SetPrintLines(!status);
    context.link.SetNmeaSink(&sink);
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        context.link.SetNmeaSink(nullptr);
        return kExitFailure;
    }
    const auto linkStart = std::chrono::steady_clock::now();
    bool hinted = false;
    int printed = context.ui.Refreshes();
    const bool stayed = RunTimerLoop(context, seconds, [&] {
        if (status && context.ui.Refreshes() != printed) {
            printed = context.ui.Refreshes();
            PrintStatus(context.ui);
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
