/*
 * Counts every line and lets the live status parse it first, because the scatter fix is then read
 * from that parser's working records.
 */
#include "tools/scatter_feed.h"

namespace orbilux {

bool ScatterFeed::Parse(const uint8_t* line, int count) {
    ++m_lines;
    const bool good = m_status.Parse(line, count);
    if (good && NmeaParser::Identify(line, count) == SentenceType::Gga) {
        GeodeticPosition fix;
        if ((m_limit == 0 || m_added < m_limit) && ScatterFixFromGga(m_status.Working().gga, fix)) {
            m_points.AddFix(fix);
            ++m_added;
        }
    }
    return good;
}

}  // namespace orbilux
