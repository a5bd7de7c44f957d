/*
 * Collects raw bytes in one buffer and cuts checked payloads out of it. Feed appends and scans;
 * Scan stops when the frame at the front is still incomplete, leaving it for the next Feed. Expire
 * is for the caller that decides no more bytes are coming.
 */
#include "sim/frame_assembler.h"

#include <algorithm>

namespace orbilux::sim {

void FrameAssembler::Feed(const uint8_t* data, size_t length,
                          std::vector<std::vector<uint8_t>>& payloads) {
    m_buffer.insert(m_buffer.end(), data, data + length);
    Scan(payloads);
}

void FrameAssembler::Expire(std::vector<std::vector<uint8_t>>& payloads) {
    while (!m_buffer.empty()) {
        // Losing its first byte breaks the stuck frame, so Scan can look further in; the loop ends
        // with the buffer empty.
        m_buffer.erase(m_buffer.begin());
        Scan(payloads);
    }
}

void FrameAssembler::Scan(std::vector<std::vector<uint8_t>>& payloads) {
    while (!m_buffer.empty()) {
        // Skip to the next A0 A1 (a trailing A0 may be the first half of one).
        size_t start = 0;
        while (start < m_buffer.size() &&
               !(m_buffer[start] == 0xA0 &&
                 (start + 1 == m_buffer.size() || m_buffer[start + 1] == 0xA1))) {
            ++start;
        }
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(start));
        if (m_buffer.size() < 4) {
            return;
        }
        // High byte first: 01 02 means 258.
        const size_t length = (static_cast<size_t>(m_buffer[2]) << 8) | m_buffer[3];
        if (length == 0 || length > kMaxPayload) {
            m_buffer.erase(m_buffer.begin());
            continue;
        }
        // The 7 are two start bytes, two length bytes, the checksum, CR and LF.
        if (m_buffer.size() < length + 7) {
            return;
        }
        uint8_t checksum = 0;
        for (size_t i = 0; i < length; ++i) {
            checksum ^= m_buffer[4 + i];
        }
        if (checksum != m_buffer[4 + length] || m_buffer[5 + length] != 0x0D ||
            m_buffer[6 + length] != 0x0A) {
            // Only the A0 goes, because a real frame may begin inside the rejected one.
            m_buffer.erase(m_buffer.begin());
            continue;
        }
        payloads.emplace_back(m_buffer.begin() + 4,
                              m_buffer.begin() + 4 + static_cast<std::ptrdiff_t>(length));
        m_buffer.erase(m_buffer.begin(),
                       m_buffer.begin() + static_cast<std::ptrdiff_t>(length + 7));
    }
}

}  // namespace orbilux::sim
