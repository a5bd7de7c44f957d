/*
 * Simulates the receiver's data logger: it records fixes from the drive, reports its state and
 * plays the log back as framed messages, with faults on request. Fixes pass through LogFix into an
 * encoder, while Load puts a ready-made log in front of it that is served instead until Clear.
 * Configure sets the filter that LogFix obeys and StatusReply reports. ReadOutput works on a copy
 * of the current contents and changes nothing in the logger.
 */
#include "sim/data_logger.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "datalog/log_messages.h"
#include "link/frame.h"
#include "protocol/byte_order.h"
#include "protocol/message_ids.h"
#include "sim/binary_output.h"

namespace orbilux::sim {

namespace {

// One byte of message id, six 32-bit words and two single-byte flags: 1 + 24 + 2.
constexpr size_t kConfigureLength = 27;
constexpr uint32_t kCircularBit = 0x80000000u;

// Accepts a whole, non-negative decimal number only: empty text, "-1", "12x" and values too large
// for an int all give nullopt.
std::optional<int> Count(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<LogFault> ParseLogFault(const std::string& text) {
    if (text == "nmea-end") {
        return LogFault{LogFaultKind::NmeaEnd, 0};
    }
    if (text == "no-status-reply") {
        return LogFault{LogFaultKind::NoStatusReply, 0};
    }
    for (const auto& [prefix, kind] : {std::pair{std::string("stall:"), LogFaultKind::Stall},
                                       std::pair{std::string("corrupt:"), LogFaultKind::Corrupt}}) {
        if (text.rfind(prefix, 0) == 0) {
            const auto frame = Count(text.substr(prefix.size()));
            // A stall counts the frames sent before it, so 0 is valid and means silence from the
            // start. A corrupt frame is numbered from 1, so 0 names none.
            if (!frame || (kind == LogFaultKind::Corrupt && *frame == 0)) {
                return std::nullopt;
            }
            return LogFault{kind, *frame};
        }
    }
    return std::nullopt;
}

// NewEncoder reads m_sectorTotal and m_filter, so the class must declare both ahead of m_encoder:
// members are initialised in declaration order.
DataLogger::DataLogger(int sectors) : m_sectorTotal(sectors), m_encoder(NewEncoder()) {}

LogEncoder DataLogger::NewEncoder() const {
    LogEncoderOptions options;
    options.maxSectors = m_sectorTotal;
    options.circular = m_filter.fifoMode != 0;
    return LogEncoder(options);
}

LoggedFix LoggedFixOf(const TrackPoint& point, int64_t utcMs) {
    const GpsTime time = GpsTimeOf(utcMs);
    const EcefPoint ecef = EcefOf(point);
    LoggedFix fix;
    fix.gpsWeek = static_cast<int>(time.week);
    // The log keeps whole seconds, metres and km/h: 252'818'000 ms becomes 252818, and 20 m/s
    // becomes 72.
    fix.timeOfWeek = static_cast<uint32_t>(time.towMs / 1000);
    fix.x = static_cast<int32_t>(std::lround(ecef.x));
    fix.y = static_cast<int32_t>(std::lround(ecef.y));
    fix.z = static_cast<int32_t>(std::lround(ecef.z));
    fix.speed = static_cast<int>(std::lround(point.speedMps * 3.6));
    return fix;
}

bool DataLogger::Configure(const std::vector<uint8_t>& request) {
    // Checked before anything is stored, so a refused request leaves filter and log untouched.
    if (request.size() != kConfigureLength || request[0] != MsgLogConfigure) {
        return false;
    }
    LoggerFilter filter;
    // The order of this list is the order of the words in the request. They fill bytes 1 to 24,
    // which puts the two flags at 25 and 26.
    int32_t* words[] = {&filter.maxTime,     &filter.minTime,  &filter.maxDistance,
                        &filter.minDistance, &filter.maxSpeed, &filter.minSpeed};
    size_t offset = 1;
    for (int32_t* word : words) {
        *word = static_cast<int32_t>(GetBigEndian32(request.data() + offset));
        offset += 4;
    }
    filter.dataLogEnable = request[25];
    filter.fifoMode = request[26];
    // Only zero against nonzero counts as a change of mode, so going from 1 to 2 keeps the log.
    const bool newMode = (filter.fifoMode != 0) != (m_filter.fifoMode != 0);
    m_filter = filter;
    // The encoder takes its mode when it is built, so a new mode needs a new one, and the fixes
    // recorded so far go with the old. Other filter changes keep them.
    if (newMode) {
        m_encoder = NewEncoder();
        m_lastLogged.reset();
    }
    return true;
}

void DataLogger::Clear() {
    m_encoder.Clear();
    m_loaded.reset();
    m_lastLogged.reset();
}

int DataLogger::FreeSectors() const {
    // Rounds up, since a partly filled sector is no longer free. A loaded log may be larger than
    // the simulated memory, hence the floor of 0 below.
    const size_t used = m_loaded ? (m_loaded->size() + kLogSectorBytes - 1) / kLogSectorBytes
                                 : static_cast<size_t>(m_encoder.SectorsUsed());
    return std::max(m_sectorTotal - static_cast<int>(used), 0);
}

std::vector<uint8_t> DataLogger::StatusReply() const {
    LogStatus status;
    status.firstWord = static_cast<uint32_t>(m_sectorTotal);
    auto left = static_cast<uint32_t>(FreeSectors());
    // A circular log reports its mode with the count.
    if (m_filter.fifoMode != 0) {
        // With 100 sectors free the word becomes 0x80000064, which is negative once stored as a
        // signed number.
        left |= kCircularBit;
    }
    status.sectorsLeft = static_cast<int32_t>(left);
    status.maxTime = m_filter.maxTime;
    status.minTime = m_filter.minTime;
    status.maxDistance = m_filter.maxDistance;
    status.minDistance = m_filter.minDistance;
    status.maxSpeed = m_filter.maxSpeed;
    status.minSpeed = m_filter.minSpeed;
    status.dataLogEnable = m_filter.dataLogEnable;
    status.fifoMode = m_filter.fifoMode;
    return LogStatusPayload(status);
}

void DataLogger::LogFix(const LoggedFix& fix, bool always) {
    if (!always && m_filter.dataLogEnable == 0) {
        return;
    }
    // Counting seconds across weeks keeps the interval right when the time of week starts again at
    // 0.
    const int64_t seconds = int64_t{fix.gpsWeek} * 604800 + fix.timeOfWeek;
    // With minTime 5 and the last fix at second 100, 104 is skipped and 105 is logged. A minTime
    // of 0 or less still allows just one fix per second. Passing always skips this test and the
    // enable flag.
    if (!always && m_lastLogged && seconds - *m_lastLogged < std::max(m_filter.minTime, 1)) {
        return;
    }
    // A loaded log is served as it is; the drive is logged behind the scenes all the same.
    if (m_encoder.Add(fix)) {
        // Moves on only when the encoder took the fix, so after a refusal the next fix need not
        // wait out the interval.
        m_lastLogged = seconds;
    }
}

void DataLogger::Load(std::vector<uint8_t> bytes) {
    m_encoder.Clear();
    m_loaded = std::move(bytes);
}

std::vector<uint8_t> DataLogger::Contents() const {
    // Having a loaded log is what counts, not its size: an empty one is still served in place of
    // the encoder's.
    return m_loaded ? *m_loaded : m_encoder.Bytes();
}
std::vector<uint8_t> DataLogger::ReadOutput(size_t frameBytes, const LogFault& fault,
                                            bool& quietAfter) const {
    quietAfter = false;
    const std::vector<uint8_t> log = Contents();
    // A frame size of 0 would keep the loop below from advancing. The upper limit leaves room for
    // the message id within a 16-bit payload length.
    frameBytes = std::clamp<size_t>(frameBytes, 1, 65534);
    std::vector<uint8_t> out;
    int frame = 0;
    for (size_t at = 0; at < log.size(); at += frameBytes) {
        // Here frame is still the number of frames already sent, so a stall at 2 lets two frames
        // out and stops before the third.
        if (fault.kind == LogFaultKind::Stall && frame == fault.frame) {
            quietAfter = true;
            return out;
        }
        ++frame;
        std::vector<uint8_t> payload{MsgLogData};
        payload.insert(
            payload.end(), log.begin() + static_cast<std::ptrdiff_t>(at),
            log.begin() + static_cast<std::ptrdiff_t>(std::min(log.size(), at + frameBytes)));
        std::vector<uint8_t> bytes = BuildFrame(payload);
        // From here frame is the number of the frame just built, counted from 1. Index 5 is its
        // first log byte, after four header bytes and the message id.
        if (fault.kind == LogFaultKind::Corrupt && frame == fault.frame) {
            // A data byte flipped on the way: the checksum no longer matches.
            bytes[5] ^= 0x5A;
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Catches a stall set at exactly the number of data frames: all the data has gone out, but the
    // end frame has not. A larger number never stalls.
    if (fault.kind == LogFaultKind::Stall && frame == fault.frame) {
        quietAfter = true;
        return out;
    }
    if (fault.kind != LogFaultKind::NmeaEnd) {
        // The end of the log is marked by one more data frame filled with 0xFF, as long as a full
        // one. With NmeaEnd the output stops after the last data frame instead.
        std::vector<uint8_t> end(frameBytes + 1, 0xFF);
        end[0] = MsgLogData;
        const std::vector<uint8_t> bytes = BuildFrame(end);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace orbilux::sim
