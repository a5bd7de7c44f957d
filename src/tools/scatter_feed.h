#pragma once

#include <atomic>
#include <cstdint>

#include "link/line_sinks.h"
#include "nmea/live_status.h"
#include "tools/scatter.h"

namespace orbilux {

// Stands between the link's reader and the live status: every line goes on to the status, and
// each GGA with a good checksum and a fix adds a point to the scatter, whichever page shows.
class ScatterFeed : public INmeaSink {
public:
    ScatterFeed(LiveStatus& status, ScatterPoints& points) : m_status(status), m_points(points) {}

    bool Parse(const uint8_t* line, int count) override;
    void CopyWorkingToSnapshot() override { m_status.CopyWorkingToSnapshot(); }
    void CopySnapshotToDisplay() override { m_status.CopySnapshotToDisplay(); }
    void UpdateTtff() override { m_status.UpdateTtff(); }
    void ShowStatusTexts(IUserInterface& ui) override { m_status.ShowStatusTexts(ui); }
    void ClearStatus() override { m_status.ClearStatus(); }
    void ResetTtff() override { m_status.ResetTtff(); }
    void ClearHistory() override { m_status.ClearHistory(); }

    // Takes no more fixes once `fixes` were added (0: no end), so a count asked for is exact
    // however late the caller stops the reader.
    void StopAfter(uint64_t fixes) { m_limit = fixes; }
    uint64_t FixesAdded() const { return m_added; }

    // Lines handed on so far, good or not: whether the receiver still talks.
    uint64_t Lines() const { return m_lines; }

private:
    LiveStatus& m_status;
    ScatterPoints& m_points;
    std::atomic<uint64_t> m_lines{0};
    std::atomic<uint64_t> m_limit{0};
    std::atomic<uint64_t> m_added{0};
};

}  // namespace orbilux
