#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "nmea/multi_system_sky.h"
#include "nmea/nmea_records.h"
#include "nmea/talkers.h"

namespace orbilux {

// The codes the sentence history keeps; the values are the receiver tool's own.
enum class SentenceType : uint8_t {
    Unknown = 0,
    Gga = 1,
    Vtg = 2,
    Gll = 3,
    Gsa = 4,
    Gsv = 5,
    Rmc = 6,
    Zda = 7,
    BadChecksum = 8,
};

// Lines of history after which the GSV record empties when none of them was a GSV.
inline constexpr int kSentenceHistoryLength = 30;

// Turns NMEA lines of the GPS talker into the seven sentence records and the satellite table;
// with every talker taken, the same sentences of the other systems' talkers fill the same
// records, and their GSV and GSA lines one sky of every system instead of the table. Pure: no I/O,
// no locks. The live status runs one instance on the reader thread; offline converters run their
// own on files.
class NmeaParser {
public:
    using TimeTextHandler = std::function<void(const std::string& text)>;
    // Gets each line with its count, before it is parsed; the byte after the count is readable
    // and holds the LF when one ended the line (the NMEA recording writes it then).
    using RecordingHook = std::function<void(const uint8_t* line, int count)>;

    // `line` holds `count` bytes up to and including the CR. Known prefix with a wrong checksum
    // gives BadChecksum; any other line Unknown.
    static SentenceType Identify(const uint8_t* line, int count);
    // The same for the talkers `talkers` takes.
    static SentenceType Identify(const uint8_t* line, int count, Talkers talkers);
    // Any talker's "$...*hh" line (count up to and including the CR) whose checksum matches.
    static bool IsSentence(const uint8_t* line, int count);

    // False only for a known sentence with a bad checksum.
    bool Parse(const uint8_t* line, int count);

    const StatusRecords& Records() const { return m_records; }
    const SatelliteTable& Satellites() const { return m_satellites; }
    // Every system's satellites; empty while only GP is taken.
    const SkyTable& Sky() const { return m_sky.Table(); }
    bool GsvSeen() const { return m_gsvSeen; }

    // Zeroes the records and the table's entries; the write index carries on.
    void ClearRecords();
    // Forgets the history ring; its index and the GSV-seen flag carry on.
    void ClearHistory();

    // Called after each GGA and RMC with "h:m:s" unless the time is 0:0:0.
    void SetTimeTextHandler(TimeTextHandler handler) { m_timeText = std::move(handler); }
    void SetRecordingHook(RecordingHook hook) { m_recording = std::move(hook); }
    // GP (the default) or all; set before lines come.
    void SetTalkers(Talkers talkers) { m_talkers = talkers; }
    Talkers TakenTalkers() const { return m_talkers; }

private:
    void RecordHistory(SentenceType type);
    void UpdateSatelliteTable();
    void ShowTime(uint16_t hour, uint16_t minute, float second);

    StatusRecords m_records;
    SatelliteTable m_satellites;
    MultiSystemSky m_sky;
    Talkers m_talkers = Talkers::Gp;
    std::array<SentenceType, kSentenceHistoryLength> m_history{};
    int m_historyIndex = 0;
    bool m_gsvSeen = true;
    TimeTextHandler m_timeText;
    RecordingHook m_recording;
};

}  // namespace orbilux
