/*
 * Maps positions to pixels of a fixed square grid and builds the texts and places of its tick
 * labels, without drawing anything. Both mappings round the offset from the plot centre to whole
 * pixels and subtract the northward part, since y grows downwards. An LLA centre goes through
 * LlaLabelCentre first, and the same centre and scale then serve LlaPixel and LlaTickLabels, or
 * points and labels would disagree.
 */
#include "tools/scatter_plot.h"

#include <cmath>
#include <cstdio>

namespace orbilux {

namespace {

// Strict on all four sides, so x = 100 and x = 300 are already outside; a NaN fails the
// comparisons and is dropped too.
bool InsideFrame(double x, double y) {
    return x > kPlotLeft && x < kPlotRight && y > kPlotTop && y < kPlotBottom;
}

// "24 47'4''" for a signed number of whole seconds of arc.
std::string SecondsText(long long seconds) {
    // The sign is printed apart, because a value under one degree has no degrees to carry it: -59
    // gives "-0 0'59''".
    const long long whole = std::llabs(seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld %lld'%lld''", seconds < 0 ? "-" : "", whole / 3600,
                  whole % 3600 / 60, whole % 60);
    return text;
}

// "24 50'" for a signed number of whole minutes of arc.
std::string MinutesText(long long minutes) {
    const long long whole = std::llabs(minutes);
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld %lld'", minutes < 0 ? "-" : "", whole / 60,
                  whole % 60);
    return text;
}

// How far left of the frame a left-side ENU label starts, by its value's width.
int LeftLabelIndent(int value) {
    if (value >= 100) {
        return 30;
    }
    if (value >= 10) {
        return 25;
    }
    if (value >= 0) {
        return 20;
    }
    if (value >= -99) {
        return 25;
    }
    return 35;
}

}  // namespace

std::optional<PlotPixel> EnuPixel(float eastKm, float northKm, int metreScale) {
    // In double and rounded, so 15 m at 10 m a square lands on 275, not 274.999.
    const double x =
        std::round(static_cast<double>(eastKm) * 1000.0 * kGridPixels / metreScale) + kPlotCentreX;
    const double y =
        kPlotCentreY - std::round(static_cast<double>(northKm) * 1000.0 * kGridPixels / metreScale);
    if (!InsideFrame(x, y)) {
        return std::nullopt;
    }
    return PlotPixel{x, y};
}

std::optional<PlotPixel> LlaPixel(const GeodeticPosition& fix, const GeodeticPosition& centre,
                                  int arcScale) {
    // At scale 10 this is 18000 pixels per degree, so one second of arc is 5 pixels, for longitude
    // and latitude alike.
    const double pixelsPerDegree = 3600.0 * kGridPixels / arcScale;
    // Rounded to whole pixels like the ENU points, so a point on a grid line stays on it.
    const double x =
        kPlotCentreX + std::round((fix.longitude - centre.longitude) * pixelsPerDegree);
    const double y = kPlotCentreY - std::round((fix.latitude - centre.latitude) * pixelsPerDegree);
    if (!InsideFrame(x, y)) {
        return std::nullopt;
    }
    return PlotPixel{x, y};
}

std::vector<PlotLabel> EnuTickLabels(int metreScale) {
    std::vector<PlotLabel> labels;
    for (int k = 0; k < 5; ++k) {
        const int value = (k - 2) * metreScale;
        labels.push_back({kPlotLeft + k * kGridPixels - 5, 243, std::to_string(value)});
    }
    for (int k = 0; k < 5; ++k) {
        const int value = (2 - k) * metreScale;
        labels.push_back({kPlotLeft - LeftLabelIndent(value), kPlotTop + k * kGridPixels - 10,
                          std::to_string(value)});
    }
    return labels;
}

GeodeticPosition LlaLabelCentre(const GeodeticPosition& taken, int arcScale) {
    // At scale 10 a latitude of 24.78456 is 89224.416 seconds and becomes 89224 / 3600.
    const double unit = arcScale < 60 ? 3600.0 : 60.0;
    GeodeticPosition centre = taken;
    centre.latitude = std::round(taken.latitude * unit) / unit;
    centre.longitude = std::round(taken.longitude * unit) / unit;
    return centre;
}

std::vector<PlotLabel> LlaTickLabels(const GeodeticPosition& centre, int arcScale) {
    const bool seconds = arcScale < 60;
    const long long step = seconds ? arcScale : arcScale / 60;
    const double unit = seconds ? 3600.0 : 60.0;
    // Rounded, because the centre was divided by the unit and a product just below the whole
    // number would be truncated to one less.
    const long long longitude = std::llround(centre.longitude * unit);
    const long long latitude = std::llround(centre.latitude * unit);
    auto text = [&](long long value) { return seconds ? SecondsText(value) : MinutesText(value); };
    std::vector<PlotLabel> labels;
    for (int k = 0; k < 5; ++k) {
        labels.push_back({kPlotLeft + k * kGridPixels - 15, 248, text(longitude + (k - 2) * step)});
    }
    for (int k = 0; k < 5; ++k) {
        // Latitudes count down from +2 steps to -2, as the rows run from the top of the frame; the
        // third is the centre's own.
        labels.push_back(
            {seconds ? 61 : 70, kPlotTop + k * kGridPixels - 5, text(latitude + (2 - k) * step)});
    }
    return labels;
}

}  // namespace orbilux
