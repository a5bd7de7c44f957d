/*
 * Measures how far position fixes spread, from an NMEA file or from the live receiver. RunScatter
 * checks all the options first, then RunScatterFile loads the fixes at once or RunScatterLive
 * collects them through a ScatterFeed on the link. Both fill the same ScatterPoints and end in
 * PrintSummary, so the figures look alike. A live run ends by time, by number of fixes, by silence
 * or when the link is lost.
 */
#include <cstdio>
#include <optional>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "link/clock.h"
#include "nmea/live_status.h"
#include "tools/scatter.h"
#include "tools/scatter_feed.h"

namespace orbilux::cli {

namespace {

// A receiver that sends nothing for this long is taken to be silent.
constexpr uint32_t kSilenceMs = 10000;
constexpr double kDefaultLiveSeconds = 60;

// Without a fix, an origin or a latest position only the count is printed, since the other lines
// would have nothing to stand on.
void PrintSummary(ConsoleUserInterface& ui, ScatterPoints& points) {
    const ScatterSummary summary = points.Summarise();
    ui.PrintLine("Fixes: " + std::to_string(summary.figures.count));
    if (summary.figures.count == 0 || !summary.hasOrigin || !summary.hasLatest) {
        return;
    }
    char origin[96];
    // Six decimals of a degree of latitude are about 0.11 m; the height is given to the
    // millimetre.
    std::snprintf(origin, sizeof origin, "Origin: %.6f,%.6f,%.3f", summary.origin.latitude,
                  summary.origin.longitude, summary.origin.height);
    ui.PrintLine(origin);
    ui.PrintLine("East: " + MetresText(summary.latestEnu.east));
    ui.PrintLine("North: " + MetresText(summary.latestEnu.north));
    ui.PrintLine("Up: " + MetresText(summary.latestEnu.up));
    ui.PrintLine("2D RMS: " + MetresText(summary.figures.rms2d));
    ui.PrintLine("CEP 50%: " + MetresText(summary.figures.cep50));
}

int RunScatterFile(CliContext& context, const std::string& file,
                   const std::optional<GeodeticPosition>& origin, ScatterPoints& points) {
    std::vector<GeodeticPosition> fixes;
    std::string error;
    if (!ReadScatterFixes(file, fixes, error)) {
        context.err << "orbilux-cli: " << error << "\n";
        return kExitFailure;
    }
    points.Replace(fixes);
    if (origin) {
        points.SetOrigin(*origin);
    }
    // Printed before the test for no fixes, so an empty result still shows "Fixes: 0" and then
    // fails.
    PrintSummary(context.ui, points);
    if (fixes.empty()) {
        context.err << "orbilux-cli: " << file
                    << " holds no fix (a GGA sentence with a good checksum and fix quality 1, 2 "
                       "or 3).\n";
        return kExitFailure;
    }
    return kExitOk;
}

// Listens only: the probe of a connect would be the one byte sent, and a plain connect sends none.
int RunScatterLive(CliContext& context, ScatterPoints& points, double seconds, long long fixes) {
    LiveStatus live(&context.ui);
    ScatterFeed feed(live, points);
    // A count of 0 stands for no limit. The cast is sound because RunScatter passes 0 or a number
    // from 1 to 100000000.
    feed.StopAfter(static_cast<uint64_t>(fixes));
    context.link.SetNmeaSink(&feed);
    if (!context.link.Connect(context.portNumber, context.baudIndex)) {
        context.link.SetNmeaSink(nullptr);
        return kExitFailure;
    }
    // The silence clock starts after the connect and restarts with any new line, not only with a
    // fix, so a receiver still searching is not taken for silent.
    uint64_t lines = feed.Lines();
    uint32_t lastHeard = GetClock().NowMs();
    bool silent = false;
    const bool stayed = RunTimerLoop(context, seconds, {}, [&] {
        if (feed.Lines() != lines) {
            lines = feed.Lines();
            // With the last new line seen at 4000 ms, the loop ends at the first check from 14000
            // ms on.
            lastHeard = GetClock().NowMs();
        } else if (ElapsedMs(lastHeard) >= kSilenceMs) {
            silent = true;
            return false;
        }
        return fixes == 0 || feed.FixesAdded() < static_cast<uint64_t>(fixes);
    });
    // The link is closed before the summary, so the points no longer change while they are read.
    context.link.Disconnect();
    context.link.SetNmeaSink(nullptr);
    PrintSummary(context.ui, points);
    // The order sets which cause is reported: a failed loop first, then silence, even if fixes
    // came earlier, and last a run without a fix.
    if (!stayed) {
        return kExitFailure;
    }
    if (silent) {
        context.err << "orbilux-cli: nothing arrived from "
                    << DescribeLink(context.portNumber, context.baudIndex)
                    << " for 10 s. Check that the receiver is powered and the line rate is right "
                       "(orbilux-cli scan).\n";
        return kExitSilent;
    }
    if (points.Count() == 0) {
        context.err << "orbilux-cli: no fix arrived (GGA with fix quality 1, 2 or 3); the "
                       "receiver may still be searching.\n";
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

int RunScatter(CliContext& context) {
    const bool live = context.args.Has("--live");
    const std::string file = context.args.Words().empty() ? "" : context.args.Words().front();
    if (live && !file.empty()) {
        return RefuseArgument(context, file);
    }
    if (!live && file.empty()) {
        return RefuseWith(context, "needs the NMEA file, or --live to listen to the receiver");
    }
    // Both options would have no effect on a file, so they are refused rather than ignored.
    for (const char* option : {"--fixes", "--seconds"}) {
        if (!live && context.args.Has(option)) {
            return RefuseWith(context, std::string("takes ") + option + " only with --live");
        }
    }
    std::optional<GeodeticPosition> origin;
    if (const auto text = context.args.Value("--origin")) {
        origin = ParseGeodeticPosition(*text);
        if (!origin) {
            return RefuseValue(context, "--origin " + *text,
                               "give LAT,LON,HEIGHT in degrees within +-90 and +-180 and metres "
                               "above the ellipsoid, for example -33.9,151.2,40");
        }
    }
    ScatterPoints points;
    if (!live) {
        return RunScatterFile(context, file, origin, points);
    }
    // Set before the link connects, so the origin is in place when the first fix arrives.
    if (origin) {
        points.SetOrigin(*origin);
    }
    // The live default of 60 s stands unless --seconds replaces it.
    double seconds = kDefaultLiveSeconds;
    if (!ReadSecondsOption(context, seconds)) {
        return kExitUsage;
    }
    long long fixes = 0;
    if (const auto count = context.args.Value("--fixes")) {
        char* end = nullptr;
        fixes = std::strtoll(count->c_str(), &end, 10);
        // The end pointer catches text such as "12x". A number too large for strtoll comes back as
        // the largest long long and fails the upper limit. A given 0 is refused, which keeps 0
        // free to mean no limit.
        if (count->empty() || *end != '\0' || fixes < 1 || fixes > 100000000) {
            return RefuseValue(context, "--fixes " + *count,
                               "give a whole number of fixes, 1 or more");
        }
    }
    return RunScatterLive(context, points, seconds, fixes);
}

}  // namespace orbilux::cli
