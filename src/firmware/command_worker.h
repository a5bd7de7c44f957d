#pragma once

#include <functional>

namespace orbilux {

class LinkController;

// Runs `sequence` on the link's command worker (after BeginCommand). When it ends, on every
// path, the reader runs again, then `done` (if any) hears the result on the worker thread.
void RunFirmwareCommand(LinkController& link, std::function<bool()> sequence,
                        std::function<void(bool succeeded)> done);

}  // namespace orbilux
