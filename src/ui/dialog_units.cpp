#include "ui/dialog_units.h"

namespace orbilux::ui {

int DluX(int units) {
    return units * kDialogBaseX / 4;
}

int DluY(int units) {
    return units * kDialogBaseY / 8;
}

QSize DluSize(int width, int height) {
    return {DluX(width), DluY(height)};
}

QRect DluRect(int x, int y, int width, int height) {
    // Both corners are converted, so neighbouring controls never overlap by a rounding pixel.
    return QRect(QPoint(DluX(x), DluY(y)), QPoint(DluX(x + width) - 1, DluY(y + height) - 1));
}

}  // namespace orbilux::ui
