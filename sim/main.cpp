/*
 * Runs the simulated receiver as a command-line program. Help, version, a bad command line and
 * writing an ephemeris file are dealt with first and end the program without starting a receiver.
 * Otherwise it loads the replay if one is named, blocks the signals, sets up the receiver's
 * misbehaviour, starts it and makes the link. The main thread then only waits for signals, which
 * pull or plug the cable or end the run. The exit code is 2 for a bad command line, 1 for a later
 * failure and 0 otherwise.
 */
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/ephemeris_store.h"
#include "sim/sim_command_line.h"
#include "sim/sim_receiver.h"

using orbilux::sim::SimReceiver;

int main(int argc, char** argv) {
    const orbilux::sim::SimCommandLine line =
        orbilux::sim::ParseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Tested before the error, so help wins if the parser reports both.
    if (line.help) {
        std::fputs(orbilux::sim::SimUsage().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::fputs("orbilux-sim " ORBILUX_VERSION "\n", stdout);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "orbilux-sim: %s (see --help)\n", line.error.c_str());
        return 2;
    }

    if (!line.writeEphemerisPath.empty()) {
        if (!orbilux::sim::WriteEphemerisStore(
                orbilux::sim::SeededEphemerisStore(line.options.seed), line.writeEphemerisPath)) {
            std::fprintf(stderr, "orbilux-sim: cannot write %s: %s\n",
                         line.writeEphemerisPath.c_str(), std::strerror(errno));
            return 1;
        }
        return 0;
    }

    // A copy, because line is const and the replay still has to be added.
    orbilux::sim::SimOptions options = line.options;
    if (!line.replayPath.empty()) {
        std::string error;
        options.replay = orbilux::sim::LoadReplayRecording(line.replayPath, error);
        if (!options.replay) {
            std::fprintf(stderr, "orbilux-sim: %s\n", error.c_str());
            return 1;
        }
    }

    // Blocked before the receiver thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The cable: SIGUSR1 pulls it, SIGUSR2 plugs it back in.
    sigaddset(&stopSignals, SIGUSR1);
    sigaddset(&stopSignals, SIGUSR2);
    // Left unblocked, each of these four would by default kill the process before Stop could run.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SimReceiver receiver;
    for (uint8_t id : line.nackIds) {
        receiver.SetReply(id, SimReceiver::Reply::Nack);
    }
    for (uint8_t id : line.silentIds) {
        receiver.SetReply(id, SimReceiver::Reply::Silent);
    }
    for (uint8_t id : line.badReplyIds) {
        receiver.SetBadReply(id, SimReceiver::BadReply::ThenGood);
    }
    for (uint8_t id : line.shortReplyIds) {
        receiver.SetBadReply(id, SimReceiver::BadReply::Short);
    }
    receiver.SetEphemerisFaults(line.ephemerisFaults);
    receiver.SetSilent(line.silent);
    // Comes after the signal mask, which a new thread inherits from the one that creates it.
    if (!receiver.Start(options)) {
        std::fprintf(
            stderr,
            "orbilux-sim: cannot open a pseudo-terminal, the transcript or the log file: %s\n",
            std::strerror(errno));
        return 1;
    }
    if (!line.linkPath.empty() && !receiver.LinkTo(line.linkPath)) {
        // A link that is taken gets a message of its own; other causes are told through strerror.
        if (errno == EBUSY) {
            std::fprintf(stderr, "orbilux-sim: %s is in use by another simulator.\n",
                         line.linkPath.c_str());
        } else {
            std::fprintf(stderr, "orbilux-sim: cannot link %s: %s\n", line.linkPath.c_str(),
                         std::strerror(errno));
        }
        // Start has succeeded by now, so the receiver is stopped before leaving.
        receiver.Stop();
        return 1;
    }
    std::printf("orbilux-sim: receiver on %s", receiver.DevicePath().c_str());
    if (!line.linkPath.empty()) {
        std::printf(" (linked at %s)", line.linkPath.c_str());
    }
    std::printf(", %d bit/s%s", line.options.lineRate, line.silent ? ", silent" : "");
    if (options.replay) {
        std::printf(", replaying %s (%zu epochs)", line.replayPath.c_str(),
                    options.replay->epochs.size());
    }
    std::printf("\n");
    // Into a pipe stdout is fully buffered, and a script waiting for the device path would see
    // nothing while the loop below runs.
    std::fflush(stdout);

    for (;;) {
        int signal = 0;
        if (sigwait(&stopSignals, &signal) != 0) {
            continue;
        }
        if (signal == SIGUSR1) {
            receiver.Unplug();
            std::printf("orbilux-sim: cable pulled\n");
        } else if (signal == SIGUSR2) {
            if (receiver.Replug()) {
                // The path is asked for again rather than remembered from the start, in case
                // plugging in gave another terminal.
                std::printf("orbilux-sim: plugged in again on %s\n", receiver.DevicePath().c_str());
            } else {
                std::printf(
                    "orbilux-sim: not plugged in again (already in, or no pseudo-terminal)\n");
            }
        } else {
            // SIGINT or SIGTERM, the only others in the set.
            break;
        }
        std::fflush(stdout);
    }
    receiver.Stop();
    std::printf("orbilux-sim: stopped\n");
    return 0;
}
