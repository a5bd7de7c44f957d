/*
 * Turns satellite tables into pixel positions, colours and texts for the sky plot and the signal
 * bars. Both LayoutSkyView versions first find the strongest ratio, because the bars are scaled to
 * it, then build a SatelliteDrawing for each satellite they place. PlaceBar comes after the slot,
 * number and ball colour are set, since it reads all three. The GSV version looks satellites up in
 * the GSA and reorders the caller's table; the SkyTable version uses flags already in its entries.
 */
#include "nmea/sky_view_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbilux {

namespace {

// The fix quality is compared as the character '1', not as the number 1. With any other quality
// all balls are red.
constexpr uint16_t kGpsFix = '1';
// Above this ratio a used satellite counts as strong (blue), at or below it as weak (green).
constexpr uint16_t kStrongSignal = 19;
// BarSlot hands out these two y values and PlaceBar recognises the row by them, so they must
// differ.
constexpr int kFirstRowSlotY = 235;
constexpr int kSecondRowSlotY = 305;

struct BarRow {
    int base;
    int fullHeight;
    int frameTop;
    int ratioY;
};

// In both rows base minus fullHeight equals frameTop (230 - 40 = 190, 300 - 38 = 262), so the
// tallest bar just fills its frame; keep this when moving a row.
constexpr BarRow kFirstRow{230, 40, 190, 210};
constexpr BarRow kSecondRow{300, 38, 262, 280};

bool IsUsed(const GsaRecord& gsa, uint16_t satellite) {
    return satellite != 0 && std::find(gsa.satellites.begin(), gsa.satellites.end(), satellite) !=
                                 gsa.satellites.end();
}

BallColour BallFor(uint16_t snr, bool fix, bool used) {
    if (snr == 0 || !fix || !used) {
        return BallColour::Red;
    }
    return snr > kStrongSignal ? BallColour::Blue : BallColour::Green;
}

PixelPoint SkyPosition(uint16_t elevation, uint16_t azimuth) {
    // The radius shrinks evenly from 70 at the horizon to 0 overhead. Elevation 45 with azimuth 90
    // gives radius 35 and the point (116, 80).
    const int radius = static_cast<int>(kSkyRadius * (90.0 - elevation) / 90.0);
    const double angle = azimuth * std::numbers::pi / 180.0;
    // Azimuth runs clockwise from north, so sine moves x and cosine moves y; the cosine part is
    // subtracted because y grows downwards.
    return {kSkyCentre.x + static_cast<int>(radius * std::sin(angle)),
            kSkyCentre.y - static_cast<int>(radius * std::cos(angle))};
}

// The number sits nearer the ball's left edge the more digits it has.
int SkyNumberOffset(uint16_t satellite) {
    return satellite < 10 ? 8 : satellite < 20 ? 5 : 4;
}

int BarNumberOffset(uint16_t satellite) {
    return satellite < 10 ? 8 : satellite < 20 ? 5 : 3;
}

void PlaceBar(SatelliteDrawing& drawing, uint16_t snr, int maximum) {
    const PixelPoint slot = BarSlot(drawing.slot);
    const BarRow& row = slot.y == kFirstRowSlotY ? kFirstRow : kSecondRow;
    drawing.barBase = row.base;
    // The maximum is at least snr, so it is above 0 whenever the division runs. Multiplying first
    // keeps the integer result exact enough: in the first row, ratio 30 with maximum 40 gives 40 *
    // 30 / 40 = 30 and a top at 200.
    drawing.barTop = snr > 0 ? row.base - row.fullHeight * snr / maximum : row.base;
    drawing.barFrame = {slot.x + 1, row.frameTop, slot.x + 17, row.base};
    drawing.barBall = slot;
    drawing.barNumber = {slot.x + BarNumberOffset(drawing.satellite), slot.y + 1};
    drawing.ratioText = std::to_string(snr);
    drawing.ratioPosition = {slot.x + (snr < 10 ? 5 : 2), row.ratioY};
    switch (drawing.ball) {
        case BallColour::Blue:
            drawing.barFill = drawing.barOutline = kBlueBar;
            drawing.ratioColour = kWhite;
            break;
        case BallColour::Green:
            drawing.barFill = drawing.barOutline = kGreenBar;
            drawing.ratioColour = kDarkGreyText;
            break;
        case BallColour::Red:
            drawing.barFill = kWhite;
            drawing.barOutline = kRedBarOutline;
            drawing.ratioColour = kRedBarOutline;
            break;
    }
}

// The ring stands one pixel clear of the ball (21 x 20); the letter sits above its right edge.
constexpr PixelRect kRingAroundBall{-2, -2, 23, 22};
constexpr PixelPoint kLetterFromBall{17, -9};
// Under the bar ball, clear of the next row's frames and of the page's bottom edge.
constexpr PixelRect kMarkUnderBall{3, 21, 18, 24};

}  // namespace

// Slot 19 is the second place of the second row: x = 12 + 20 * 1 = 32, y = 305.
PixelPoint BarSlot(int slot) {
    return {12 + 20 * (slot % kBarSlotsPerRow),
            slot < kBarSlotsPerRow ? kFirstRowSlotY : kSecondRowSlotY};
}

SkyViewLayout LayoutSkyView(const GsaRecord& gsa, const GsvRecord& gsv, const GgaRecord& gga,
                            SatelliteTable& table) {
    // A count above the table's size is cut to it, which keeps the loops and the sort inside the
    // array.
    const int count = std::min<int>(gsv.satellitesInView, kSatelliteTableSize);
    const auto first = table.entries.begin();
    int maximum = 0;
    // The maximum also takes in satellites that are not drawn, so a strong one numbered above 38
    // shortens the drawn bars.
    for (auto it = first; it != first + count; ++it) {
        maximum = std::max<int>(maximum, it->snr);
    }
    std::sort(first, first + count, [](const SatelliteEntry& a, const SatelliteEntry& b) {
        return a.satellite < b.satellite;
    });

    SkyViewLayout layout;
    const bool fix = gga.fixQuality == kGpsFix;
    for (int i = 0; i < count; ++i) {
        const SatelliteEntry& entry = table.entries[i];
        const bool used = IsUsed(gsa, entry.satellite);
        if (used) {
            ++layout.usedCount;
        }
        // Numbers above 38 are SBAS and other systems: counted, not drawn.
        if (entry.satellite == 0 || entry.satellite > kMaxPlottedSatellite) {
            continue;
        }
        SatelliteDrawing drawing;
        drawing.satellite = entry.satellite;
        drawing.snr = entry.snr;
        // The slot is the position in the sorted table, so a skipped entry leaves its slot empty:
        // after a single number 0 the next satellite stands in slot 1.
        drawing.slot = i;
        drawing.ball = BallFor(entry.snr, fix, used);
        drawing.skyBall = SkyPosition(entry.elevation, entry.azimuth);
        drawing.skyNumber = {drawing.skyBall.x + SkyNumberOffset(entry.satellite),
                             drawing.skyBall.y + 1};
        drawing.numberColour = drawing.ball == BallColour::Green ? kBlack : kWhite;
        PlaceBar(drawing, entry.snr, maximum);
        layout.satellites.push_back(std::move(drawing));
    }
    return layout;
}

Rgb SystemColour(SatelliteSystem system) {
    switch (system) {
        case SatelliteSystem::Gps:
            return {255, 215, 0};
        case SatelliteSystem::Sbas:
            return {160, 160, 160};
        case SatelliteSystem::Glonass:
            return {235, 0, 235};
        case SatelliteSystem::Galileo:
            return {0, 215, 235};
        case SatelliteSystem::BeiDou:
            return {255, 120, 0};
        case SatelliteSystem::Qzss:
            return {255, 255, 255};
    }
    return kWhite;
}

SkyViewLayout LayoutSkyView(const SkyTable& sky, const GgaRecord& gga) {
    const auto first = sky.entries.begin();
    const auto last = first + std::min<int>(sky.count, kSkyTableSize);
    int maximum = 0;
    for (auto it = first; it != last; ++it) {
        maximum = std::max<int>(maximum, it->snr);
    }

    SkyViewLayout layout;
    const bool fix = gga.fixQuality == kGpsFix;
    int slot = 0;
    for (auto it = first; it != last; ++it) {
        const SystemSatellite& entry = *it;
        if (entry.used) {
            ++layout.usedCount;
        }
        SatelliteDrawing drawing;
        drawing.satellite = entry.satellite;
        drawing.snr = entry.snr;
        drawing.slot = slot;
        drawing.ball = BallFor(entry.snr, fix, entry.used);
        // The sky coordinates are filled in even when the position is unknown, so onSky has to be
        // tested before they are used.
        drawing.onSky = entry.positionKnown;
        drawing.skyBall = SkyPosition(entry.elevation, entry.azimuth);
        drawing.skyNumber = {drawing.skyBall.x + SkyNumberOffset(entry.satellite),
                             drawing.skyBall.y + 1};
        drawing.numberColour = drawing.ball == BallColour::Green ? kBlack : kWhite;
        // The slot stops advancing at 36, so later satellites share that value, which BarSlot has
        // no place for, and keep their default bar fields.
        drawing.hasBar = slot < kBarSlotCount;
        if (drawing.hasBar) {
            PlaceBar(drawing, entry.snr, maximum);
            drawing.barMark = {drawing.barBall.x + kMarkUnderBall.left,
                               drawing.barBall.y + kMarkUnderBall.top,
                               drawing.barBall.x + kMarkUnderBall.right,
                               drawing.barBall.y + kMarkUnderBall.bottom};
            ++slot;
        }
        drawing.systemLetter = SystemLetter(entry.system);
        drawing.systemColour = SystemColour(entry.system);
        drawing.letterPosition = {drawing.skyBall.x + kLetterFromBall.x,
                                  drawing.skyBall.y + kLetterFromBall.y};
        drawing.ringBox = {
            drawing.skyBall.x + kRingAroundBall.left, drawing.skyBall.y + kRingAroundBall.top,
            drawing.skyBall.x + kRingAroundBall.right, drawing.skyBall.y + kRingAroundBall.bottom};
        layout.satellites.push_back(std::move(drawing));
    }
    return layout;
}

}  // namespace orbilux
