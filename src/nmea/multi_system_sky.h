#pragma once

#include <array>
#include <cstdint>

#include "nmea/nmea_fields.h"
#include "nmea/nmea_records.h"
#include "nmea/talkers.h"

namespace orbilux {

// Gathers the GSV and GSA lines of several satellite systems into one sky. Each talker and
// signal sends its own GSV cycle, and each system its own GSA; the sky holds the latest whole
// cycle of each, merged (a satellite heard on several signals once, with its strongest ratio),
// and marks as used what the latest GSA of its system lists. A cycle or GSA that stops coming is
// dropped once another has come twice without it. Fixed storage: nothing is allocated per line.
class MultiSystemSky {
public:
    // One GSV line, already checked; `source` says who sent it.
    void AddGsv(const NmeaFields& fields, const SatelliteSource& source);
    // One GSA line, already checked.
    void AddGsa(const NmeaFields& fields, const SatelliteSource& source);
    void Clear();

    // Whole: it changes only when a cycle ends or a GSA comes.
    const SkyTable& Table() const { return m_table; }

private:
    static constexpr int kGroups = 16;
    // Nine GSV messages of four satellites.
    static constexpr int kGroupSatellites = 36;
    static constexpr int kUsedPerGsa = 12;

    struct GsvGroup {
        bool inUse = false;
        uint16_t key = 0;
        std::array<SystemSatellite, kGroupSatellites> pending{};
        int pendingCount = 0;
        int nextMessage = 0;  // 0: no cycle under way
        std::array<SystemSatellite, kGroupSatellites> whole{};
        int wholeCount = 0;
        uint32_t lastUpdate = 0;
        uint32_t previousUpdate = 0;
    };

    struct GsaGroup {
        bool inUse = false;
        uint16_t key = 0;
        std::array<SystemNumber, kUsedPerGsa> used{};
        int usedCount = 0;
        uint32_t lastUpdate = 0;
        uint32_t previousUpdate = 0;
    };

    template <typename Group>
    static Group& GroupFor(std::array<Group, kGroups>& groups, uint16_t key);
    // Counts an update of `group` and drops the groups that missed a whole round of it.
    template <typename Group>
    static void Updated(std::array<Group, kGroups>& groups, Group& group, uint32_t& counter);
    void Rebuild();

    std::array<GsvGroup, kGroups> m_gsv{};
    std::array<GsaGroup, kGroups> m_gsa{};
    uint32_t m_gsvUpdates = 0;
    uint32_t m_gsaUpdates = 0;
    SkyTable m_table;
};

}  // namespace orbilux
