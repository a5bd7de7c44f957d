/*
 * Merges the GSV and GSA sentences of several satellite systems into one sorted sky table. AddGsv
 * gathers a cycle's messages in a group and publishes them only when the last one arrives in turn;
 * AddGsa replaces one group's list of used satellites at once. Both then call Updated, which
 * retires groups that have fallen silent, and Rebuild, which makes the table anew from the groups
 * still in use.
 */
#include "nmea/multi_system_sky.h"

#include <algorithm>
#include <optional>

namespace orbilux {

namespace {

// A whole field as a number, however many digits it has; 0 when empty.
int WholeNumber(const NmeaFields& fields, int field) {
    return fields.IsEmpty(field) ? 0 : static_cast<int>(fields.Decimal(field));
}

// Packs the low five bits of both talker letters into 0 to 1023: "GP" gives 7 * 32 + 16 = 240.
// AddGsv multiplies this by 16 to make room for the signal.
int TalkerIndex(const SatelliteSource& source) {
    return (source.talker[0] & 0x1F) * 32 + (source.talker[1] & 0x1F);
}

}  // namespace

// Finds the group with this key, or resets a slot for it: the first free one, else the one updated
// longest ago. The reference points into the array, so a later call may hand the same slot to
// another key.
template <typename Group>
Group& MultiSystemSky::GroupFor(std::array<Group, kGroups>& groups, uint16_t key) {
    Group* free = nullptr;
    Group* oldest = &groups.front();
    for (Group& group : groups) {
        if (group.inUse && group.key == key) {
            return group;
        }
        if (!group.inUse && free == nullptr) {
            free = &group;
        }
        if (group.lastUpdate < oldest->lastUpdate) {
            oldest = &group;
        }
    }
    Group& group = free != nullptr ? *free : *oldest;
    group = Group{};
    group.inUse = true;
    group.key = key;
    return group;
}

// Retires each group that was not updated between this group's last two updates. With A at 1, B at
// 2 and A at 3, B stays; if A comes again at 4, its previous update is 3 and B's last is 2, so B
// goes. The caller must rebuild the table afterwards.
template <typename Group>
void MultiSystemSky::Updated(std::array<Group, kGroups>& groups, Group& group, uint32_t& counter) {
    group.previousUpdate = group.lastUpdate;
    group.lastUpdate = ++counter;
    if (group.previousUpdate == 0) {
        return;
    }
    for (Group& other : groups) {
        if (other.inUse && &other != &group && other.lastUpdate < group.previousUpdate) {
            other.inUse = false;
        }
    }
}

void MultiSystemSky::AddGsv(const NmeaFields& fields, const SatelliteSource& source) {
    const int fieldCount = fields.SeparatorCount() - 1;
    // Three header fields come first, then four per satellite. With 20 fields 17 remain: four
    // whole blocks and one left over, the signal id.
    const int satelliteFields = fieldCount - 3;
    if (satelliteFields < 0) {
        return;
    }
    // NMEA 4.10 ends the line with a signal id after the satellites.
    const int signal = satelliteFields % 4 == 1
                           ? HexDigitValue(static_cast<uint8_t>(fields.Character(fieldCount)))
                           : 0;
    const int messageCount = WholeNumber(fields, 1);
    const int messageNumber = WholeNumber(fields, 2);
    GsvGroup& group = GroupFor(m_gsv, static_cast<uint16_t>(TalkerIndex(source) * 16 + signal));
    // Message 1 restarts the gathering at any time; the last whole cycle stays on show meanwhile.
    if (messageNumber == 1) {
        group.pendingCount = 0;
        group.nextMessage = 1;
    }
    if (messageCount == 0 || messageNumber != group.nextMessage) {
        // A message missing or out of turn: this cycle is not whole.
        group.nextMessage = 0;
        return;
    }
    for (int block = 0; block < satelliteFields / 4; ++block) {
        const int first = 4 + 4 * block;
        const auto number = NumberSatellite(source, WholeNumber(fields, first));
        // A full group drops further satellites, yet the cycle still counts as whole.
        if (!number || group.pendingCount == kGroupSatellites) {
            continue;
        }
        SystemSatellite& satellite = group.pending[group.pendingCount++];
        satellite = {};
        satellite.system = number->system;
        satellite.satellite = number->satellite;
        satellite.elevation = static_cast<uint16_t>(WholeNumber(fields, first + 1));
        satellite.azimuth = static_cast<uint16_t>(WholeNumber(fields, first + 2));
        satellite.snr = static_cast<uint16_t>(WholeNumber(fields, first + 3));
        satellite.positionKnown = !fields.IsEmpty(first + 1) && !fields.IsEmpty(first + 2);
    }
    ++group.nextMessage;
    // Resetting nextMessage keeps a repeated last message from being added twice.
    if (messageNumber == messageCount) {
        group.whole = group.pending;
        group.wholeCount = group.pendingCount;
        group.nextMessage = 0;
        Updated(m_gsv, group, m_gsvUpdates);
        Rebuild();
    }
}

void MultiSystemSky::AddGsa(const NmeaFields& fields, const SatelliteSource& source) {
    constexpr int kFirstSatelliteField = 3;
    constexpr int kSystemIdField = 18;
    SatelliteSource numbered = source;
    // The line's own system id must be set before the loop, since NumberSatellite works from it.
    if (fields.SeparatorCount() - 1 >= kSystemIdField) {
        numbered.systemId = WholeNumber(fields, kSystemIdField);
    }
    std::array<SystemNumber, kUsedPerGsa> used{};
    int usedCount = 0;
    for (int slot = 0; slot < kUsedPerGsa; ++slot) {
        // Accepted numbers are packed to the front, so only the first usedCount entries count.
        if (const auto number =
                NumberSatellite(numbered, WholeNumber(fields, kFirstSatelliteField + slot))) {
            used[usedCount++] = *number;
        }
    }
    // One GSA per system: by its id, its talker, or (a GN line without an id) its satellites.
    int key = numbered.systemId != 0 ? numbered.systemId : TalkerSystemId(source);
    if (key == 0) {
        key = usedCount > 0 ? 16 + static_cast<int>(used[0].system) : 15;
    }
    GsaGroup& group = GroupFor(m_gsa, static_cast<uint16_t>(key));
    group.used = used;
    group.usedCount = usedCount;
    Updated(m_gsa, group, m_gsaUpdates);
    Rebuild();
}

// The update counters run on, which does no harm: only the order of updates is compared.
void MultiSystemSky::Clear() {
    m_gsv = {};
    m_gsa = {};
    m_table = {};
}

// Builds the table in a local copy and stores it in one assignment at the end.
void MultiSystemSky::Rebuild() {
    SkyTable table;
    for (const GsvGroup& group : m_gsv) {
        if (!group.inUse) {
            continue;
        }
        for (int i = 0; i < group.wholeCount; ++i) {
            const SystemSatellite& heard = group.whole[i];
            const auto end = table.entries.begin() + table.count;
            const auto known = std::find_if(table.entries.begin(), end, [&](const auto& s) {
                return s.system == heard.system && s.satellite == heard.satellite;
            });
            if (known == end) {
                // When the table is full new satellites are dropped, but those already in it still
                // take values from later groups.
                if (table.count < kSkyTableSize) {
                    table.entries[table.count++] = heard;
                }
                continue;
            }
            // The same satellite heard on two signals keeps the stronger one: 38 and 42 give 42.
            // Its position comes from the first group that knows it.
            known->snr = std::max(known->snr, heard.snr);
            if (!known->positionKnown && heard.positionKnown) {
                known->elevation = heard.elevation;
                known->azimuth = heard.azimuth;
                known->positionKnown = true;
            }
        }
    }
    // Slot order depends on which group came first, so sorting keeps the satellites in a steady
    // order.
    std::sort(table.entries.begin(), table.entries.begin() + table.count,
              [](const SystemSatellite& a, const SystemSatellite& b) {
                  return a.system != b.system ? a.system < b.system : a.satellite < b.satellite;
              });
    for (int i = 0; i < table.count; ++i) {
        SystemSatellite& satellite = table.entries[i];
        const SystemNumber number{satellite.system, satellite.satellite};
        // System and number must both match. A used satellite that no GSV group lists gets no
        // entry.
        satellite.used = std::any_of(m_gsa.begin(), m_gsa.end(), [&](const GsaGroup& group) {
            return group.inUse &&
                   std::find(group.used.begin(), group.used.begin() + group.usedCount, number) !=
                       group.used.begin() + group.usedCount;
        });
    }
    m_table = table;
}

}  // namespace orbilux
