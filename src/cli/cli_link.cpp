#include <chrono>
#include <thread>

#include "cli/cli_context.h"
#include "link/baud_rates.h"
#include "link/port_map.h"
#include "link/timing.h"

namespace orbilux::cli {

std::string DescribeLink(int portNumber, int baudIndex) {
    const std::string path = GlobalPortMap().DevicePath(portNumber);
    return "COM" + std::to_string(portNumber) + " (" + (path.empty() ? "unassigned" : path) +
           ") at " + std::to_string(kBaudRates[baudIndex]) + " bit/s";
}

bool RunTimerLoop(CliContext& context, double seconds, const std::function<void()>& tick) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto nextTick = start + std::chrono::milliseconds(kTiming.timerPeriod);
    while (!context.stop) {
        const auto now = Clock::now();
        if (seconds > 0 && now - start >= std::chrono::duration<double>(seconds)) {
            break;
        }
        if (now >= nextTick) {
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
