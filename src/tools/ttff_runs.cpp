/*
 * Turns timed restarts into statistics, report text, CSV and chart geometry. The functions work on
 * the runs they are handed and keep nothing between calls, so their order is free; only
 * WriteTtffCsv touches a file. The summary, the row text and the CSV share one formatter for
 * seconds and one set of mode words. The warm-start helper stands apart: it feeds a fix through
 * the restart dialog's form and validator to get the parameters to send.
 */
#include "tools/ttff_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tools/nmea_fixes.h"
#include "tools/output_file.h"
#include "tools/track_points.h"

namespace orbilux {

namespace {

// Rounds to one decimal, so 34.16 gives "34.2". The buffer bound cuts an overlong number short
// instead of overrunning it.
std::string TenthsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// Seconds between ticks: the first of these that needs at most five ticks up to `top`.
int TtffTickStep(double top) {
    // For a longest time of 34.2, step 5 reaches only 25, so step 10, which reaches 50, is chosen.
    // A top of 0 gives step 1, never 0, because callers divide by the step.
    static constexpr int kSteps[] = {1, 2, 5, 10, 20, 30, 60, 120, 300, 600, 1200, 1800, 3600};
    for (int step : kSteps) {
        if (top <= step * 5.0) {
            return step;
        }
    }
    // Above 18000 s the step is a whole number of hours: 20000 s gives ceil(1.11) = 2, a step of
    // 7200.
    return static_cast<int>(std::ceil(top / 5 / 3600)) * 3600;
}

}  // namespace

TtffStatistics SummarizeTtff(const std::vector<TtffRun>& runs) {
    TtffStatistics statistics;
    statistics.runs = static_cast<int>(runs.size());
    std::vector<double> times;
    for (const TtffRun& run : runs) {
        if (run.fixed) {
            times.push_back(run.seconds);
        }
    }
    statistics.fixed = static_cast<int>(times.size());
    // Leaves the figures at 0 and keeps front() and back() off an empty vector.
    if (times.empty()) {
        return statistics;
    }
    std::sort(times.begin(), times.end());
    const size_t count = times.size();
    statistics.minimum = times.front();
    statistics.maximum = times.back();
    // With five times this takes index 2; with four it averages indexes 1 and 2.
    statistics.median =
        count % 2 == 1 ? times[count / 2] : (times[count / 2 - 1] + times[count / 2]) / 2;
    // Nearest rank in integers: ceil(95 K / 100), at least the first.
    const size_t rank = std::max<size_t>(1, (95 * count + 99) / 100);
    // The rank counts from 1, hence the minus one. Ten times give rank 10, the largest; twenty
    // give rank 19, index 18.
    statistics.p95 = times[rank - 1];
    return statistics;
}

const char* TtffModeName(StartMode mode) {
    switch (mode) {
        case StartHot:
            return "hot";
        case StartWarm:
            return "warm";
        default:
            return "cold";
    }
}

// Compares against TtffModeName itself, so both directions share one spelling. The match is exact,
// including case.
std::optional<StartMode> TtffModeOf(const std::string& name) {
    for (StartMode mode : {StartHot, StartWarm, StartCold}) {
        if (name == TtffModeName(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string TtffRunRow(const TtffRun& run, int timeoutSeconds) {
    std::string row = "Run " + std::to_string(run.number) + ": " + TtffModeName(run.mode) + " ";
    if (run.fixed) {
        return row + TenthsText(run.seconds) + " s";
    }
    return row + "no fix after " + std::to_string(timeoutSeconds) + " s";
}

std::string TtffSummaryLine(StartMode mode, const TtffStatistics& s) {
    std::string line = std::string("TTFF ") + TtffModeName(mode) + ": runs " +
                       std::to_string(s.runs) + ", fixed " + std::to_string(s.fixed);
    // Stops before the figures, whose zeros would read as measured times.
    if (s.fixed == 0) {
        return line;
    }
    return line + ", min " + TenthsText(s.minimum) + " s, median " + TenthsText(s.median) +
           " s, p95 " + TenthsText(s.p95) + " s, max " + TenthsText(s.maximum) + " s";
}

std::string TtffCsv(const std::vector<TtffRun>& runs) {
    std::string text = "run,mode,start_utc,ttff_s,latitude,longitude,satellites_used\r\n";
    for (const TtffRun& run : runs) {
        text += std::to_string(run.number) + "," + TtffModeName(run.mode) + ",";
        // A run that sent no restart has no start time; its field stays empty but keeps its comma.
        if (run.startUtc != 0) {
            text += IsoUtcText(UtcTimeOf(run.startUtc));
        }
        text += ",";
        if (run.fixed) {
            char position[64];
            std::snprintf(position, sizeof position, "%.6f,%.6f", run.latitude, run.longitude);
            text +=
                TenthsText(run.seconds) + "," + position + "," + std::to_string(run.satellitesUsed);
        } else {
            // Three commas separate four empty fields, so the row still has the header's seven
            // columns.
            text += ",,,";
        }
        text += "\r\n";
    }
    return text;
}

bool WriteTtffCsv(const std::string& path, const std::vector<TtffRun>& runs, std::string& error) {
    OutputFile file;
    if (!file.Create(path, error)) {
        return false;
    }
    file.Write(TtffCsv(runs));
    return file.Close(error);
}

RestartParameters WarmStartParameters(std::time_t now, const std::optional<GgaRecord>& lastFix) {
    RestartForm form = DefaultRestartForm(StartWarm, now);
    RestartParameters parameters;
    std::ostringstream ignored;
    if (lastFix) {
        // Works on a copy, so the default form is still intact for the fallback when validation
        // refuses the fix.
        RestartForm fromFix = form;
        const double latitude = SignedNmeaDegrees(lastFix->latitude, lastFix->northSouth);
        const double longitude = SignedNmeaDegrees(lastFix->longitude, lastFix->eastWest);
        // Rounds to the nearest whole degree: 48.6 becomes "49" and -0.4 becomes "0".
        fromFix.latitude = std::to_string(std::lround(latitude));
        fromFix.longitude = std::to_string(std::lround(longitude));
        fromFix.altitude = std::to_string(std::lround(lastFix->altitude));
        if (!ValidateRestartForm(fromFix, parameters, ignored)) {
            return parameters;
        }
    }
    ValidateRestartForm(form, parameters, ignored);
    return parameters;
}

TtffChartLayout LayoutTtffChart(const std::vector<TtffRun>& runs, int width, int height) {
    // Room for the seconds on the left and the run numbers below.
    constexpr int kLeft = 30;
    constexpr int kRight = 4;
    constexpr int kTop = 6;
    constexpr int kBottom = 14;
    constexpr int kLabelWidth = 14;
    TtffChartLayout layout;
    // Keeps the plot at least one pixel wide and high in a tiny drawing area: a width of 20 puts
    // the right edge at 31, not 16.
    layout.plot = {kLeft, kTop, std::max(kLeft + 1, width - kRight),
                   std::max(kTop + 1, height - kBottom)};
    const int plotWidth = layout.plot.right - layout.plot.left;
    const int plotHeight = layout.plot.bottom - layout.plot.top;

    // Runs without a fix don't stretch the scale. If none fixed, longest stays 0 and the scale
    // becomes one tick of 1 s, so the divisions by ticks and top stay valid.
    double longest = 0;
    for (const TtffRun& run : runs) {
        if (run.fixed) {
            longest = std::max(longest, run.seconds);
        }
    }
    const int step = TtffTickStep(longest);
    // A longest time of 34.2 with step 10 needs 4 ticks, which makes the top 40.
    const int ticks = std::max(1, static_cast<int>(std::ceil(longest / step)));
    const double top = static_cast<double>(step) * ticks;
    for (int i = 0; i <= ticks; ++i) {
        // Each position is computed from the full height, so rounding doesn't add up from tick to
        // tick. Pixel y grows downwards, so tick 0 lies on the bottom edge.
        const int y = layout.plot.bottom -
                      static_cast<int>(std::lround(plotHeight * static_cast<double>(i) / ticks));
        layout.ticks.push_back({y, std::to_string(step * i)});
    }
    // An empty chart keeps its axis, and the division by count below needs at least one run.
    if (runs.empty()) {
        return layout;
    }
    const int count = static_cast<int>(runs.size());
    const int slot = std::max(1, plotWidth / count);
    const int barWidth = std::max(1, slot * 2 / 3);
    // Labels are thinned until each has room: 100 runs on 266 pixels give slot 2 and a label every
    // 7 runs, on runs 1, 8, 15 and so on.
    const int labelEvery = std::max(1, (kLabelWidth + slot - 1) / slot);
    for (int i = 0; i < count; ++i) {
        const TtffRun& run = runs[static_cast<size_t>(i)];
        TtffBar bar;
        bar.fixed = run.fixed;
        const int left = layout.plot.left + i * slot + (slot - barWidth) / 2;
        // A time of 34.2 on a top of 40 and a plot 180 pixels high gives a bar of 154 pixels.
        const int barHeight =
            run.fixed ? static_cast<int>(std::lround(plotHeight * std::min(run.seconds, top) / top))
                      : plotHeight;
        bar.rect = {left, layout.plot.bottom - barHeight, left + barWidth, layout.plot.bottom};
        if ((run.number - 1) % labelEvery == 0) {
            bar.label = std::to_string(run.number);
        }
        layout.bars.push_back(bar);
    }
    return layout;
}

}  // namespace orbilux
