#pragma once

class QWidget;

namespace orbilux::ui {

// Prints "First paint at SECONDS.NANOSECONDS" (the wall clock, UTC) to standard output when
// `window` starts its first paint, so a script can time the start-up from outside.
void ReportFirstPaint(QWidget& window);

}  // namespace orbilux::ui
