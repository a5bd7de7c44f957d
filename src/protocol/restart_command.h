#pragma once

#include <ctime>
#include <functional>

#include "protocol/system_restart.h"

namespace orbilux {

class LinkController;

// Hot and Cold Start: BeginCommand, reader idle, the system's UTC time and the fixed position,
// TTFF reset, and a worker that sends with SendCommandAndResume. `done` (optional) gets
// SendWithRetry's code on the worker thread. False when there is no link (message shown).
bool RunStartButton(LinkController& link, StartMode mode, std::time_t now,
                    std::function<void(int)> done = {});

// Hands the chosen parameters on; called at most once, from inside the chooser.
using SendRestart = std::function<void(const RestartParameters&)>;
// Shows the restart dialog (or takes the command line's values) and calls `send` for a set;
// returns whether the parameters were set (false: cancelled). Nothing is sent without `send`.
using ChooseRestart = std::function<bool(const SendRestart& send)>;

// The warm start: BeginCommand, reader idle, `choose`. A set sends the parameters on the worker
// (PurgeInput, SendWithRetry), then clears the status and resets the TTFF counter there, before
// the reader restarts; `done` gets SendWithRetry's code on the worker after that. A cancel
// clears and resets the same way and resumes the reader. False when there is no link.
bool RunWarmStart(LinkController& link, const ChooseRestart& choose,
                  std::function<void(int)> done = {});

}  // namespace orbilux
