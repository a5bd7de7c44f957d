#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orbilux::sim {

// The sentences a receiver sent during one epoch of a recording, each ending in CR LF.
struct ReplayEpoch {
    std::string bytes;
    int sentences = 0;
    // Milliseconds from the recording's first epoch, at the recording's own pace.
    int64_t atMs = 0;
};

// An NMEA recording cut into epochs: a new epoch begins when a GGA or RMC brings a time other
// than the epoch's, or, while an epoch has no time, when a sentence repeats one it already holds.
// Epochs are as far apart as their times (across midnight too); one second where a time is
// missing, goes backwards or jumps ahead by more than a minute (a clock being set).
struct ReplayRecording {
    std::vector<ReplayEpoch> epochs;
};

// Lines starting with '$' (LF, CR LF or CR CR LF ends) in file order, bad checksums included,
// as a receiver sent them; other lines (comments, blank lines, noise) are left out. Empty
// when the text holds no sentence with a valid checksum.
ReplayRecording ReplayRecordingOf(std::span<const uint8_t> text);

// Reads the recording at `path`; nullptr with `error` naming the file when it cannot be read or
// holds no sentence with a valid checksum.
std::shared_ptr<const ReplayRecording> LoadReplayRecording(const std::string& path,
                                                           std::string& error);

// When each epoch of a replay goes out: the recording's pace divided by `speed`, and with `loop`
// the recording again one second (likewise divided) after its last epoch, without end.
class ReplaySchedule {
public:
    ReplaySchedule(std::shared_ptr<const ReplayRecording> recording, double speed, bool loop);

    // Milliseconds from the replay's start at which the `n`-th epoch played (from 0, counted on
    // across rounds) goes out; nullopt once the recording is over.
    std::optional<int64_t> DueMs(int64_t n) const;
    // The epoch played `n`-th; only for an `n` with a due time.
    const ReplayEpoch& Epoch(int64_t n) const;

private:
    std::shared_ptr<const ReplayRecording> m_recording;
    double m_speed;
    bool m_loop;
};

}  // namespace orbilux::sim
