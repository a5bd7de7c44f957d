/*
 * Times a receiver's restarts to its first fix, with one thread reading sentences and another
 * running the series. The reader's calls update the fix state in TtffFixWatch, and the series
 * thread polls that state while it waits. Each run goes through a settled fix, arming, the
 * restart, its answer and the first fix after the mark. The watch must be armed before the restart
 * goes out, because the status clear that follows sets time zero. The fix state and the list of
 * runs each have their own mutex, while stop and running are atomic flags.
 */
#include "tools/ttff_session.h"

#include <chrono>
#include <memory>

#include "link/clock.h"
#include "link/link_controller.h"
#include "link/timing.h"
#include "protocol/restart_command.h"
#include "tools/nmea_fixes.h"

namespace orbilux {
namespace {

// A cancelled command ends within one read of the port; this only bounds the wait for it.
constexpr uint32_t kCommandEndLimitMs = 3000;

}  // namespace

// Updates the fix state under the lock, then forwards the line after releasing it, so the inner
// sink never runs with m_mutex held. The result is the inner sink's.
bool TtffFixWatch::Parse(const uint8_t* line, int count) {
    {
        std::lock_guard lock(m_mutex);
        const SentenceType type = NmeaParser::Identify(line, count, m_talkers);
        if (type == SentenceType::Gga || type == SentenceType::Gsa) {
            m_parser.Parse(line, count);
            const StatusRecords& records = m_parser.Records();
            if (type == SentenceType::Gga) {
                m_ggaFixed = records.gga.fixQuality == '1' || records.gga.fixQuality == '2';
                if (m_ggaFixed) {
                    // Kept when the fix is lost or a restart is marked, so a warm start can still
                    // use the last known position.
                    m_lastFix = records.gga;
                }
            } else {
                m_gsaFixed = records.gsa.fixType == 2 || records.gsa.fixType == 3;
            }
            // The two sentences arrive separately, so the latest verdict of each is combined and
            // whichever comes second completes the fix.
            const bool fixed = m_ggaFixed && m_gsaFixed;
            const uint32_t now = GetClock().NowMs();
            if (!fixed) {
                // One sentence without a fix is enough to restart the held time from zero.
                m_fixSinceMs.reset();
            } else if (!m_fixSinceMs) {
                m_fixSinceMs = now;
            }
            // Only the first fix after the mark is stored. The unsigned difference holds across a
            // wrap of the counter: a mark at 4294967290 and now at 10 give 16 ms. If a GSA
            // completes the fix, the stored GGA is the one parsed before it, also since the mark.
            if (fixed && m_phase == Phase::Marked && !m_fixAfterMark) {
                m_fixAfterMark = Fix{now - m_markMs, records.gga};
            }
        }
    }
    return ForwardingNmeaSink::Parse(line, count);
}

void TtffFixWatch::ClearStatus() {
    {
        std::lock_guard lock(m_mutex);
        // Only the first clear after Arm sets time zero; a clear in another phase is just
        // forwarded.
        if (m_phase == Phase::Armed) {
            m_phase = Phase::Marked;
            m_markMs = GetClock().NowMs();
            m_fixAfterMark.reset();
            // The restart lost the fix; whatever comes now is the new search.
            m_ggaFixed = m_gsaFixed = false;
            m_fixSinceMs.reset();
        }
    }
    ForwardingNmeaSink::ClearStatus();
}

// Even with `ms` at 0 there must be a current fix.
bool TtffFixWatch::FixHeldFor(uint32_t ms) const {
    std::lock_guard lock(m_mutex);
    return m_fixSinceMs && GetClock().NowMs() - *m_fixSinceMs >= ms;
}

std::optional<GgaRecord> TtffFixWatch::LastFix() const {
    std::lock_guard lock(m_mutex);
    return m_lastFix;
}

void TtffFixWatch::Arm() {
    std::lock_guard lock(m_mutex);
    m_phase = Phase::Armed;
    m_fixAfterMark.reset();
}

// Leaves a fix already recorded in place; only the phase changes, so later clears set no mark.
void TtffFixWatch::Disarm() {
    std::lock_guard lock(m_mutex);
    m_phase = Phase::Idle;
}

std::optional<uint32_t> TtffFixWatch::SinceMark() const {
    std::lock_guard lock(m_mutex);
    if (m_phase != Phase::Marked) {
        return std::nullopt;
    }
    return GetClock().NowMs() - m_markMs;
}

std::optional<TtffFixWatch::Fix> TtffFixWatch::FixAfterMark() const {
    std::lock_guard lock(m_mutex);
    return m_fixAfterMark;
}

std::optional<std::string> CheckTtffOptions(const TtffOptions& options) {
    if (options.mode != StartHot && options.mode != StartWarm && options.mode != StartCold) {
        return "The start mode must be hot, warm or cold.";
    }
    if (options.runs < 1 || options.runs > kTtffMaxRuns) {
        return "The number of runs must be 1 to " + std::to_string(kTtffMaxRuns) + ".";
    }
    // The upper limit also keeps RunOne's milliseconds in range: 86400 s is 86400000 ms, which
    // fits in uint32_t.
    if (options.timeoutSeconds < 1 || options.timeoutSeconds > kTtffMaxSeconds) {
        return "The timeout must be 1 to " + std::to_string(kTtffMaxSeconds) + " seconds.";
    }
    if (options.settleSeconds < 0 || options.settleSeconds > kTtffMaxSeconds) {
        return "The settle time must be 0 to " + std::to_string(kTtffMaxSeconds) + " seconds.";
    }
    return std::nullopt;
}

// The thread uses this object's members, so it must end before they are destroyed.
TtffSession::~TtffSession() {
    Stop();
    Wait();
}

bool TtffSession::Start(const TtffOptions& options, TtffEvents events) {
    if (m_running || CheckTtffOptions(options)) {
        return false;
    }
    // Joins the finished thread of the previous series; assigning to a std::thread that is still
    // joinable would terminate the program.
    Wait();
    {
        std::lock_guard lock(m_runsMutex);
        m_runs.clear();
    }
    // Both flags are set before the thread exists: a stale stop would end the new series at once,
    // and Running() must be true when Start returns.
    m_stop = false;
    m_running = true;
    m_thread =
        std::thread([this, options, events = std::move(events)] { RunSeries(options, events); });
    return true;
}

void TtffSession::Stop() {
    m_stop = true;
}

void TtffSession::Wait() {
    // A call from an event handler runs on the series' own thread, which can't join itself, so it
    // returns without waiting.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

std::vector<TtffRun> TtffSession::Runs() const {
    std::lock_guard lock(m_runsMutex);
    return m_runs;
}

// Checks before the sleep to end without delay, and again after it to catch a stop that came
// meanwhile.
bool TtffSession::Step() const {
    auto goOn = [this] { return !m_stop && !m_link.Halted() && m_link.IsConnected(); };
    if (!goOn()) {
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseStepMs));
    return goOn();
}

std::optional<TtffRun> TtffSession::RunOne(const TtffOptions& options, int number, TtffEnd& end) {
    const uint32_t timeoutMs = static_cast<uint32_t>(options.timeoutSeconds) * 1000;
    TtffRun run;
    run.number = number;
    run.mode = options.mode;
    // A requested stop takes precedence over a lost link when both hold.
    auto stopped = [&] {
        end = m_stop || m_link.StopRequested() ? TtffEnd::Stopped : TtffEnd::NoLink;
        return std::nullopt;
    };

    // Warm and hot starts keep what a settled fix left them.
    const uint32_t settleStart = GetClock().NowMs();
    while (!m_watch.FixHeldFor(static_cast<uint32_t>(options.settleSeconds) * 1000)) {
        if (ElapsedMs(settleStart) >= timeoutMs) {
            return run;  // never settled: no fix, nothing sent
        }
        if (!Step()) {
            return stopped();
        }
    }

    // The settle loop may have passed without a Step, so a stop is checked once more before
    // anything is sent.
    if (m_stop) {
        return stopped();
    }
    run.startUtc = std::time(nullptr);
    // Shared with the callback, so an answer that comes after this function has given up still
    // writes to live memory. Negative means no answer yet.
    auto answer = std::make_shared<std::atomic<int>>(-1);
    auto done = [answer](int code) { *answer = code; };
    m_watch.Arm();
    bool started = false;
    if (options.mode == StartWarm) {
        const RestartParameters parameters = WarmStartParameters(run.startUtc, m_watch.LastFix());
        started = RunWarmStart(
            m_link,
            [&parameters](const SendRestart& send) {
                send(parameters);
                return true;
            },
            done);
    } else {
        started = RunStartButton(m_link, options.mode, run.startUtc, done);
    }
    if (!started) {
        m_watch.Disarm();
        end = TtffEnd::NoLink;
        return std::nullopt;
    }
    while (*answer < 0) {
        if (!Step()) {
            m_watch.Disarm();
            // The restart's retries end now, and the series ends only once its command has:
            // nothing more goes to the receiver after a Stop, and a new series finds the link free.
            m_link.CancelCommand();
            // Uses plain sleeps because Step returns without sleeping once a stop is set.
            for (uint32_t waited = 0; *answer < 0 && waited < kCommandEndLimitMs;
                 waited += kPauseStepMs) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPauseStepMs));
            }
            return stopped();
        }
    }
    if (*answer != kRetryAck) {
        m_watch.Disarm();
        end = *answer == kRetryNack ? TtffEnd::Refused : TtffEnd::NoAnswer;
        return std::nullopt;
    }

    // The status clear behind the answer marked time zero; this only backs it up.
    const uint32_t answeredMs = GetClock().NowMs();
    for (;;) {
        // The fix is looked for before the timeout, so one that arrived during the last sleep
        // still counts. Its time was taken when the sentence was parsed, so polling adds no delay:
        // 34200 ms gives 34.2 s.
        if (const auto fix = m_watch.FixAfterMark()) {
            run.fixed = true;
            run.seconds = fix->afterMs / 1000.0;
            run.latitude = SignedNmeaDegrees(fix->gga.latitude, fix->gga.northSouth);
            run.longitude = SignedNmeaDegrees(fix->gga.longitude, fix->gga.eastWest);
            run.satellitesUsed = fix->gga.satellitesUsed;
            break;
        }
        const uint32_t since = m_watch.SinceMark().value_or(ElapsedMs(answeredMs));
        if (since >= timeoutMs) {
            break;
        }
        if (!Step()) {
            m_watch.Disarm();
            return stopped();
        }
    }
    m_watch.Disarm();
    return run;
}

void TtffSession::RunSeries(TtffOptions options, TtffEvents events) {
    TtffEnd end = TtffEnd::Done;
    for (int number = 1; number <= options.runs; ++number) {
        if (m_stop) {
            end = TtffEnd::Stopped;
            break;
        }
        const std::optional<TtffRun> run = RunOne(options, number, end);
        if (!run) {
            break;
        }
        {
            // Stored before the event, so a handler that calls Runs() finds this run; the lock is
            // released first, or that call would deadlock.
            std::lock_guard lock(m_runsMutex);
            m_runs.push_back(*run);
        }
        if (events.run) {
            events.run(*run);
        }
    }
    // Cleared before the last event, so its handler already sees Running() as false.
    m_running = false;
    if (events.finished) {
        events.finished(end);
    }
}

}  // namespace orbilux
