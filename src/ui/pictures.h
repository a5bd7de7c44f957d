#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include "nmea/sky_view_layout.h"

namespace orbilux::ui {

// The View page's pictures, drawn by our own code at the sizes the page lays out.

inline constexpr QSize kGlobeSize{165, 169};
inline constexpr QSize kPanelSize{362, 66};
inline constexpr QSize kBallSize{21, 20};
inline constexpr QSize kFieldLabelSize{89, 19};

// A globe seen from space with the sky plot's elevation rings, centred where the balls of
// elevation 90 sit.
const QImage& GlobePicture();
// A light panel ruled with thin horizontal lines: the background of the signal bars.
const QImage& RuledPanelPicture();
// A ball on white, as a stored picture; BallSprite is the same with white made transparent.
const QImage& BallPicture(BallColour colour);
const QImage& BallSprite(BallColour colour);
// White italic words on a blue bar.
QImage FieldLabelPicture(const QString& words);
// The Tool page's picture: "nmea.txt" → "nmea.kml" on the key colour; the sprite is the same
// with every pixel of the key colour transparent.
inline constexpr QSize kKmlConversionSize{152, 57};
inline constexpr QRgb kKmlConversionKey = 0xFFFF0000;
const QImage& KmlConversionPicture();
const QImage& KmlConversionSprite();
// The application's icon: a small globe with a satellite.
QIcon ApplicationIcon();

}  // namespace orbilux::ui
