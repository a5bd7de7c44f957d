#pragma once

#include <cstdint>

#include "link/line_sinks.h"
#include "link/user_interface.h"
#include "nmea/nmea_parser.h"
#include "nmea/nmea_records.h"

namespace orbilux {

// What is known of the receiver's current solution, in three copies so that no reader sees a
// half-written record: the parser's working records (reader thread), a snapshot the reader
// thread takes under the status lock after every line, and the display copy the one-second
// timer takes from the snapshot under the same lock. The caller holds the lock.
class LiveStatus : public INmeaSink {
public:
    // The time of each GGA and RMC goes to `ui`'s Time field straight from the reader thread.
    explicit LiveStatus(IUserInterface* ui = nullptr);

    bool Parse(const uint8_t* line, int count) override;
    void CopyWorkingToSnapshot() override;
    void CopySnapshotToDisplay() override;
    void UpdateTtff() override;
    // Status, Date, Longitude and Latitude, Hdop, Speed, Altitude, Direction, in this order.
    void ShowStatusTexts(IUserInterface& ui) override;
    void ClearStatus() override;
    void ResetTtff() override;
    void ClearHistory() override;

    // GP (the default) or all; set before the reader runs.
    void SetTalkers(Talkers talkers) { m_parser.SetTalkers(talkers); }
    Talkers TakenTalkers() const { return m_parser.TakenTalkers(); }

    NmeaParser& Parser() { return m_parser; }
    const StatusRecords& Working() const { return m_parser.Records(); }
    const StatusRecords& Snapshot() const { return m_snapshot; }
    const StatusRecords& Display() const { return m_display; }
    const SatelliteTable& SnapshotSatellites() const { return m_snapshotSatellites; }
    const SatelliteTable& DisplaySatellites() const { return m_displaySatellites; }
    // Every system's satellites, while all talkers are taken.
    const SkyTable& SnapshotSky() const { return m_snapshotSky; }
    const SkyTable& DisplaySky() const { return m_displaySky; }
    // Used satellites of the display copy, as the status line counts them.
    int UsedSatellites() const;

    uint16_t Ttff() const { return m_ttff; }
    bool TtffCounting() const { return m_ttffCounting; }
    bool TtffFixed() const { return m_ttffFixed; }

private:
    NmeaParser m_parser;
    StatusRecords m_snapshot;
    StatusRecords m_display;
    SatelliteTable m_snapshotSatellites;
    SatelliteTable m_displaySatellites;
    SkyTable m_snapshotSky;
    SkyTable m_displaySky;
    // The snapshot already holds the table of the cycle that just ended.
    bool m_cycleEndCopied = false;
    uint16_t m_ttff = 0;
    bool m_ttffCounting = false;
    bool m_ttffFixed = false;
};

}  // namespace orbilux
