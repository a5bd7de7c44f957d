#include "nmea/live_status.h"

#include "nmea/status_texts.h"

namespace orbilux {

LiveStatus::LiveStatus(IUserInterface* ui) {
    if (ui != nullptr) {
        m_parser.SetTimeTextHandler(
            [ui](const std::string& text) { ui->SetViewField(ViewField::Time, text); });
    }
}

bool LiveStatus::Parse(const uint8_t* line, int count) {
    return m_parser.Parse(line, count);
}

void LiveStatus::CopyWorkingToSnapshot() {
    m_snapshot = m_parser.Records();
    if (m_parser.TakenTalkers() == Talkers::All) {
        // The parser's sky changes only when it is whole again.
        m_snapshotSky = m_parser.Sky();
        return;
    }
    // The table is only whole at the end of a GSV cycle; take it once per cycle end, or on
    // every line while cycles are one message long.
    const GsvRecord& gsv = m_snapshot.gsv;
    if (gsv.messageNumber != gsv.messageCount) {
        m_cycleEndCopied = false;
        return;
    }
    if (!m_cycleEndCopied || gsv.messageCount == 1) {
        m_snapshotSatellites = m_parser.Satellites();
        m_cycleEndCopied = true;
    }
}

void LiveStatus::CopySnapshotToDisplay() {
    m_display = m_snapshot;
    m_displaySatellites = m_snapshotSatellites;
    m_displaySky = m_snapshotSky;
}

void LiveStatus::UpdateTtff() {
    switch (m_display.gga.fixQuality) {
        case '0':
            // A fix was lost: count the next time to fix from zero.
            if (m_ttffFixed) {
                m_ttff = 0;
                m_ttffCounting = false;
                m_ttffFixed = false;
            }
            ++m_ttff;
            m_ttffCounting = true;
            break;
        case '1':
            if (m_ttffCounting) {
                m_ttffCounting = false;
                m_ttffFixed = true;
            }
            break;
        default:
            break;
    }
}

int LiveStatus::UsedSatellites() const {
    if (m_parser.TakenTalkers() == Talkers::All) {
        return UsedSatelliteCount(m_displaySky);
    }
    return UsedSatelliteCount(m_display.gsa, m_displaySatellites, m_display.gsv.satellitesInView);
}

void LiveStatus::ShowStatusTexts(IUserInterface& ui) {
    if (auto status = FixStatusText(m_display, UsedSatellites(), m_ttff)) {
        ui.SetViewField(ViewField::Status, *status);
    }
    if (auto date = DateText(m_display)) {
        ui.SetViewField(ViewField::Date, *date);
    }
    const PositionTexts position = PositionText(m_display);
    ui.SetViewField(ViewField::Longitude, position.longitude);
    ui.SetViewField(ViewField::Latitude, position.latitude);
    ui.SetViewField(ViewField::Hdop, HdopText(m_display));
    ui.SetViewField(ViewField::Speed, SpeedText(m_display));
    ui.SetViewField(ViewField::Altitude, AltitudeText(m_display));
    ui.SetViewField(ViewField::Direction, DirectionText(m_display));
}

void LiveStatus::ClearStatus() {
    // The snapshot records stay: the next line overwrites them.
    m_parser.ClearRecords();
    m_display = {};
    m_snapshotSatellites = {};
    m_displaySatellites = {};
    m_snapshotSky = {};
    m_displaySky = {};
}

void LiveStatus::ResetTtff() {
    m_ttff = 0;
}

void LiveStatus::ClearHistory() {
    m_parser.ClearHistory();
}

}  // namespace orbilux
