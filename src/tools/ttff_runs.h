#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "nmea/nmea_records.h"
#include "nmea/sky_view_layout.h"
#include "protocol/system_restart.h"

namespace orbilux {

// A series of restarts timed to the first fix: what the user asked for.
struct TtffOptions {
    StartMode mode = StartCold;
    int runs = 10;
    int timeoutSeconds = 300;
    int settleSeconds = 5;
};

inline constexpr int kTtffMaxRuns = 1000;
inline constexpr int kTtffMaxSeconds = 86400;

// One restart and what followed it.
struct TtffRun {
    int number = 0;  // from 1
    StartMode mode = StartCold;
    // The UTC time the restart carried; 0 when none went out (the receiver never held a fix).
    std::time_t startUtc = 0;
    bool fixed = false;
    // From the restart's ACK to the sentence that completed the fix.
    double seconds = 0;
    // The first fix: degrees (south and west negative) and the satellites GGA counted.
    double latitude = 0;
    double longitude = 0;
    int satellitesUsed = 0;
};

// Over the fixed runs only; the figures are 0 when none fixed.
struct TtffStatistics {
    int runs = 0;
    int fixed = 0;
    double minimum = 0;
    double median = 0;
    double p95 = 0;  // nearest rank: the ceil(0.95 K)-th smallest of K
    double maximum = 0;

    bool operator==(const TtffStatistics&) const = default;
};

TtffStatistics SummarizeTtff(const std::vector<TtffRun>& runs);

// "hot", "warm" or "cold".
const char* TtffModeName(StartMode mode);
// "hot", "warm" or "cold" back to the mode; nullopt for anything else.
std::optional<StartMode> TtffModeOf(const std::string& name);

// "Run 3: cold 34.2 s" or "Run 3: cold no fix after 300 s".
std::string TtffRunRow(const TtffRun& run, int timeoutSeconds);
// "TTFF cold: runs N, fixed K, min A s, median B s, p95 C s, max D s"; without the figures when
// no run fixed ("TTFF cold: runs 3, fixed 0").
std::string TtffSummaryLine(StartMode mode, const TtffStatistics& statistics);

// The CSV document: a header and one row per run, CR LF line ends; a run without a fix leaves
// ttff_s, latitude, longitude and satellites_used empty.
std::string TtffCsv(const std::vector<TtffRun>& runs);
// Writes TtffCsv to `path`; false with `error` naming the file and the reason.
bool WriteTtffCsv(const std::string& path, const std::vector<TtffRun>& runs, std::string& error);

// The warm start's parameters: the UTC time of `now` and the last fix's position as whole
// degrees and metres, sent as the restart dialog sends typed values. A position outside the
// dialog's limits (or no fix at all) falls back to the dialog's own defaults.
RestartParameters WarmStartParameters(std::time_t now, const std::optional<GgaRecord>& lastFix);

// The page's bar chart of the run times, in pixels of its drawing area: one bar per run, the
// height proportional to the time on a scale rounded up to whole ticks; a run without a fix is
// a full-height outline. No toolkit: the page only paints what this says.
struct TtffBar {
    PixelRect rect;
    bool fixed = false;
    std::string label;  // the run number, under the bar

    bool operator==(const TtffBar&) const = default;
};

struct TtffTick {
    int y = 0;
    std::string label;  // seconds

    bool operator==(const TtffTick&) const = default;
};

struct TtffChartLayout {
    PixelRect plot;  // the axes' box
    std::vector<TtffBar> bars;
    std::vector<TtffTick> ticks;
};

TtffChartLayout LayoutTtffChart(const std::vector<TtffRun>& runs, int width, int height);

}  // namespace orbilux
