#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datalog/log_encoder.h"
#include "datalog/log_filter_settings.h"
#include "sim/scenario_motion.h"

namespace orbilux::sim {

// A fault of the simulated logger's log read, for the host's error paths.
enum class LogFaultKind : uint8_t {
    None,
    Stall,          // after `frame` data frames the receiver goes quiet
    Corrupt,        // data frame `frame` (from 1) goes out with a byte spoilt
    NmeaEnd,        // no end frame: the receiver goes back to NMEA after the last data frame
    NoStatusReply,  // the status query gets its ACK and no reply
};

struct LogFault {
    LogFaultKind kind = LogFaultKind::None;
    int frame = 0;
};

// "stall:N", "corrupt:N", "nmea-end" or "no-status-reply"; nullopt for anything else.
std::optional<LogFault> ParseLogFault(const std::string& text);

// The drive a receiver has logged when it starts: a fix every kLoggedDriveStep seconds of the
// scenario's first kLoggedDriveSeconds, the last one a second before start.
inline constexpr int kLoggedDriveSeconds = 600;
inline constexpr int kLoggedDriveStep = 5;

// A point of the drive at UTC `utcMs` as the logger keeps it: GPS week and second, ECEF metres
// rounded, the speed in km/h.
LoggedFix LoggedFixOf(const TrackPoint& point, int64_t utcMs);

// The filter of message 0x18, as the receiver keeps it: the fields the host sends, same defaults.
using LoggerFilter = LogFilterSettings;

// The receiver's data logger without I/O: its filter, its flash of 4096-byte sectors (the log
// format's encoder fills them), and the frames a log read sends. One-way logging stops when every
// sector is used; circular logging drops the oldest sector, so a log may begin with difference
// records. Of the filter only the minimum time acts here. The receiver thread owns it.
class DataLogger {
public:
    static constexpr int kDefaultSectors = 128;
    static constexpr int kDefaultFrameBytes = 256;

    explicit DataLogger(int sectors = kDefaultSectors);

    // Message 0x18's payload (id first, 27 bytes); false (nothing changed) when malformed. A new
    // FIFO mode starts an empty log: the mode decides how the flash is filled.
    bool Configure(const std::vector<uint8_t>& request);
    const LoggerFilter& Filter() const { return m_filter; }
    // Message 0x19: every sector free again.
    void Clear();
    // The status reply's payload (0x94 and 34 bytes): the sector total first.
    std::vector<uint8_t> StatusReply() const;
    int FreeSectors() const;

    // A fix while logging is on: logged when the minimum time has passed since the last one.
    // `always` logs it whatever the filter says (the drive logged before power-up).
    void LogFix(const LoggedFix& fix, bool always = false);
    // Replaces the log with `bytes` as they are (a log file served as read).
    void Load(std::vector<uint8_t> bytes);
    // The log as a read sends it: the sectors in use, oldest first, each up to its last record.
    std::vector<uint8_t> Contents() const;

    // The whole answer to a log read after its ACK: MsgLogData frames of `frameBytes` data bytes
    // (the last one shorter), then the end frame of FF bytes, as one byte string, with `fault`
    // applied. `quietAfter` tells whether the receiver stays quiet afterwards (a stall).
    std::vector<uint8_t> ReadOutput(size_t frameBytes, const LogFault& fault,
                                    bool& quietAfter) const;

private:
    LogEncoder NewEncoder() const;

    LoggerFilter m_filter;
    int m_sectorTotal;
    LogEncoder m_encoder;
    // GPS seconds of the last fix logged.
    std::optional<int64_t> m_lastLogged;
    // A loaded log is served as it is.
    std::optional<std::vector<uint8_t>> m_loaded;
};

}  // namespace orbilux::sim
