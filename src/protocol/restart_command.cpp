/*
 * Restarts the receiver from the start buttons or through the warm start's chooser. Both paths
 * take the link with BeginCommand, idle the reader, build the frame and leave the sending to the
 * command worker. The button path resets only the TTFF counter, before sending; the warm start
 * also clears the status, after sending or on a cancel.
 */
#include "protocol/restart_command.h"

#include <memory>

#include "link/line_sinks.h"
#include "link/link_controller.h"

namespace orbilux {

namespace {

// Forgets the old fix; runs while the reader is stopped, so no reader write can race it.
void ClearForRestart(LinkController& link) {
    link.ClearStatus();
    link.ResetTtff();
}

}  // namespace

bool RunStartButton(LinkController& link, StartMode mode, std::time_t now,
                    std::function<void(int)> done) {
    if (!link.BeginCommand()) {
        return false;
    }
    link.SetReaderMode(ModeIdle);
    const auto frame = SystemRestartFrame(StartButtonParameters(mode, now));
    link.ResetTtff();
    link.RunCommand([&link, frame, done = std::move(done)] {
        const int result = link.SendCommandAndResume(frame);
        if (done) {
            done(result);
        }
    });
    return true;
}

bool RunWarmStart(LinkController& link, const ChooseRestart& choose,
                  std::function<void(int)> done) {
    if (!link.BeginCommand()) {
        return false;
    }
    link.SetReaderMode(ModeIdle);
    bool sent = false;
    choose([&](const RestartParameters& parameters) {
        // A second call would send again and use `done` after it was moved away.
        if (sent) {
            return;
        }
        sent = true;
        // Shared by the two callbacks below, which can outlive this call: the first stores the
        // code, the second reports it.
        auto result = std::make_shared<int>(kRetryNoAnswer);
        link.RunCommand(
            [&link, result, frame = SystemRestartFrame(parameters)] {
                link.PurgeInput();
                *result = link.SendWithRetry(frame.data(), static_cast<int>(frame.size()));
                ClearForRestart(link);
            },
            [result, done = std::move(done)] {
                if (done) {
                    done(*result);
                }
            });
    });
    // `sent` decides here, not the chooser's return value.
    if (!sent) {
        // Nothing went out: the reader is still stopped, so clearing here races nothing.
        ClearForRestart(link);
        link.EndCommand();
    }
    return true;
}

}  // namespace orbilux
