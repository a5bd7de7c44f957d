#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/geodetic.h"

namespace orbilux {

// The scatter plot's square grid, in pixels of the plot: four squares of 50 pixels each way.
inline constexpr int kPlotLeft = 100;
inline constexpr int kPlotTop = 40;
inline constexpr int kPlotRight = 300;
inline constexpr int kPlotBottom = 240;
inline constexpr int kPlotCentreX = 200;
inline constexpr int kPlotCentreY = 140;
inline constexpr int kGridPixels = 50;

// The scale lists: metres and seconds of arc per grid square, by list index.
inline constexpr std::array<int, 13> kMetreScales = {1,  2,  3,   5,   10,  20, 30,
                                                     40, 50, 100, 150, 200, 300};
inline constexpr std::array<int, 10> kArcScales = {1, 2, 3, 5, 10, 60, 120, 180, 300, 600};

struct PlotPixel {
    double x = 0;
    double y = 0;
    bool operator==(const PlotPixel&) const = default;
};

// Where a point east and north of the origin (kilometres) goes at `metreScale` metres per square;
// nothing when it falls on or outside the frame.
std::optional<PlotPixel> EnuPixel(float eastKm, float northKm, int metreScale);

// Where a fix goes around `centre` at `arcScale` seconds of arc per square (50 pixels a second at
// scale 1); nothing on or outside the frame. `centre` is the one LlaLabelCentre gives.
std::optional<PlotPixel> LlaPixel(const GeodeticPosition& fix, const GeodeticPosition& centre,
                                  int arcScale);

// A tick label and where its top-left corner goes.
struct PlotLabel {
    int x = 0;
    int y = 0;
    std::string text;
    bool operator==(const PlotLabel&) const = default;
};

// The ENU labels at `metreScale`: five along the bottom (left to right), then five down the left
// side (top to bottom).
std::vector<PlotLabel> EnuTickLabels(int metreScale);

// The position the LLA plot is centred on: `taken` rounded to whole seconds of arc while the
// scale counts seconds (below 60), to whole minutes while it counts minutes, so that every grid
// line falls on a whole value.
GeodeticPosition LlaLabelCentre(const GeodeticPosition& taken, int arcScale);

// The LLA labels at `arcScale` around `centre` (from LlaLabelCentre): longitudes along the
// bottom, latitudes down the left side, as "D M'S''" or, for minute scales, "D M'".
std::vector<PlotLabel> LlaTickLabels(const GeodeticPosition& centre, int arcScale);

}  // namespace orbilux
