#include "firmware/command_worker.h"

#include <memory>

#include "link/link_controller.h"

namespace orbilux {

void RunFirmwareCommand(LinkController& link, std::function<bool()> sequence,
                        std::function<void(bool)> done) {
    auto succeeded = std::make_shared<bool>(false);
    link.RunCommand([succeeded, sequence = std::move(sequence)] { *succeeded = sequence(); },
                    [succeeded, done = std::move(done)] {
                        if (done) {
                            done(*succeeded);
                        }
                    });
}

}  // namespace orbilux
