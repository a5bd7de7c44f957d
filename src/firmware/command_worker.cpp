#include "firmware/command_worker.h"

#include "link/link_controller.h"

namespace orbilux {

void ResumeReader(LinkController& link) {
    if (!link.LinkClosed()) {
        link.RestoreReaderMode();
        link.StartReader();
    }
}

void RunFirmwareCommand(LinkController& link, std::function<bool()> sequence,
                        std::function<void(bool)> done) {
    link.RunCommand([&link, sequence = std::move(sequence), done = std::move(done)] {
        const bool succeeded = sequence();
        // Here rather than in RunCommand's tail, so whoever hears `done` finds the reader running.
        ResumeReader(link);
        if (done) {
            done(succeeded);
        }
    });
}

}  // namespace orbilux
