/*
 * Carries work to the thread that a QObject lives in, directly or through that thread's event
 * queue.
 */
#include "ui/gui_thread.h"

#include <QThread>

namespace orbilux::ui {

void RunOnThreadOf(QObject* context, std::function<void()> action) {
    if (!context) {
        return;
    }
    if (QThread::currentThread() == context->thread()) {
        action();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

}  // namespace orbilux::ui
