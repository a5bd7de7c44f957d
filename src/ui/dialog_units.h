#pragma once

#include <QRect>
#include <QSize>

namespace orbilux::ui {

// Control positions are given in dialog units. One horizontal unit is a quarter of the dialog
// font's average character width, one vertical unit an eighth of its height; we use the base
// units of the classic 8-point dialog font at 96 dpi, 6 × 13 pixels, so the layout is the same
// on every desktop (Qt's device-pixel ratio scales it on HiDPI screens).
inline constexpr int kDialogBaseX = 6;
inline constexpr int kDialogBaseY = 13;

// Every page of the main window has the same size, so the sheet keeps its size whichever page
// shows.
inline constexpr QSize kPageDlu{297, 276};

int DluX(int units);
int DluY(int units);
QSize DluSize(int width, int height);
QRect DluRect(int x, int y, int width, int height);

}  // namespace orbilux::ui
