#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/line_sinks.h"
#include "nmea/nmea_parser.h"
#include "tools/ttff_runs.h"

namespace orbilux {

class LinkController;

// Sits between the link and the live status and watches the receiver's fix: it forwards every
// call to `inner` and reads GGA and GSA with a parser of its own. Once armed, the status clear
// that follows a restart's answer (the restart routines clear the status right after it, before
// the reader resumes) marks time zero; the first sentence after it that completes a fix (the
// latest GGA of quality 1 or 2 and the latest GSA of type 2 or 3) ends the wait. Times are of
// the link clock.
class TtffFixWatch : public ForwardingNmeaSink {
public:
    struct Fix {
        uint32_t afterMs = 0;  // from the mark
        GgaRecord gga;
    };

    explicit TtffFixWatch(INmeaSink* inner = nullptr) : ForwardingNmeaSink(inner) {}

    bool Parse(const uint8_t* line, int count) override;
    void ClearStatus() override;

    // GP (the default) or every talker, as the live status takes them; set before the reader runs.
    void SetTalkers(Talkers talkers) {
        m_talkers = talkers;
        m_parser.SetTalkers(talkers);
    }

    // Whether the receiver has reported a fix without a break for at least `ms`.
    bool FixHeldFor(uint32_t ms) const;
    // The GGA of the latest fix seen, if any.
    std::optional<GgaRecord> LastFix() const;
    // The next status clear marks time zero; the fix state starts over then.
    void Arm();
    void Disarm();
    // Milliseconds since the mark; nullopt before it.
    std::optional<uint32_t> SinceMark() const;
    // The first fix after the mark.
    std::optional<Fix> FixAfterMark() const;

private:
    enum class Phase { Idle, Armed, Marked };

    mutable std::mutex m_mutex;
    NmeaParser m_parser;  // reader thread, under m_mutex
    Talkers m_talkers = Talkers::Gp;
    bool m_ggaFixed = false;
    bool m_gsaFixed = false;
    std::optional<uint32_t> m_fixSinceMs;
    std::optional<GgaRecord> m_lastFix;
    Phase m_phase = Phase::Idle;
    uint32_t m_markMs = 0;
    std::optional<Fix> m_fixAfterMark;
};

// How a series ended.
enum class TtffEnd {
    Done,      // every run ran (fixed or not)
    Stopped,   // Stop, Ctrl-C or the link was stopped
    Refused,   // the receiver answered a restart with NACK
    NoAnswer,  // a restart went unanswered
    NoLink,    // no link, or the receiver went away
};

// What a series tells its front end, on its own thread: never touch a widget from these.
struct TtffEvents {
    std::function<void(const TtffRun&)> run;
    std::function<void(TtffEnd)> finished;  // last, once
};

// The first thing wrong with `options`, as a sentence for the user; nullopt when usable.
std::optional<std::string> CheckTtffOptions(const TtffOptions& options);

// A series of restarts on its own thread. Each run waits until the receiver has held a fix for
// the settle time (at most the timeout; a receiver that never fixes gives a run without a fix and
// nothing is sent), restarts it as the View page's buttons do (hot and cold) or as the restart
// dialog does (warm, with the last fix's position), and waits up to the timeout for the first
// fix. `watch` must be the link's NMEA sink (or in its chain).
class TtffSession {
public:
    TtffSession(LinkController& link, TtffFixWatch& watch) : m_link(link), m_watch(watch) {}
    ~TtffSession();
    TtffSession(const TtffSession&) = delete;
    TtffSession& operator=(const TtffSession&) = delete;

    // False while a series runs or when `options` are unusable.
    bool Start(const TtffOptions& options, TtffEvents events);
    // From any thread: the series ends at once and sends nothing more; the runs so far stay.
    void Stop();
    // Waits for the series' thread to end.
    void Wait();
    bool Running() const { return m_running; }
    std::vector<TtffRun> Runs() const;

private:
    void RunSeries(TtffOptions options, TtffEvents events);
    // Sleeps one step; false when the series should end (stopped or the link halted).
    bool Step() const;
    // One run; nullopt with `end` set when the series ends in it.
    std::optional<TtffRun> RunOne(const TtffOptions& options, int number, TtffEnd& end);

    LinkController& m_link;
    TtffFixWatch& m_watch;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    mutable std::mutex m_runsMutex;
    std::vector<TtffRun> m_runs;  // under m_runsMutex
    std::thread m_thread;
};

}  // namespace orbilux
