#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/frame_assembler.h"
#include "sim/data_logger.h"
#include "sim/ephemeris_store.h"
#include "sim/input_wait.h"
#include "sim/line_noise.h"
#include "sim/link_lock.h"
#include "sim/loader_mode.h"
#include "sim/nmea_replay.h"
#include "sim/nmea_scenario.h"
#include "sim/pseudo_terminal.h"
#include "sim/receiver_commands.h"

namespace orbilux::sim {

struct SimOptions {
    // The receiver's own line rate: 4800, 9600, 19200, 38400, 57600, 115200 or 230400 bit/s.
    int lineRate = 9600;
    bool nmeaOutput = true;
    uint32_t nmeaPeriodMs = 1000;
    // How long after start (or a restart command) the receiver reports no fix.
    int noFixSeconds = 5;
    // How long the receiver reports no fix after a hot, warm or cold start, each time plus or
    // minus up to the jitter (drawn from the seed).
    double ttffHotSeconds = 2;
    double ttffWarmSeconds = 25;
    double ttffColdSeconds = 30;
    double ttffJitterSeconds = 0;
    // Picks the sky and the line noise; the same seed gives the same satellites.
    uint32_t seed = 1;
    // Takes the host's bytes no faster than the line carries them (rate / 10 bytes a second),
    // so a transfer takes real line time, and sends its own at that pace too.
    bool lineRateDelay = false;
    // Every byte sent to the host also goes to this file (created or truncated by Start).
    std::string transcriptPath;
    // Each epoch padded with proprietary sentences to this many bytes (0: as the scenario has it).
    int epochBytes = 0;
    // How long download mode and the loader take before each reply (erasing and writing flash
    // take time), so a reply never comes before the host has cleared its input for it.
    uint32_t loaderReplyDelayMs = 20;
    // How long a binary command takes before its answer; below 0, 5 to 20 ms at random as a real
    // receiver's (0 lets a bench see the host's own overhead).
    int commandReplyDelayMs = -1;
    // The datum in use at start (and in flash); any index, also one no configuration request
    // may name (219 and up), which the datum query then reports.
    uint16_t datum = 0;
    // Binary output instead of NMEA from the start (as after message 0x09 type 2).
    bool binaryOutput = false;
    // Binary output comes with spoilt, cut and false frames and NMEA between the good frames.
    bool binaryFaults = false;
    // The antenna's track (circle or static, where, how noisy) and GGA's fix quality.
    TrackSettings track{};
    char fixQuality = '1';
    // GPS and GLONASS (GN position, GP and GL satellites) instead of GPS alone.
    bool gpsAndGlonass = false;
    // Data bytes in each log data frame of a log read.
    int logFrameBytes = DataLogger::kDefaultFrameBytes;
    // A log file served instead of the logged drive (empty: the drive); read by Start.
    std::string logFile;
    LogFault logFault{};
    // A recording played instead of the scenario's NMEA sentences (nullptr: the scenario's), at
    // its own pace divided by replaySpeed, from the start again after its end with replayLoop.
    // Its first epoch goes out one second (likewise divided) after Start.
    std::shared_ptr<const ReplayRecording> replay;
    double replaySpeed = 1.0;
    bool replayLoop = false;
};

// A receiver behind a pseudo-terminal, run on its own thread: NMEA every period from the built-in
// scenario, binary commands answered with ACK, NACK or a reply, and a line that only works while
// the host's rate equals the receiver's. All members may be called from any thread.
class SimReceiver {
public:
    enum class Reply : uint8_t { Ack, Nack, Silent };
    // A reply frame with a wrong checksum: none, one in front of the good reply, or one instead
    // of it; or, Short, a well-formed frame of the reply's first two payload bytes instead of it.
    enum class BadReply : uint8_t { None, ThenGood, Only, Short };

    SimReceiver();
    ~SimReceiver();
    SimReceiver(const SimReceiver&) = delete;
    SimReceiver& operator=(const SimReceiver&) = delete;

    // Opens the pseudo-terminal and starts the receiver; false when already running, the options
    // are unusable or no pseudo-terminal could be had (errno set).
    bool Start(const SimOptions& options);
    // Stops the thread and closes the pseudo-terminal (removing the link).
    void Stop();

    // The slave device the host opens.
    std::string DevicePath() const;
    // Makes `path` a symbolic link to the device; it goes away on Stop or Unplug and comes back
    // on Replug. The path stays claimed until Stop: false with errno EBUSY while another running
    // simulator serves it.
    bool LinkTo(const std::string& path);

    int LineRate() const { return m_lineRate; }
    bool NmeaEnabled() const { return m_nmea; }

    // How the receiver answers request `id` from now on. Known requests start with Ack, unknown
    // ones with Nack. An Ack still turns into a NACK when the request's parameters are invalid.
    void SetReply(uint8_t id, Reply reply);
    // Spoils the checksum of the reply frame to request `id` (the query's reply message, else the
    // ACK or NACK) each time the request is answered from now on: ThenGood sends the spoilt copy
    // and then the good frame, Only just the spoilt copy, Short a reply cut to its id and the next
    // byte (an ACK or NACK stays as it is).
    void SetBadReply(uint8_t id, BadReply bad);

    // A dead receiver: nothing is sent, nothing is answered or acted on (frames are still
    // recorded as received). Takes effect before it returns.
    void SetSilent(bool silent);
    // The next NMEA sentence sent carries a wrong checksum.
    void InjectBadChecksum();
    // `bytes` bytes of line noise (no '$', no CR LF) go out in front of the next output.
    void InjectGarbage(int bytes);
    // The next binary frame sent is written in two halves about 50 ms apart.
    void SplitNextFrame();
    // Closes the pseudo-terminal as if the cable were pulled; the host's reads fail. The
    // receiver loses power: settings not kept in flash are gone, as is a firmware update under way.
    void Unplug();
    // Plugs in again on a new device (the link, if any, is recreated at the same path). The
    // receiver comes up with its flash settings, at its flash line rate, searching for a fix.
    bool Replug();

    // The next time the loader reaches `step` (for Block: block `block`, from 1), it does `fault`
    // instead of its usual reply, once. Start clears injected faults.
    void InjectLoaderFault(LoaderStep step, LoaderFault fault, int block = 1);
    // Whether download mode or the loader has the line (no NMEA, no binary commands).
    bool InLoader() const;
    // The loader program received by download mode, and the last image sent to the loader
    // (complete or not) with its header text.
    LoaderProgram LastLoader() const;
    std::vector<uint8_t> LastImage() const;
    // The data logger's log as a read would send it, and its filter.
    std::vector<uint8_t> LogContents() const;
    LoggerFilter LogFilter() const;
    std::string LastImageHeader() const;

    // The ephemeris the receiver holds: SeededEphemerisStore(seed) from Start, a record replaced
    // by each accepted 0x31. Tests may swap the whole store in after Start.
    EphemerisStore Ephemeris() const;
    void SetEphemeris(const EphemerisStore& store);
    // Every 0x32 record the receiver acknowledged since Start, in the order they came: what an
    // upload of predicted ephemeris delivered (the test hook for uploads; orbilux-sim shows none).
    std::vector<EphemerisRecord> PredictedEphemeris() const;
    // How the ephemeris transfer goes wrong from now on (none by default; Start keeps them).
    void SetEphemerisFaults(const EphemerisFaults& faults);

    // Payloads of every well-formed frame heard, oldest first.
    std::vector<std::vector<uint8_t>> ReceivedFrames() const;
    int FramesReceived(uint8_t id) const;
    // Every byte the host wrote since Start, heard at the receiver's rate or not.
    int64_t BytesReceived() const { return m_bytesReceived; }
    // Whether the receiver has read and acted on everything the host wrote (it waits for input
    // with none unread), or is not running: what a test clock may race past.
    bool Settled() const;

private:
    void Run();
    void SendEpoch(int64_t index, int64_t utcMs);
    // Plays the recording's next epoch when it is due.
    void ReplayDue(std::chrono::steady_clock::time_point now);
    // Answers a request as its row in the request table says.
    void Handle(const std::vector<uint8_t>& payload);
    void SendFrame(const std::vector<uint8_t>& payload);
    // The data logger's requests (0x16-0x19) after their reply setting allowed an answer.
    void HandleLogRequest(const std::vector<uint8_t>& payload);
    // Bytes as fast as the host takes them (at line pace with the line-rate delay); a host that
    // stops reading for a while ends the rest, as if its port had overrun.
    void SendBulk(const std::vector<uint8_t>& bytes);
    // Logs the epoch's fix when logging is on.
    void LogEpoch(const Epoch& epoch, const EpochState& state);
    // The data frames after the ACK of 0x30: all 32 records (selector 0) or one, each followed by
    // the time it takes on the line, as a receiver's UART sends them.
    void SendEphemeris(uint8_t selector);
    // Whether a 0x31 or 0x32 record is answered as its SV's fault says; sets `reply` when so.
    bool EphemerisFault(const std::vector<uint8_t>& payload, Reply& reply) const;
    // Keeps an accepted 0x31 or 0x32 record.
    void StoreEphemeris(const std::vector<uint8_t>& payload);
    // The frame that answers request `id`, spoilt first when a bad reply is injected for it.
    void SendReply(uint8_t id, const std::vector<uint8_t>& payload);
    void Send(std::vector<uint8_t> bytes, bool frame);
    // Requires `lock` on m_ptyMutex: writes to the host (at line pace with the line-rate delay,
    // letting the lock go between slices) and keeps the transcript. False once the host is gone.
    bool WriteOut(std::unique_lock<std::mutex>& lock, const uint8_t* data, size_t length);
    // Requires m_ptyMutex.
    bool WriteSlice(const uint8_t* data, size_t length);
    // Requires m_ptyMutex.
    bool RatesMatch() const;
    void Pause(std::chrono::milliseconds duration) const;
    void PauseBeforeReply();
    // Hands heard bytes to the frame assembler, the loader-mode command watch or the loader.
    void Consume(const uint8_t* data, size_t count, std::vector<std::vector<uint8_t>>& payloads);
    void Perform(const std::vector<LoaderAction>& actions);
    // Line-rate delay: how many bytes to read now; 0 while the line is still busy.
    int LineBudget(int maximum);
    // Comes back with the flash settings after a power cut, a reboot or a firmware update.
    void PowerOn();
    // During a reboot the receiver neither talks nor hears.
    bool Booting() const;
    // Epochs without a fix in the search that began at `searchStartMode`'s restart (or power-up).
    int64_t NoFixEpochs(uint8_t searchStartMode);

    std::array<std::atomic<Reply>, 256> m_replies;
    std::array<std::atomic<BadReply>, 256> m_badReplies;
    std::atomic<int> m_lineRate{9600};
    std::atomic<bool> m_nmea{true};
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_badChecksum{false};
    std::atomic<int> m_garbage{0};
    std::atomic<bool> m_split{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_bytesReceived{0};
    std::atomic<bool> m_running{false};
    InputWait m_inputWait;
    // Unplug counts power cuts; the receiver thread acts on each and counts it done.
    std::atomic<int> m_powerCuts{0};
    std::atomic<int> m_powerCutsDone{0};

    mutable std::mutex m_ptyMutex;
    PseudoTerminal m_pty;               // under m_ptyMutex
    std::string m_linkPath;             // under m_ptyMutex
    LinkLock m_linkLock;                // under m_ptyMutex
    LineNoise m_noise{1};               // under m_ptyMutex
    std::FILE* m_transcript = nullptr;  // under m_ptyMutex

    mutable std::mutex m_loaderMutex;
    LoaderMode m_loader;  // under m_loaderMutex

    mutable std::mutex m_framesMutex;
    std::vector<std::vector<uint8_t>> m_frames;  // under m_framesMutex

    // Owned by the receiver thread once it runs.
    SimOptions m_options;
    // What requests change; m_nmea publishes whether NMEA goes out to other threads.
    ReceiverState m_state;
    // Host requests are short, but a long declared length is waited for rather than refused.
    FrameAssembler m_assembler{4096};
    std::minstd_rand m_random{1};
    // Draws the restarts' jitter, apart from m_random so reply delays do not move it.
    std::minstd_rand m_ttffRandom{1};
    int64_t m_noFixEpochs = 0;
    // The search m_noFixEpochs was drawn for.
    uint32_t m_noFixSearch = 0;
    int m_powerCutsSeen = 0;
    // When a reboot ends.
    std::chrono::steady_clock::time_point m_bootUntil{};
    // The recording played instead of the scenario's sentences, the next epoch of it to play and
    // when its schedule began.
    std::optional<ReplaySchedule> m_replay;
    int64_t m_replayNext = 0;
    std::chrono::steady_clock::time_point m_replayStart{};
    // Line-rate delay: when the line has carried the bytes taken so far.
    std::chrono::steady_clock::time_point m_lineFree{};

    mutable std::mutex m_loggerMutex;
    DataLogger m_logger;  // under m_loggerMutex
    // After a stalled log read the receiver says nothing until it hears a request.
    bool m_logQuiet = false;
    mutable std::mutex m_ephemerisMutex;
    EphemerisStore m_ephemeris{};              // under m_ephemerisMutex
    std::vector<EphemerisRecord> m_predicted;  // under m_ephemerisMutex
    EphemerisFaults m_ephemerisFaults;         // under m_ephemerisMutex

    std::thread m_thread;
};

}  // namespace orbilux::sim
