#include <atomic>
#include <chrono>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "cli/printing_nmea_sink.h"
#include "link/baud_rates.h"
#include "nmea/live_status.h"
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
