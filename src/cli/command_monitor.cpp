#include <atomic>
#include <chrono>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "cli/printing_nmea_sink.h"
#include "link/baud_rates.h"
#include "nmea/live_status.h"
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
        if (m_on) {
            m_context.link.SetTrafficObserver(&m_store);
        }
    }
    // After the link is disconnected: the last rows, then the link forgets the store.
    ~FramePrinter() {
        PrintNew();
        m_context.link.SetTrafficObserver(nullptr);
    }
    FramePrinter(const FramePrinter&) = delete;
    FramePrinter& operator=(const FramePrinter&) = delete;

    bool On() const { return m_on; }
    void PrintNew() {
        if (!m_on) {
            return;
        }
        m_rows.clear();
        const uint64_t dropped = m_store.TakeNew(m_cursor, m_rows);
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
    std::atomic<bool> decoded{false};
    FramePrinter frames(context, context.args.Has("--frames"));
    BinaryOutputDecoder decoder(context.link);
    decoder.SetObserver([&](const uint8_t* frame, int count, const NavigationMessage& message) {
        decoded = true;
        if (frames.On()) {
            return;
        }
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
    LiveStatus live(&context.ui);
    PrintingNmeaSink sink(context.ui, &live);
    sink.SetPrintLines(!status && !frames.On());
    context.link.SetNmeaSink(&sink);
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        context.link.SetNmeaSink(nullptr);
        return kExitFailure;
    }
    const auto linkStart = std::chrono::steady_clock::now();
    bool hinted = false;
    int printed = context.ui.Refreshes();
    const bool stayed = RunTimerLoop(
        context, seconds,
        [&] {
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
        },
        [&frames] {
            frames.PrintNew();
            return true;
        });
    context.link.Disconnect();
    context.link.SetNmeaSink(nullptr);
    return stayed ? kExitOk : kExitFailure;
}

}  // namespace orbilux::cli
