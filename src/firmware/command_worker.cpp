/*
 * Runs a firmware sequence as a link command and carries its result over to the completion
 * callback.
 */
#include "firmware/command_worker.h"

#include <memory>

#include "firmware/firmware_update.h"
#include "link/link_controller.h"

namespace orbilux {

void RunFirmwareCommand(LinkController& link, std::function<bool()> sequence,
                        std::function<void(bool)> done) {
    // Shared by both lambdas, which may run after this function has returned; it stays false
    // unless the sequence returns true.
    auto succeeded = std::make_shared<bool>(false);
    link.RunCommand(
        [&link, succeeded, sequence = std::move(sequence)] {
            *succeeded = sequence();
            if (link.StopRequested()) {
                link.Ui().ShowMessage(kFirmwareStoppedMessage);
            }
        },
        [succeeded, done = std::move(done)] {
            if (done) {
                done(*succeeded);
            }
        });
}

}  // namespace orbilux
