/*
 * Plays a satellite navigation receiver on a pseudo-terminal. Start prepares the state and
 * launches one thread, whose loop in Run handles power cuts, sends the epoch that is due, reads
 * the host's bytes, and passes them through Consume to either the firmware loader or the frame
 * assembler. Finished payloads go to Handle, which changes the receiver state and answers; every
 * byte out leaves through Send, where line faults and silence are applied. Callers on other
 * threads reach the loop through atomic flags and separate mutexes for the device, logger,
 * ephemeris, loader and frame list. Anything that sends or pauses does so after releasing the
 * logger, ephemeris and loader mutexes.
 */
#include "sim/sim_receiver.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "link/frame.h"
#include "protocol/message_ids.h"
#include "sim/binary_output.h"
#include "sim/restart_search.h"

namespace orbilux::sim {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How long the receiver listens at most before it looks at the clock and the stop flag again.
constexpr milliseconds kPollSlice{20};
// A frame begun but not finished within this much silence is given up.
constexpr milliseconds kPartialFrameLifetime{500};
// Time for the ACK to leave the UART before the receiver switches its rate.
constexpr milliseconds kRateSwitchDelay{20};
// Silence that Send leaves between the two halves of a frame chosen by SplitNextFrame.
constexpr milliseconds kSplitPause{50};
// From the S7 record to the loader listening at its own rate.
constexpr milliseconds kLoaderStartDelay{5};
// From the loader's last "END" to the new firmware talking.
constexpr milliseconds kRestartDelay{300};
// A reboot after factory defaults: the receiver is gone from the line for about a second.
constexpr milliseconds kRebootTime{1000};
// Line-rate delay: bytes are taken in slices of this much line time, and lateness up to the
// catch-up limit is made good (the line carried them meanwhile).
constexpr int kLineSliceMs = 4;
constexpr milliseconds kLineCatchUp{10};
// A log read goes out in pieces, each once the host has read all but one piece, so that what is
// still on its way never overruns the host's queue; a host that
// takes nothing for this long has stopped reading.
constexpr size_t kBulkPiece = 1024;
constexpr milliseconds kBulkHostGone{300};

// Tests a range, so each id from MsgLogRead to MsgLogClear counts as a log request. The
// constructor uses it to ACK these ids by default, and Handle to send them to HandleLogRequest.
bool IsLogRequest(uint8_t id) {
    return id >= MsgLogRead && id <= MsgLogClear;
}

// Wall-clock time, used for stamps and for placing the first epoch. The loop itself runs on
// steady_clock, so a clock adjustment during a run does not shift its epochs.
int64_t UtcNowMs() {
    return std::chrono::duration_cast<milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Rewrites the two checksum digits of a sentence ("...*HH\r\n") to a value that does not match.
void SpoilChecksum(std::string& line) {
    // Too short to hold a star, two digits and CR LF, so the line is left as it is.
    if (line.size() < 5) {
        return;
    }
    // The digits start four characters from the end, before CR LF. They must be hexadecimal, as
    // stoul throws when it finds no number.
    const size_t digits = line.size() - 4;
    const unsigned value = std::stoul(line.substr(digits, 2), nullptr, 16);
    char wrong[3];
    // Adding one modulo 256 always gives a different value that still fits two digits: 4A becomes
    // 4B and FF becomes 00.
    std::snprintf(wrong, sizeof wrong, "%02X", (value + 1) & 0xFF);
    line.replace(digits, 2, wrong);
}

}  // namespace

// Fills the answer tables for all 256 ids. Start does not reset them, so choices made with
// SetReply and SetBadReply hold from before Start and across a Stop and a new Start.
SimReceiver::SimReceiver() {
    for (int id = 0; id < 256; ++id) {
        const auto request = static_cast<uint8_t>(id);
        m_replies[id] = IsKnownRequest(request) || IsLogRequest(request) ? Reply::Ack : Reply::Nack;
        m_badReplies[id] = BadReply::None;
    }
}

// The thread must be joined before its member is destroyed, since destroying a joinable
// std::thread ends the program.
SimReceiver::~SimReceiver() {
    Stop();
}

// Refuses a second start before Stop, and options out of range. The tests written as !(x >= 0)
// also turn away NaN, which a plain x < 0 would let through.
bool SimReceiver::Start(const SimOptions& options) {
    if (m_thread.joinable() || !IsReceiverLineRate(options.lineRate) || options.nmeaPeriodMs == 0 ||
        options.noFixSeconds < 0 || !(options.ttffHotSeconds >= 0) ||
        !(options.ttffWarmSeconds >= 0) || !(options.ttffColdSeconds >= 0) ||
        !(options.ttffJitterSeconds >= 0) || !(options.replaySpeed > 0)) {
        return false;
    }
    {
        std::lock_guard lock(m_ptyMutex);
        if (!m_pty.Open()) {
            return false;
        }
        if (!options.transcriptPath.empty()) {
            m_transcript = std::fopen(options.transcriptPath.c_str(), "wb");
            if (m_transcript == nullptr) {
                // Closing the device may overwrite errno, so it is kept for a caller that wants to
                // know why the transcript could not be opened.
                const int error = errno;
                m_pty.Close();
                errno = error;
                return false;
            }
        }
        m_noise = LineNoise(options.seed);
    }
    {
        // Built in a local object and moved in at the end, so m_loggerMutex is held only for the
        // move.
        DataLogger logger;
        const int64_t startMs = UtcNowMs();
        for (int second = 0; second < kLoggedDriveSeconds; second += kLoggedDriveStep) {
            // Dates the drive backwards from now: second 0 lies kLoggedDriveSeconds in the past
            // and later points come closer, so the log ends just before the start.
            const int64_t utcMs = startMs - int64_t{kLoggedDriveSeconds - second} * 1000;
            logger.LogFix(LoggedFixOf(TrackAt(second), utcMs), true);
        }
        if (!options.logFile.empty()) {
            std::ifstream in(options.logFile, std::ios::binary);
            if (!in) {
                const int error = errno;
                std::lock_guard lock(m_ptyMutex);
                m_pty.Close();
                errno = error;
                return false;
            }
            logger.Load({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        }
        std::lock_guard lock(m_loggerMutex);
        m_logger = std::move(logger);
        m_logQuiet = false;
    }
    // No loop thread exists yet, so m_state and the other fields that belong to the loop can be
    // set without a lock.
    m_options = options;
    m_bytesReceived = 0;
    m_state = ReceiverState{};
    m_state.settings = FactorySettings(options.lineRate);
    m_state.settings.output = options.binaryOutput ? OutputType::Binary
                              : options.nmeaOutput ? OutputType::Nmea
                                                   : OutputType::None;
    m_state.settings.datum = DatumOfIndex(options.datum);
    // Copied after the options have been applied, so the stored settings start out equal to the
    // working ones.
    m_state.flash = m_state.settings;
    {
        std::lock_guard lock(m_ephemerisMutex);
        m_ephemeris = SeededEphemerisStore(options.seed);
        m_predicted.clear();
    }
    // Cuts counted before this start are taken as handled, so the loop does not power on again for
    // them and Replug does not wait for them.
    m_powerCutsSeen = m_powerCuts;
    m_powerCutsDone = m_powerCutsSeen;
    m_bootUntil = {};
    m_assembler.Clear();
    m_random.seed(options.seed);
    m_ttffRandom.seed(options.seed);
    // NoFixEpochs reads m_options and is handed m_ttffRandom, so the options must be stored and
    // the generator seeded before this call.
    m_noFixEpochs = NoFixEpochs(0);
    m_noFixSearch = 0;
    m_lineFree = {};
    m_replay.reset();
    if (options.replay) {
        m_replay.emplace(options.replay, options.replaySpeed, options.replayLoop);
    }
    m_replayNext = 0;
    {
        std::lock_guard lock(m_loaderMutex);
        m_loader.Reset();
    }
    m_lineRate = options.lineRate;
    m_nmea = m_state.settings.output == OutputType::Nmea;
    // Both flags must be set before the thread starts: Run tests m_stop at once, and a leftover
    // true from an earlier Stop would end the loop immediately.
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Clearing m_running also releases a Replug that waits for the loop. The join comes before
// m_ptyMutex is taken because the loop needs that mutex to finish its turn; holding it here would
// block both threads for good.
void SimReceiver::Stop() {
    m_stop = true;
    m_running = false;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard lock(m_ptyMutex);
    m_pty.Close();
    m_linkPath.clear();
    m_linkLock.Release();
    if (m_transcript != nullptr) {
        std::fclose(m_transcript);
        m_transcript = nullptr;
    }
}

std::string SimReceiver::DevicePath() const {
    std::lock_guard lock(m_ptyMutex);
    return m_pty.SlavePath();
}

// Takes the lock for the path before touching the link, and gives it back if linking fails, with
// errno kept from the failed link. The path is remembered so that Replug can point the link at the
// new device.
bool SimReceiver::LinkTo(const std::string& path) {
    std::lock_guard lock(m_ptyMutex);
    if (!m_linkLock.Acquire(path)) {
        return false;
    }
    if (!m_pty.LinkTo(path)) {
        const int error = errno;
        m_linkLock.Release();
        errno = error;
        return false;
    }
    m_linkPath = path;
    return true;
}

void SimReceiver::SetReply(uint8_t id, Reply reply) {
    m_replies[id] = reply;
}

void SimReceiver::SetBadReply(uint8_t id, BadReply bad) {
    m_badReplies[id] = bad;
}

// Once this returns after switching silence on, no more bytes go out: Send tests m_silent under
// the mutex, and WriteOut, which lets go of it between slices, tests again after each one.
void SimReceiver::SetSilent(bool silent) {
    m_silent = silent;
    // Wait out a write that began before the flag changed.
    std::lock_guard lock(m_ptyMutex);
}

// Spoils one sentence, the first of the next scenario epoch that is sent. While binary output or a
// replay is running, the flag stays set and waits.
void SimReceiver::InjectBadChecksum() {
    m_badChecksum = true;
}

// Requests add up until the next Send takes them all at once: 10 and then 5 ask for 15 bytes in
// front of one write. Negative numbers count as zero.
void SimReceiver::InjectGarbage(int bytes) {
    m_garbage += std::max(bytes, 0);
}

// Waits for the next Send marked as a frame; epochs and log data pass without using it up. Setting
// it twice before then still splits one frame.
void SimReceiver::SplitNextFrame() {
    m_split = true;
}

// Raises a count rather than setting a flag, so Replug can tell whether the loop has dealt with
// the latest cut.
void SimReceiver::Unplug() {
    std::lock_guard lock(m_ptyMutex);
    m_pty.Close();
    ++m_powerCuts;
}

// Returns false if the device was not unplugged, cannot be opened, or cannot be linked again. When
// no loop is running there is nobody to wait for, so it goes straight on.
bool SimReceiver::Replug() {
    // Nothing goes out on the new device before the receiver has lost what the cut took.
    while (m_running && m_powerCutsDone != m_powerCuts) {
        std::this_thread::sleep_for(milliseconds{1});
    }
    std::lock_guard lock(m_ptyMutex);
    if (m_pty.IsOpen() || !m_pty.Open()) {
        return false;
    }
    return m_linkPath.empty() || m_pty.LinkTo(m_linkPath);
}

bool SimReceiver::Settled() const {
    if (!m_running) {
        return true;
    }
    std::lock_guard lock(m_ptyMutex);
    return m_inputWait.Settled(m_pty);
}

// Returns a copy, since the loop may append to the list as soon as the lock is released.
std::vector<std::vector<uint8_t>> SimReceiver::ReceivedFrames() const {
    std::lock_guard lock(m_framesMutex);
    return m_frames;
}

void SimReceiver::InjectLoaderFault(LoaderStep step, LoaderFault fault, int block) {
    std::lock_guard lock(m_loaderMutex);
    m_loader.InjectFault(step, fault, block);
}

bool SimReceiver::InLoader() const {
    std::lock_guard lock(m_loaderMutex);
    return m_loader.Active();
}

LoaderProgram SimReceiver::LastLoader() const {
    std::lock_guard lock(m_loaderMutex);
    return m_loader.Program();
}

std::vector<uint8_t> SimReceiver::LastImage() const {
    std::lock_guard lock(m_loaderMutex);
    return m_loader.Image();
}

std::string SimReceiver::LastImageHeader() const {
    std::lock_guard lock(m_loaderMutex);
    return m_loader.HeaderText();
}

// Counts by the first payload byte, the request id. Frames that arrived while the receiver was
// silent or booting are included, because Run records them before testing for either.
int SimReceiver::FramesReceived(uint8_t id) const {
    std::lock_guard lock(m_framesMutex);
    return static_cast<int>(std::count_if(m_frames.begin(), m_frames.end(),
                                          [id](const auto& frame) { return frame[0] == id; }));
}

void SimReceiver::Run() {
    const milliseconds period{m_options.nmeaPeriodMs};
    // Epochs fall on whole multiples of the period in UTC, as a receiver's on whole seconds.
    const int64_t nowUtcMs = UtcNowMs();
    // Picks the next multiple strictly after now: with a period of 1000, a time of 5400 gives
    // 6000, so epoch 0 comes 600 ms later, and exactly 5000 also gives 6000.
    const int64_t firstUtcMs = (nowUtcMs / period.count() + 1) * period.count();
    const auto start = steady_clock::now() + milliseconds{firstUtcMs - nowUtcMs};
    int64_t nextEpoch = 0;
    auto lastInput = steady_clock::now();
    // One epoch's wait before the first, so a host that opens the port at once sees it.
    m_replayStart = steady_clock::now() +
                    std::chrono::round<milliseconds>(std::chrono::duration<double, std::milli>(
                        1000.0 / std::max(m_options.replaySpeed, 1e-6)));
    std::vector<uint8_t> buffer(1024);
    while (!m_stop) {
        // The count is read once and published as done only after PowerOn. A further Unplug in the
        // meantime leaves the two counts different, so the loop comes round again and Replug keeps
        // waiting.
        if (const int cuts = m_powerCuts; cuts != m_powerCutsSeen) {
            m_powerCutsSeen = cuts;
            PowerOn();
            m_powerCutsDone = cuts;
        }
        auto now = steady_clock::now();
        // With a period of 1000 and epoch 3 next, a loop that returns 5200 ms after the start
        // sends epoch 5, leaves out 3 and 4, and expects 6 next.
        if (now >= start + nextEpoch * period) {
            // Epochs follow the clock; ones missed while busy are skipped, not sent late.
            const int64_t index = (now - start) / period;
            SendEpoch(index, firstUtcMs + index * period.count());
            nextEpoch = index + 1;
        }
        auto nextDue = start + nextEpoch * period;
        if (m_replay) {
            // A replay that fell behind catches up epoch by epoch, sending each; none is skipped.
            ReplayDue(now);
            // Asked again after ReplayDue, which may have moved m_replayNext on. An epoch already
            // overdue makes the wait zero, and without a due time the scenario clock alone
            // decides.
            if (const auto due = m_replay->DueMs(m_replayNext)) {
                nextDue = std::min(nextDue, m_replayStart + milliseconds{*due});
            }
        }
        // Rounded up, so the loop does not wake a fraction of a millisecond early and spin with
        // zero waits. The clamp turns overdue times into zero and limits how long Stop has to
        // wait.
        const auto untilEpoch = std::chrono::ceil<milliseconds>(nextDue - steady_clock::now());
        const int waitMs =
            static_cast<int>(std::clamp(untilEpoch, milliseconds{0}, kPollSlice).count());

        int maximum = static_cast<int>(buffer.size());
        if (m_options.lineRateDelay) {
            maximum = LineBudget(maximum);
            // The line is still carrying the bytes read before. The loop starts over after the
            // sleep, so epochs and power cuts are still served meanwhile.
            if (maximum == 0) {
                std::this_thread::sleep_until(
                    std::min(m_lineFree, steady_clock::now() + kPollSlice));
                continue;
            }
        }
        // Stays negative while the device is closed, which makes the loop pause below instead of
        // spinning.
        int count = -1;
        bool heard = false;
        m_inputWait.Wait(m_ptyMutex, m_pty, waitMs);
        {
            std::lock_guard lock(m_ptyMutex);
            if (m_pty.IsOpen()) {
                count = m_pty.Read(buffer.data(), maximum, 0);
                // A host at another rate delivers only noise, which the receiver's UART drops.
                heard = count > 0 && RatesMatch() && !Booting();
            }
        }
        if (count < 0) {
            Pause(kPollSlice);
            continue;
        }
        std::vector<std::vector<uint8_t>> payloads;
        now = steady_clock::now();
        if (count > 0) {
            // Counts bytes taken from the device even if they arrived at the wrong rate or during
            // a reboot and are then dropped.
            m_bytesReceived += count;
            lastInput = now;
            if (m_options.lineRateDelay) {
                // Ten bits a byte, in nanoseconds: 46 bytes at 115200 baud keep the line busy for
                // about 3.99 ms.
                m_lineFree += std::chrono::nanoseconds(int64_t{count} * 10'000'000'000 /
                                                       std::max(m_lineRate.load(), 1));
            }
            if (heard) {
                Consume(buffer.data(), static_cast<size_t>(count), payloads);
            }
        } else if (m_assembler.HasPartial() && now - lastInput > kPartialFrameLifetime) {
            // Shares the list with Consume, so payloads that turn up when the partial frame is
            // given up are handled like the others.
            m_assembler.Expire(payloads);
        }
        {
            // Actions are collected under the lock and performed after it is released, because
            // Perform sends and pauses, and a restart calls PowerOn, which takes m_loaderMutex
            // itself.
            std::vector<LoaderAction> actions;
            {
                std::lock_guard lock(m_loaderMutex);
                m_loader.Tick(now, actions);
            }
            Perform(actions);
        }
        for (const auto& payload : payloads) {
            {
                std::lock_guard lock(m_framesMutex);
                m_frames.push_back(payload);
            }
            // Frames that arrive behind a reboot request find the receiver gone.
            if (!m_silent && !Booting()) {
                // Any request ends the quiet that a log read left behind. This must come before
                // Handle, which may set the flag again for this very request.
                m_logQuiet = false;
                Handle(payload);
            }
        }
    }
}

// Builds the scenario from the current settings for each epoch, so a changed setting shows in the
// next one. The epoch number is stored even during a reboot.
void SimReceiver::SendEpoch(int64_t index, int64_t utcMs) {
    m_state.lastEpoch = index;
    if (Booting()) {
        // The search for a fix begins once the receiver is up.
        m_state.searchFromEpoch = index + 1;
        return;
    }
    Scenario scenario;
    scenario.periodMs = m_options.nmeaPeriodMs;
    scenario.seed = m_options.seed;
    scenario.intervals = m_state.settings.intervals;
    scenario.elevationMaskDeg = m_state.settings.elevationMaskDeg;
    scenario.track = m_options.track;
    scenario.fixQuality = m_options.fixQuality;
    // The time to a fix is drawn once per search. Drawing it every epoch would let the fix come
    // and go at random.
    if (m_state.searches != m_noFixSearch) {
        m_noFixSearch = m_state.searches;
        m_noFixEpochs = NoFixEpochs(m_state.searchStartMode);
    }
    scenario.gpsAndGlonass = m_options.gpsAndGlonass;
    // With a search from epoch 10 and m_noFixEpochs at 5, epochs 10 to 14 have no fix and 15 is
    // the first with one.
    const Epoch epoch{index, utcMs, index - m_state.searchFromEpoch >= m_noFixEpochs};
    // Comes before the output tests, so fixes are logged even while the receiver is silent or
    // sends nothing.
    if (epoch.fix && !InLoader()) {
        LogEpoch(epoch, EpochStateOf(scenario, epoch));
    }
    const bool binary = m_state.settings.output == OutputType::Binary;
    if (m_silent || m_logQuiet || !(m_nmea || binary) || InLoader()) {
        return;
    }
    if (binary) {
        const auto payloads = BinaryOutputPayloads(scenario, epoch, m_state.settings.binaryOutput);
        if (!payloads.empty()) {
            Send(BinaryOutputBytes(payloads, index, m_options.binaryFaults), false);
        }
        return;
    }
    if (m_replay) {
        // The recording speaks instead of the scenario.
        return;
    }
    std::vector<std::string> lines = ScenarioSentences(scenario, epoch);
    if (lines.empty()) {
        return;
    }
    if (m_badChecksum.exchange(false)) {
        SpoilChecksum(lines.front());
    }
    std::vector<uint8_t> bytes;
    for (const std::string& line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    // Asks for what the epoch still lacks: with epochBytes at 800 and 500 bytes of sentences, 300.
    // The number is zero or negative when the sentences already fill it.
    for (const std::string& line :
         PaddingSentences(m_options.epochBytes - static_cast<int>(bytes.size()))) {
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    Send(std::move(bytes), false);
}

// Sends at most one epoch per call, so a replay that catches up still lets the loop read the host
// between epochs.
void SimReceiver::ReplayDue(steady_clock::time_point now) {
    const auto due = m_replay->DueMs(m_replayNext);
    if (!due || now < m_replayStart + milliseconds{*due}) {
        return;
    }
    // The index moves on before the tests below, so an epoch that may not be sent is used up
    // rather than kept for later.
    const ReplayEpoch& epoch = m_replay->Epoch(m_replayNext++);
    // While the receiver sends binary output, reboots or loads firmware, the recording's time
    // goes on unheard, as a receiver's sky does.
    if (!m_silent && !m_logQuiet && m_nmea && !InLoader() && !Booting()) {
        Send({epoch.bytes.begin(), epoch.bytes.end()}, false);
    }
}

// Silent answers return before the pause, log requests take their own path, and the others are
// refused or carried out. The usual order is settings, ACK, the action that follows the ACK, then
// the reply with data.
void SimReceiver::Handle(const std::vector<uint8_t>& payload) {
    const uint8_t id = payload[0];
    const Reply reply = m_replies[id];
    if (reply == Reply::Silent) {
        return;
    }
    Reply ephemerisReply = reply;
    if (EphemerisFault(payload, ephemerisReply) && ephemerisReply == Reply::Silent) {
        return;
    }
    PauseBeforeReply();
    if (reply != Reply::Nack && IsLogRequest(id)) {
        HandleLogRequest(payload);
        return;
    }
    const RequestRow* row = AcceptedRequest(payload);
    if (reply == Reply::Nack || ephemerisReply == Reply::Nack || row == nullptr) {
        SendReply(id, {kNackId, id});
        return;
    }
    // Settings take hold before the ACK, so whoever sees the ACK sees them; the line rate
    // changes only after the ACK has gone out at the old one.
    if (row->apply != nullptr) {
        row->apply(payload, m_state);
        m_nmea = m_state.settings.output == OutputType::Nmea;
    }
    StoreEphemeris(payload);
    // When a data reply follows, the ACK goes out unspoilt and a fault set with SetBadReply falls
    // on that reply. Without one, the ACK itself carries the fault.
    if (row->reply != nullptr) {
        SendFrame({kAckId, id});
    } else {
        SendReply(id, {kAckId, id});
    }
    switch (AfterAckOf(*row, payload)) {
        case AfterAck::Nothing:
            break;
        case AfterAck::Reboot:
            // While this time lasts, Run drops payloads still in its list and SendEpoch keeps
            // moving the start of the fix search forward.
            m_bootUntil = steady_clock::now() + kRebootTime;
            PowerOn();
            break;
        case AfterAck::EnterDownloadMode: {
            std::lock_guard lock(m_loaderMutex);
            m_loader.Enter(m_lineRate);
            break;
        }
        case AfterAck::SwitchLineRate:
            Pause(kRateSwitchDelay);
            m_lineRate = m_state.settings.lineRate;
            break;
    }
    if (row->reply != nullptr) {
        PauseBeforeReply();
        SendReply(id, row->reply(payload, m_state));
    }
    if (id == MsgGetEphemeris) {
        SendEphemeris(payload[1]);
    }
}

EphemerisStore SimReceiver::Ephemeris() const {
    std::lock_guard lock(m_ephemerisMutex);
    return m_ephemeris;
}

void SimReceiver::SetEphemeris(const EphemerisStore& store) {
    std::lock_guard lock(m_ephemerisMutex);
    m_ephemeris = store;
}

std::vector<EphemerisRecord> SimReceiver::PredictedEphemeris() const {
    std::lock_guard lock(m_ephemerisMutex);
    return m_predicted;
}

void SimReceiver::SetEphemerisFaults(const EphemerisFaults& faults) {
    std::lock_guard lock(m_ephemerisMutex);
    m_ephemerisFaults = faults;
}

// Writes to reply only when it returns true. A payload of another size is left to the ordinary
// check in Handle, zero in a fault field matches nothing, and ignoreSv wins if both name the same
// number.
bool SimReceiver::EphemerisFault(const std::vector<uint8_t>& payload, Reply& reply) const {
    if ((payload[0] != MsgSetEphemeris && payload[0] != MsgSetPredictedEphemeris) ||
        payload.size() != kEphemerisPayloadSize) {
        return false;
    }
    // High byte first: 0x01 and 0x02 give 258.
    const int sv = (payload[1] << 8) | payload[2];
    std::lock_guard lock(m_ephemerisMutex);
    if (sv != 0 && sv == m_ephemerisFaults.ignoreSv) {
        reply = Reply::Silent;
        return true;
    }
    if (sv != 0 && sv == m_ephemerisFaults.refuseSv) {
        reply = Reply::Nack;
        return true;
    }
    return false;
}

// Called for every accepted request and does nothing for other payloads. SV numbers start at one
// and slots at zero, so SV 5 replaces slot 4, while predicted records are appended, duplicates
// included.
void SimReceiver::StoreEphemeris(const std::vector<uint8_t>& payload) {
    std::lock_guard lock(m_ephemerisMutex);
    if (auto record = EphemerisRecordOfPayload(payload, MsgSetEphemeris)) {
        m_ephemeris[static_cast<size_t>(record->SvNumber() - 1)] = *record;
    } else if (auto predicted = EphemerisRecordOfPayload(payload, MsgSetPredictedEphemeris)) {
        m_predicted.push_back(*predicted);
    }
}

// Works on copies, since sending many frames takes long and the lock must not be held for it. A
// change made meanwhile shows in the next answer. Selector 0 asks for the records from SV 1 up to
// recordLimit, other values for one record.
void SimReceiver::SendEphemeris(uint8_t selector) {
    EphemerisStore store;
    EphemerisFaults faults;
    {
        std::lock_guard lock(m_ephemerisMutex);
        store = m_ephemeris;
        faults = m_ephemerisFaults;
    }
    const int first = selector == 0 ? 1 : selector;
    const int last =
        selector == 0 ? std::clamp(faults.recordLimit, 0, kEphemerisSvCount) : selector;
    // One frame's time on the line (ten bits a byte), so the host's queue never holds a burst.
    const auto frameTime = [this](size_t bytes) {
        // 100 bytes at 9600 baud give 1 + 104 = 105 ms; the extra one makes up for the division
        // rounding down.
        return milliseconds{1 +
                            static_cast<int64_t>(bytes) * 10'000 / std::max(m_lineRate.load(), 1)};
    };
    for (int sv = first; sv <= last && !m_stop; ++sv) {
        // Counts records within this answer, not SV numbers: if only SV 7 is asked for, it has
        // position 1. The broken frame is sent in addition, ahead of the good one.
        const int position = sv - first + 1;
        const EphemerisRecord& record = store[static_cast<size_t>(sv - 1)];
        if (position == faults.brokenBefore) {
            std::vector<uint8_t> broken;
            if (faults.badLength) {
                const auto whole = EphemerisDataFrame(record);
                // Wraps 16 payload bytes in a frame of their own, so the length is wrong while the
                // checksum fits.
                broken = BuildFrame({whole.begin() + 4, whole.begin() + 4 + 16});
            } else {
                broken = EphemerisDataFrame(record);
                // Flipping every bit of a checksum byte always changes it, so the frame can never
                // match by chance.
                broken[broken.size() - 3] ^= 0xFF;
            }
            const size_t size = broken.size();
            Send(std::move(broken), true);
            Pause(frameTime(size));
        }
        std::vector<uint8_t> bytes;
        if (faults.nmeaBetween && position > 1) {
            // Written with the frame behind it, as a UART sends them back to back.
            const std::string text = WithChecksum("GPTXT,01,01,02,EPHEMERIS");
            bytes.assign(text.begin(), text.end());
        }
        const auto frame = EphemerisDataFrame(record);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        Send(std::move(bytes), true);
        // With lineRateDelay, WriteOut has already waited out the line time.
        if (!m_options.lineRateDelay) {
            Pause(frameTime(kEphemerisFrameSize));
        }
    }
}

// Applies the fault set for this id. Short leaves payloads of two bytes or fewer whole, so a bare
// ACK or NACK is not affected; ThenGood sends the spoilt frame and then the right one.
void SimReceiver::SendReply(uint8_t id, const std::vector<uint8_t>& payload) {
    const BadReply bad = m_badReplies[id];
    if (bad == BadReply::Short && payload.size() > 2) {
        SendFrame({payload.begin(), payload.begin() + 2});
        return;
    }
    if (bad == BadReply::ThenGood || bad == BadReply::Only) {
        std::vector<uint8_t> spoilt = BuildFrame(payload);
        // The checksum sits in front of CR LF.
        spoilt[spoilt.size() - 3] ^= 0xFF;
        Send(std::move(spoilt), true);
        if (bad == BadReply::Only) {
            return;
        }
    }
    SendFrame(payload);
}

void SimReceiver::SendFrame(const std::vector<uint8_t>& payload) {
    Send(BuildFrame(payload), true);
}

// While the receiver is silent or unplugged the bytes are dropped, not queued, and pending garbage
// or split requests stay for a later write. The frame flag says whether a requested split may be
// used here.
void SimReceiver::Send(std::vector<uint8_t> bytes, bool frame) {
    std::unique_lock lock(m_ptyMutex);
    if (m_silent || !m_pty.IsOpen()) {
        return;
    }
    if (!RatesMatch()) {
        m_noise.Scramble(bytes);
    }
    const std::vector<uint8_t> garbage = m_noise.Garbage(m_garbage.exchange(0));
    bytes.insert(bytes.begin(), garbage.begin(), garbage.end());
    size_t first = bytes.size();
    if (frame && m_split.exchange(false)) {
        // The cut falls inside the frame, not in the garbage: 4 garbage bytes and a frame of 10
        // give 4 + 5 = 9.
        first = garbage.size() + (bytes.size() - garbage.size()) / 2;
    }
    if (!WriteOut(lock, bytes.data(), first) || first == bytes.size()) {
        return;
    }
    // Released during the pause so that Unplug and SetSilent are not held up. Either may have
    // taken effect by the time the lock is back, hence the second test.
    lock.unlock();
    Pause(kSplitPause);
    lock.lock();
    if (!m_silent && m_pty.IsOpen()) {
        WriteOut(lock, bytes.data() + first, bytes.size() - first);
    }
}

// Expects the lock held and returns with it held, but lets go of it between slices when the line
// rate is imitated. Returns false if a write fails, or the receiver falls silent or is unplugged
// on the way.
bool SimReceiver::WriteOut(std::unique_lock<std::mutex>& lock, const uint8_t* data, size_t length) {
    if (!m_options.lineRateDelay) {
        return WriteSlice(data, length);
    }
    const int rate = std::max(m_lineRate.load(), 1);
    // At 115200 baud this is 11520 * 4 / 1000 = 46 bytes. The minimum of one keeps very low rates
    // from making no progress.
    const size_t slice = static_cast<size_t>(std::max(rate / 10 * kLineSliceMs / 1000, 1));
    // When the line has carried what was written so far. A sender that wakes late does not make
    // up for it with a burst faster than the line: a UART never delivers faster than its rate.
    auto lineFree = steady_clock::now();
    for (size_t done = 0; done < length;) {
        const size_t piece = std::min(slice, length - done);
        if (!WriteSlice(data + done, piece)) {
            return false;
        }
        done += piece;
        // Ten bits a byte on the wire.
        lineFree = std::max(lineFree, steady_clock::now()) +
                   std::chrono::nanoseconds(static_cast<int64_t>(piece) * 10'000'000'000 / rate);
        lock.unlock();
        std::this_thread::sleep_until(lineFree);
        lock.lock();
        if (m_silent || !m_pty.IsOpen()) {
            return false;
        }
    }
    return true;
}

// Needs m_ptyMutex held. The transcript gets only what the device accepted, noise and garbage
// included, and is flushed each time so it is up to date while the program runs.
bool SimReceiver::WriteSlice(const uint8_t* data, size_t length) {
    if (!m_pty.Write(data, static_cast<int>(length))) {
        return false;
    }
    if (m_transcript != nullptr) {
        std::fwrite(data, 1, length, m_transcript);
        std::fflush(m_transcript);
    }
    return true;
}

// Reads the device, so callers must hold m_ptyMutex.
bool SimReceiver::RatesMatch() const {
    return m_pty.HostLineRate() == m_lineRate;
}

// Sleeps in slices of at most kPollSlice, so that Stop does not have to wait for a long pause to
// end.
void SimReceiver::Pause(milliseconds duration) const {
    const auto until = steady_clock::now() + duration;
    while (!m_stop) {
        const auto now = steady_clock::now();
        if (now >= until) {
            return;
        }
        std::this_thread::sleep_for(std::min<steady_clock::duration>(until - now, kPollSlice));
    }
}

// A negative commandReplyDelayMs selects a random delay of 5 to 20 ms, drawn from a generator
// seeded in Start.
void SimReceiver::PauseBeforeReply() {
    // Receivers take a few milliseconds to act on a command.
    const int delayMs = m_options.commandReplyDelayMs >= 0 ? m_options.commandReplyDelayMs
                                                           : 5 + static_cast<int>(m_random() % 16);
    Pause(milliseconds{delayMs});
}

}  // namespace orbilux::sim

namespace orbilux::sim {

// An active loader takes all the bytes that are left. Otherwise they go to the assembler, up to
// and including the last byte of a loader command if one is found. In silence the loader sees
// nothing.
void SimReceiver::Consume(const uint8_t* data, size_t count,
                          std::vector<std::vector<uint8_t>>& payloads) {
    if (m_silent) {
        m_assembler.Feed(data, count, payloads);
        return;
    }
    size_t next = 0;
    while (next < count) {
        std::vector<LoaderAction> actions;
        std::unique_lock lock(m_loaderMutex);
        if (m_loader.Active()) {
            m_loader.Feed(data + next, count - next, steady_clock::now(), actions);
            lock.unlock();
            Perform(actions);
            return;
        }
        // If a command ends at byte 12 of 20, the assembler gets the first 12, so frames ahead of
        // the command still count, and the other 8 go round again, to the loader if it is active
        // by then.
        size_t end = next;
        bool command = false;
        while (end < count && !command) {
            command = m_loader.WatchForCommand(data[end++]);
        }
        if (command) {
            m_loader.AnswerCommand(m_lineRate, actions);
        }
        lock.unlock();
        m_assembler.Feed(data + next, end - next, payloads);
        next = end;
        if (command) {
            // Drops whatever the command's own bytes may have begun as a frame.
            m_assembler.Clear();
            Perform(actions);
        }
    }
}

// Runs the actions in order on the loop thread, pauses included. Must be called without
// m_loaderMutex, which PowerOn takes.
void SimReceiver::Perform(const std::vector<LoaderAction>& actions) {
    for (const LoaderAction& action : actions) {
        switch (action.kind) {
            case LoaderAction::Kind::Reply: {
                Pause(milliseconds{m_options.loaderReplyDelayMs});
                std::vector<uint8_t> bytes(action.text.begin(), action.text.end());
                // Each loader reply is followed by a zero byte, which the text itself does not
                // carry.
                bytes.push_back(0);
                Send(std::move(bytes), false);
                break;
            }
            case LoaderAction::Kind::SwitchRate:
                Pause(kLoaderStartDelay);
                m_lineRate = action.lineRate;
                break;
            case LoaderAction::Kind::Restart:
                Pause(kRestartDelay);
                PowerOn();
                break;
        }
    }
}

// Shared by power cuts, reboots and the restart after loading. m_lineRate and m_nmea are copies of
// settings, so they are refreshed after PowerUp has set the state; otherwise the line would stay
// at the old rate.
void SimReceiver::PowerOn() {
    {
        std::lock_guard lock(m_loaderMutex);
        m_loader.PowerCut();
    }
    PowerUp(m_state);
    m_assembler.Clear();
    m_lineRate = m_state.settings.lineRate;
    m_nmea = m_state.settings.output == OutputType::Nmea;
}

int64_t SimReceiver::NoFixEpochs(uint8_t searchStartMode) {
    const double seconds = RestartSearchSeconds(m_options, searchStartMode, m_ttffRandom);
    const double periods = seconds * 1000 / m_options.nmeaPeriodMs;
    // Rounds up to whole epochs: 2.5 s at 200 ms is 12.5 periods and gives 13. The small
    // subtraction keeps a rounding error just above a whole number from adding an epoch.
    return static_cast<int64_t>(std::ceil(periods - 1e-9));
}

bool SimReceiver::Booting() const {
    return steady_clock::now() < m_bootUntil;
}

// Returns how many bytes may be read now, zero while the line is still busy. Lateness of up to 10
// ms is kept as credit; after a longer idle time the line starts from now, so the host's bytes are
// not taken in a burst.
int SimReceiver::LineBudget(int maximum) {
    const auto now = steady_clock::now();
    if (now < m_lineFree) {
        return 0;
    }
    if (now - m_lineFree > kLineCatchUp) {
        m_lineFree = now;
    }
    return std::clamp(m_lineRate / 10 * kLineSliceMs / 1000, 1, maximum);
}

}  // namespace orbilux::sim

namespace orbilux::sim {

std::vector<uint8_t> SimReceiver::LogContents() const {
    std::lock_guard lock(m_loggerMutex);
    return m_logger.Contents();
}

LoggerFilter SimReceiver::LogFilter() const {
    std::lock_guard lock(m_loggerMutex);
    return m_logger.Filter();
}

// Apart from the configure request, which the logger checks itself, a request must be the id
// alone. The lock is released before anything is sent, so LogContents and LogFilter do not wait
// for the line.
void SimReceiver::HandleLogRequest(const std::vector<uint8_t>& payload) {
    const uint8_t id = payload[0];
    std::unique_lock lock(m_loggerMutex);
    bool accepted = payload.size() == 1;
    if (id == MsgLogConfigure) {
        accepted = m_logger.Configure(payload);
    } else if (id == MsgLogClear && accepted) {
        m_logger.Clear();
    }
    if (!accepted) {
        lock.unlock();
        SendReply(id, {kNackId, id});
        return;
    }
    if (id == MsgLogStatusQuery) {
        // Taken before the ACK goes out, so the status describes the moment of the request and not
        // that after the pause.
        const std::vector<uint8_t> status = m_logger.StatusReply();
        lock.unlock();
        SendFrame({kAckId, id});
        if (m_options.logFault.kind != LogFaultKind::NoStatusReply) {
            PauseBeforeReply();
            SendReply(id, status);
        }
        return;
    }
    if (id == MsgLogRead) {
        bool quiet = false;
        const std::vector<uint8_t> output = m_logger.ReadOutput(
            static_cast<size_t>(m_options.logFrameBytes), m_options.logFault, quiet);
        lock.unlock();
        SendReply(id, {kAckId, id});
        SendBulk(output);
        // Set once the whole log has gone out. If true, epochs stay away until Run passes the next
        // request to Handle.
        m_logQuiet = quiet;
        return;
    }
    lock.unlock();
    SendReply(id, {kAckId, id});
}

// With lineRateDelay one Send is enough, as WriteOut paces it. Otherwise the next piece waits
// until at most 1024 bytes are unread, which keeps about two pieces in the host's queue.
void SimReceiver::SendBulk(const std::vector<uint8_t>& bytes) {
    if (m_options.lineRateDelay) {
        Send(bytes, false);
        return;
    }
    for (size_t done = 0; done < bytes.size() && !m_stop;) {
        // Waits for room in the host's queue, as a host reading at its pace gives it.
        auto waitingSince = steady_clock::now();
        int lastUnread = -1;
        for (;;) {
            int unread = 0;
            {
                std::lock_guard lock(m_ptyMutex);
                if (!m_pty.IsOpen()) {
                    return;
                }
                unread = m_pty.HostUnread();
            }
            if (static_cast<size_t>(unread) <= kBulkPiece) {
                break;
            }
            // Any change in the count restarts the timer, so a slow host is still served; only one
            // that reads nothing for over 300 ms ends the transfer.
            if (unread != lastUnread) {
                lastUnread = unread;
                waitingSince = steady_clock::now();
            } else if (steady_clock::now() - waitingSince > kBulkHostGone) {
                return;
            }
            std::this_thread::sleep_for(milliseconds{1});
        }
        const size_t piece = std::min(kBulkPiece, bytes.size() - done);
        Send({bytes.begin() + static_cast<std::ptrdiff_t>(done),
              bytes.begin() + static_cast<std::ptrdiff_t>(done + piece)},
             false);
        done += piece;
        // The pseudo-terminal hands bytes to the host's queue a moment after the write: only
        // then does the host's count show them.
        std::this_thread::sleep_for(milliseconds{1});
    }
}

// The caller has seen that the search is over, but the scenario may still have no fix for this
// epoch. The entry carries the epoch's own time, not the time of writing.
void SimReceiver::LogEpoch(const Epoch& epoch, const EpochState& state) {
    if (!state.fix) {
        return;
    }
    std::lock_guard lock(m_loggerMutex);
    m_logger.LogFix(LoggedFixOf(state.track, epoch.utcMs));
}

}  // namespace orbilux::sim
