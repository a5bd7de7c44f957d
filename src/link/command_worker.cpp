/*
 * Passes a command's result to `done` through a flag that both lambdas own; it starts as false, so
 * a command that did not run counts as failed.
 */
#include "link/command_worker.h"

#include <memory>

#include "link/link_controller.h"

namespace orbilux {

void RunCommandWithResult(LinkController& link, std::function<bool()> command,
                          std::function<void(bool)> done) {
    auto succeeded = std::make_shared<bool>(false);
    link.RunCommand([succeeded, command = std::move(command)] { *succeeded = command(); },
                    [succeeded, done = std::move(done)] {
                        if (done) {
                            done(*succeeded);
                        }
                    });
}

}  // namespace orbilux
