#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nmea/nmea_records.h"

namespace orbilux {

// Where the View page draws each satellite of the display copy: a ball on the sky plot and a
// signal bar with its ball and ratio below it. Pixel coordinates of the page; no toolkit here,
// the window only paints what this says.

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kBarFrameGrey{200, 200, 200};
inline constexpr Rgb kBlueBar{50, 0, 255};
inline constexpr Rgb kGreenBar{0, 190, 20};
inline constexpr Rgb kRedBarOutline{255, 50, 0};
inline constexpr Rgb kDarkGreyText{25, 25, 25};

// Blue: used in a GPS fix with a strong signal; green: used, weaker; red: everything else.
enum class BallColour { Blue, Green, Red };

struct PixelPoint {
    int x = 0;
    int y = 0;

    bool operator==(const PixelPoint&) const = default;
};

// Corners as the drawing calls take them: right and bottom are the far edge.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const PixelRect&) const = default;
};

inline constexpr int kBarSlotCount = 36;
inline constexpr int kBarSlotsPerRow = 18;
inline constexpr int kMaxPlottedSatellite = 38;
// The sky plot's centre (elevation 90) and horizon radius for a ball's top-left corner.
inline constexpr PixelPoint kSkyCentre{81, 80};
inline constexpr int kSkyRadius = 70;

// The top-left corner of bar slot k (0-35): two rows of 18.
PixelPoint BarSlot(int slot);

struct SatelliteDrawing {
    uint16_t satellite = 0;
    uint16_t snr = 0;
    int slot = 0;
    BallColour ball = BallColour::Red;
    PixelPoint skyBall;  // top-left corner of the ball on the sky plot
    PixelPoint skyNumber;
    Rgb numberColour;
    PixelRect barFrame;  // cleared white and outlined in grey
    int barBase = 0;
    int barTop = 0;  // equal to barBase for an empty bar
    // The bar's fill; a red ball's bar is white with a red outline.
    Rgb barFill;
    Rgb barOutline;
    PixelPoint barBall;  // top-left corner of the ball under the bar
    PixelPoint barNumber;
    std::string ratioText;
    PixelPoint ratioPosition;
    Rgb ratioColour;
    // With every system shown: the system's letter beside the sky ball, a ring around it and a
    // strip under the bar ball, in the system's colour; 0, no ring and no strip for the GPS-only
    // view.
    char systemLetter = 0;
    Rgb systemColour;
    PixelPoint letterPosition;
    PixelRect ringBox;
    PixelRect barMark;
    bool onSky = true;   // false when the GSV gave no elevation and azimuth
    bool hasBar = true;  // the bars have room for the first 36

    bool operator==(const SatelliteDrawing&) const = default;
};

struct SkyViewLayout {
    // Satellites of the table that the GSA lists as used, plotted or not.
    int usedCount = 0;
    std::vector<SatelliteDrawing> satellites;
};

// Sorts the first satellites-in-view entries of `table` by satellite number (in place, as the
// display copy is sorted on the page) and places every satellite numbered 1-38 among them.
SkyViewLayout LayoutSkyView(const GsaRecord& gsa, const GsvRecord& gsv, const GgaRecord& gga,
                            SatelliteTable& table);

// Each system's colour for its ring and letter.
Rgb SystemColour(SatelliteSystem system);

// The sky of every system (already in system and number order): every satellite with an
// elevation and azimuth on the sky plot, marked with its system's letter and ring, and the first
// 36 on the bars; the balls keep the colour rule above.
SkyViewLayout LayoutSkyView(const SkyTable& sky, const GgaRecord& gga);

}  // namespace orbilux
