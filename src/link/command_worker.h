#pragma once

#include <functional>

namespace orbilux {

class LinkController;

// Runs `command` on the link's command worker (after BeginCommand). When it ends, on every path,
// the reader runs again (unless the link was stopped or closed), then `done` (if any) hears the
// result on the worker thread.
void RunCommandWithResult(LinkController& link, std::function<bool()> command,
                          std::function<void(bool succeeded)> done);

}  // namespace orbilux
