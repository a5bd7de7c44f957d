#pragma once

#include <QObject>
#include <functional>

namespace orbilux::ui {

// Runs `action` on the thread of `context`: at once when called there, otherwise posted to it
// (and dropped if `context` is gone by the time it would run). A null `context` drops it too;
// a live one must outlive the call.
void RunOnThreadOf(QObject* context, std::function<void()> action);

}  // namespace orbilux::ui
