/*
 * Drives the link for the commands. RunLinkCommand wraps one core command in connect, wait and
 * disconnect; RunReceiverCommand adds the receiver's verdict and makes an exit status of it;
 * RunTimerLoop keeps an already connected link's timer going for longer runs. Both waiting loops
 * poll the shared stop flag every 20 ms, while StopWatcher polls it on a thread of its own and
 * stops the link directly.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "cli/cli_context.h"
#include "link/baud_rates.h"
#include "link/port_map.h"
#include "link/timing.h"

namespace orbilux::cli {

// baudIndex is used unchecked and must be a valid index into kBaudRates. A port without a device
// path reads "COM3 (unassigned)".
std::string DescribeLink(int portNumber, int baudIndex) {
    const std::string path = GlobalPortMap().DevicePath(portNumber);
    return "COM" + std::to_string(portNumber) + " (" + (path.empty() ? "unassigned" : path) +
           ") at " + std::to_string(kBaudRates[baudIndex]) + " bit/s";
}

// The thread starts inside the initializer list, so m_done must stay declared before m_thread. It
// holds references to stop and link, which must both outlive the watcher.
StopWatcher::StopWatcher(const std::atomic<bool>& stop, LinkController& link)
    : m_thread([this, &stop, &link] {
          while (!m_done) {
              // Again after every new connect, which starts a link afresh.
              if (stop && !link.StopRequested()) {
                  link.RequestStop();
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
      }) {}

StopWatcher::~StopWatcher() {
    // Set before the join, or the thread would never leave its loop; the join then waits for at
    // most about one sleep.
    m_done = true;
    m_thread.join();
}

CommandEnd RunLinkCommand(CliContext& context, const std::function<bool()>& start) {
    LinkController& link = context.link;
    if (context.stop) {
        return CommandEnd::Interrupted;
    }
    if (!link.Connect(context.portNumber, context.baudIndex)) {
        return CommandEnd::NotStarted;
    }
    if (!start()) {
        link.Disconnect();
        // start also returns false when a stop kept it from starting, so the flag decides between
        // 130 and 1.
        return context.stop ? CommandEnd::Interrupted : CommandEnd::NotStarted;
    }
    while (link.CommandRunning() && !context.stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Read before Disconnect, so that the answer concerns the link the command ran on.
    const bool gone = link.ReceiverGone();
    link.Disconnect();
    // A stop outranks a lost receiver: with both, the result is Interrupted.
    if (context.stop) {
        return CommandEnd::Interrupted;
    }
    return gone ? CommandEnd::ReceiverGone : CommandEnd::Finished;
}

int ExitStatusOf(CommandEnd end, int finished) {
    switch (end) {
        case CommandEnd::Finished:
            return finished;
        case CommandEnd::Interrupted:
            return kExitInterrupted;
        case CommandEnd::NotStarted:
        case CommandEnd::ReceiverGone:
            break;
    }
    return kExitFailure;
}

int RunReceiverCommand(CliContext& context, const std::function<bool(CommandDone)>& start) {
    // -1 means that done was never called, which ends as a failure even after a finished run. The
    // callback writes to this local, so it must not run after RunLinkCommand has returned. The
    // orbilux:: prefix is needed because this namespace has a CommandEnd of its own.
    std::atomic<int> ended{-1};
    const CommandDone done = [&ended](orbilux::CommandEnd end) { ended = static_cast<int>(end); };
    const CommandEnd run = RunLinkCommand(context, [&] { return start(done); });
    if (run != CommandEnd::Finished || ended < 0) {
        return ExitStatusOf(run, kExitFailure);
    }
    switch (static_cast<orbilux::CommandEnd>(ended.load())) {
        case orbilux::CommandEnd::Done:
            return kExitOk;
        case orbilux::CommandEnd::Refused:
            return kExitNack;
        case orbilux::CommandEnd::NoAnswer:
            break;
    }
    return kExitSilent;
}

bool ReadSecondsOption(CliContext& context, double& seconds) {
    const auto text = context.args.Value("--seconds");
    if (!text) {
        return true;
    }
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    // The end test refuses trailing text such as "5s". Written as !(value > 0), the check also
    // refuses NaN, and an empty text, which reads as 0.
    if (end != text->c_str() + text->size() || !(value > 0)) {
        context.err << "orbilux-cli: --seconds needs a positive number.\n";
        return false;
    }
    seconds = value;
    return true;
}

bool RunTimerLoop(CliContext& context, double seconds, const std::function<void()>& tick,
                  const std::function<bool()>& keepGoing) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto nextTick = start + std::chrono::milliseconds(kTiming.timerPeriod);
    while (!context.stop && (!keepGoing || keepGoing())) {
        const auto now = Clock::now();
        // Checked before the tick: with 5 seconds and a one-second period, the ticks due at 1 to 4
        // run and the one due at 5 does not.
        if (seconds > 0 && now - start >= std::chrono::duration<double>(seconds)) {
            break;
        }
        if (now >= nextTick) {
            // Counted from the planned time, not from now, so delays do not add up; after a long
            // tick the missed ones follow one per turn of the loop.
            nextTick += std::chrono::milliseconds(kTiming.timerPeriod);
            context.link.OnTimer(true);
            if (!context.link.IsConnected()) {
                return false;
            }
            if (tick) {
                tick();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace orbilux::cli
