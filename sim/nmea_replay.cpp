/*
 * Cuts the text of an NMEA recording into epochs and works out when each of them is due in a
 * replay. Loading reads the whole file, evens out the line ends, groups the '$' lines into epochs
 * in one pass, and in a second pass adds up the gaps between the epochs' times of day. The
 * schedule shares the finished recording read-only and computes a due time from the epoch's number
 * alone, so numbers may be asked for in any order. Ask DueMs before Epoch, which checks nothing.
 */
#include "sim/nmea_replay.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "nmea/line_splitter.h"
#include "nmea/nmea_parser.h"

namespace orbilux::sim {

namespace {

constexpr int64_t kDayMs = 86'400'000;
// Where the recording gives no pace: a receiver's usual one epoch a second.
constexpr int64_t kUntimedGapMs = 1000;
// A longer gap is no pause of the receiver's but its clock being set (at its first fix, after a
// reboot) or a later recording appended; waiting it out would stall the replay for hours.
constexpr int64_t kLongestGapMs = 60'000;

// The comma-separated field at `index`, counted from 0, where field 0 is the '$' and address. It
// ends at a comma, the '*' of the checksum or a CR: in "$GPGGA,120000*hh" field 1 is "120000". A
// missing field and an empty one both come back empty. The result points into `line` and lives no
// longer than its buffer.
std::string_view Field(std::string_view line, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = line.find(',', start);
        if (start == std::string_view::npos) {
            return {};
        }
        ++start;
    }
    const size_t end = line.find_first_of(",*\r", start);
    return line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
}

// hhmmss[.s...] as milliseconds of the day; nullopt for anything else (an empty field too).
std::optional<int64_t> TimeOfDayMs(std::string_view field) {
    if (field.size() < 6) {
        return std::nullopt;
    }
    int64_t digits[6] = {};
    for (size_t i = 0; i < 6; ++i) {
        if (field[i] < '0' || field[i] > '9') {
            return std::nullopt;
        }
        digits[i] = field[i] - '0';
    }
    const int64_t hours = digits[0] * 10 + digits[1];
    const int64_t minutes = digits[2] * 10 + digits[3];
    const int64_t seconds = digits[4] * 10 + digits[5];
    // Second 60 is let through for leap seconds: 235960 gives 86,400,000 ms, a full day, which the
    // modulo in GapMs treats as midnight.
    if (hours > 23 || minutes > 59 || seconds > 60) {
        return std::nullopt;
    }
    int64_t ms = ((hours * 60 + minutes) * 60 + seconds) * 1000;
    if (field.size() > 6) {
        if (field[6] != '.') {
            return std::nullopt;
        }
        // The weight goes 100, 10, 1 and then 0, so digits past the millisecond are still checked
        // but add nothing: ".5" is 500 ms and ".1239" is 123 ms.
        int64_t weight = 100;
        for (size_t i = 7; i < field.size(); ++i) {
            if (field[i] < '0' || field[i] > '9') {
                return std::nullopt;
            }
            ms += (field[i] - '0') * weight;
            weight /= 10;
        }
    }
    return ms;
}

struct SentenceFacts {
    // What a repeat is judged by: the address, and for GSV its message number.
    std::string key;
    // A GGA's or RMC's time field; empty for other sentences or an empty field.
    std::string_view time;
};

// `line` has to start with '$', or dropping the first character would fail on an empty field;
// ReplayRecordingOf filters for that. The time is a view into `line`, not a copy.
SentenceFacts FactsOf(std::string_view line) {
    const std::string_view address = Field(line, 0).substr(1);
    SentenceFacts facts{std::string(address), {}};
    // Addresses that are not a two-letter talker plus a three-letter type, such as proprietary
    // ones, serve whole as the key and bring no time.
    if (address.size() != 5) {
        return facts;
    }
    const std::string_view type = address.substr(2);
    if (type == "GGA" || type == "RMC") {
        facts.time = Field(line, 1);
    } else if (type == "GSV") {
        // The messages of one GSV group share an address; without the number the second would pass
        // for a repeat and split the epoch. They become "GPGSV,1", "GPGSV,2" and so on.
        facts.key += ',';
        facts.key += Field(line, 2);
    }
    return facts;
}

int64_t GapMs(const std::optional<int64_t>& from, const std::optional<int64_t>& to) {
    if (!from || !to) {
        return kUntimedGapMs;
    }
    // The remainder of a negative difference is negative, hence the added day. From 23:59:59 to
    // 00:00:00 is -86,399,000 ms, which becomes 1000. A clock going back one second becomes
    // 86,399,000, which is over the limit and so falls to the untimed gap.
    const int64_t gap = ((*to - *from) % kDayMs + kDayMs) % kDayMs;
    return gap == 0 || gap > kLongestGapMs ? kUntimedGapMs : gap;
}

}  // namespace

ReplayRecording ReplayRecordingOf(std::span<const uint8_t> text) {
    // Has to stay alive through the loop: the lines and the remembered time text are views into
    // it.
    const std::vector<uint8_t> crLf = WithCrLfLineEnds(text);
    const std::string_view stream(reinterpret_cast<const char*>(crLf.data()), crLf.size());

    ReplayRecording recording;
    bool anyValid = false;
    // Each epoch's time (the first GGA or RMC time in it), and the key of its first sentence.
    std::vector<std::optional<int64_t>> epochTimes;
    std::string_view epochTimeText;
    std::string anchor;
    for (size_t start = 0; start < stream.size();) {
        size_t end = stream.find("\r\n", start);
        // The last line may lack its line end; it goes out with one, as a cut sentence.
        const bool cut = end == std::string_view::npos;
        end = cut ? stream.size() : end;
        const std::string_view line = stream.substr(start, end - start);
        start = cut ? stream.size() : end + 2;
        if (line.empty() || line[0] != '$') {
            continue;
        }
        const std::string withEnd = std::string(line) + "\r\n";
        // The checksum is tested until one sentence passes; after that the test is skipped.
        anyValid =
            anyValid || NmeaParser::IsSentence(reinterpret_cast<const uint8_t*>(withEnd.data()),
                                               static_cast<int>(withEnd.size() - 1));
        const SentenceFacts facts = FactsOf(line);
        const std::optional<int64_t> time = TimeOfDayMs(facts.time);

        // The first line opens an epoch. Once the epoch has a time, a different time alone ends
        // it, so sentences without a time join the epoch before them.
        bool newEpoch = epochTimes.empty();
        if (!newEpoch && epochTimes.back()) {
            // Times are compared as text, so "120000" and "120000.00" make two epochs; GapMs then
            // turns their zero gap into a second.
            newEpoch = time && facts.time != epochTimeText;
        } else if (!newEpoch) {
            newEpoch = facts.key == anchor;
        }
        if (newEpoch) {
            recording.epochs.emplace_back();
            epochTimes.emplace_back();
            anchor = facts.key;
        }
        // An epoch begun by a sentence without a time takes the first one that follows, and keeps
        // it.
        if (time && !epochTimes.back()) {
            epochTimes.back() = time;
            epochTimeText = facts.time;
        }
        ReplayEpoch& epoch = recording.epochs.back();
        epoch.bytes += withEnd;
        ++epoch.sentences;
    }
    // Offsets add up from the first epoch's 0: times 12:00:00, 12:00:01 and none give 0, 1000 and
    // 2000.
    for (size_t i = 1; i < recording.epochs.size(); ++i) {
        recording.epochs[i].atMs =
            recording.epochs[i - 1].atMs + GapMs(epochTimes[i - 1], epochTimes[i]);
    }
    // LoadReplayRecording recognises a useless file by this empty list.
    if (!anyValid) {
        recording.epochs.clear();
    }
    return recording;
}

std::shared_ptr<const ReplayRecording> LoadReplayRecording(const std::string& path,
                                                           std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the recording " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    const std::vector<uint8_t> text{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = "cannot read the recording " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto recording = std::make_shared<ReplayRecording>(ReplayRecordingOf(text));
    if (recording->epochs.empty()) {
        error = path +
                " holds no NMEA sentence with a valid checksum, so there is nothing to replay: "
                "give a recording of \"$...*hh\" lines";
        return nullptr;
    }
    return recording;
}

// A speed of zero, below zero or NaN fails the comparison and plays at the recording's own pace,
// which keeps DueMs from dividing by zero.
ReplaySchedule::ReplaySchedule(std::shared_ptr<const ReplayRecording> recording, double speed,
                               bool loop)
    : m_recording(std::move(recording)), m_speed(speed > 0 ? speed : 1.0), m_loop(loop) {}

std::optional<int64_t> ReplaySchedule::DueMs(int64_t n) const {
    if (!m_recording || m_recording->epochs.empty() || n < 0) {
        return std::nullopt;
    }
    const auto size = static_cast<int64_t>(m_recording->epochs.size());
    if (!m_loop && n >= size) {
        return std::nullopt;
    }
    // A round lasts one untimed gap beyond its last epoch. With epochs at 0, 1000 and 2000 it
    // takes 3000 ms, so n = 4 is epoch 1 of the second round, at 4000 ms, or 2000 ms at double
    // speed.
    const int64_t roundMs = m_recording->epochs.back().atMs + kUntimedGapMs;
    const int64_t atMs =
        (n / size) * roundMs + m_recording->epochs[static_cast<size_t>(n % size)].atMs;
    // Dividing the whole offset, not the single gaps, keeps rounding errors from adding up over a
    // long replay.
    return std::llround(static_cast<double>(atMs) / m_speed);
}

const ReplayEpoch& ReplaySchedule::Epoch(int64_t n) const {
    const auto size = static_cast<int64_t>(m_recording->epochs.size());
    return m_recording->epochs[static_cast<size_t>(n % size)];
}

}  // namespace orbilux::sim
