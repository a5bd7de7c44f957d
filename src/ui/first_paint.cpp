/*
 * Prints the wall-clock time of a window's first paint through an event filter that serves once
 * and then removes itself.
 */
#include "ui/first_paint.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace orbilux::ui {

namespace {

class FirstPaintFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("First paint at %lld.%09ld\n", static_cast<long long>(now.tv_sec),
                        now.tv_nsec);
            // Piped output is buffered, so without the flush a waiting script could miss the line.
            std::fflush(stdout);
            watched->removeEventFilter(this);
            // Deferred, because this object's own method is still running.
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void ReportFirstPaint(QWidget& window) {
    window.installEventFilter(new FirstPaintFilter(&window));
}

}  // namespace orbilux::ui
