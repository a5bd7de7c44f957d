/*
 * Collects link bytes in one buffer and cuts checked frames out of it. Append and Feed add at the
 * end; NextFrame moves m_head from one A0 to the next, has Judge decide on each, and stops at a
 * good frame or an unfinished one. Bytes it passes over go through WatchText, which looks for the
 * watched line prefix. Expire and GiveUpCutFrame get past a frame begun that may never be
 * completed, and Compact drops consumed bytes, shifting the buffer indices to match.
 */
#include "link/frame_assembler.h"

#include <cstring>

namespace orbilux {

namespace {

constexpr uint8_t kStart1 = 0xA0;
constexpr uint8_t kStart2 = 0xA1;

}  // namespace

void FrameAssembler::Append(const uint8_t* data, size_t length) {
    m_buffer.insert(m_buffer.end(), data, data + length);
}

size_t FrameAssembler::FindStart(size_t from) const {
    if (from >= m_buffer.size()) {
        return m_buffer.size();
    }
    const void* start = std::memchr(m_buffer.data() + from, kStart1, m_buffer.size() - from);
    return start == nullptr
               ? m_buffer.size()
               : static_cast<size_t>(static_cast<const uint8_t*>(start) - m_buffer.data());
}

FrameAssembler::Candidate FrameAssembler::Judge(size_t start, size_t& frameLength) const {
    const size_t held = m_buffer.size() - start;
    const uint8_t* at = m_buffer.data() + start;
    if (held < 2) {
        return Candidate::Incomplete;
    }
    if (at[1] != kStart2) {
        return Candidate::Bad;
    }
    if (held < 4) {
        return Candidate::Incomplete;
    }
    const size_t length = (size_t{at[2]} << 8) | at[3];
    if (length == 0 || length > m_maxPayload) {
        return Candidate::Bad;
    }
    // Set before the remaining checks, because NextFrame takes Bad with a nonzero frameLength as a
    // broken frame and with zero as a mere false start. Length bytes 00 02 give 9: checksum at 6,
    // CR LF at 7 and 8.
    frameLength = length + kFrameOverhead;
    if (held < frameLength) {
        return Candidate::Incomplete;
    }
    // The line end first: it refuses most false starts without the XOR.
    if (at[length + 5] != 0x0D || at[length + 6] != 0x0A) {
        return Candidate::Bad;
    }
    uint8_t checksum = 0;
    for (size_t i = 0; i < length; ++i) {
        checksum ^= at[4 + i];
    }
    return checksum == at[4 + length] ? Candidate::Good : Candidate::Bad;
}

bool FrameAssembler::NextFrame(std::vector<uint8_t>& frame) {
    while (m_head < m_buffer.size()) {
        const size_t textFrom = m_head;
        m_head = FindStart(m_head);
        WatchText(textFrom, m_head);
        if (m_head == m_buffer.size()) {
            break;
        }
        size_t frameLength = 0;
        const Candidate candidate = Judge(m_head, frameLength);
        if (candidate == Candidate::Incomplete) {
            // m_head stays on this A0, so the next call judges the same candidate again with more
            // bytes.
            break;
        }
        if (candidate == Candidate::Bad) {
            // A length in range was read: a frame, broken on the way.
            if (frameLength > 0 && m_head >= m_brokenUntil) {
                ++m_brokenFrames;
                // A broken frame at 10 with payload length 20 reaches to 37; a false start at 15
                // is then not counted, one at 37 is.
                m_brokenUntil = m_head + frameLength;
            }
            WatchText(m_head, m_head + 1);
            ++m_head;
            continue;
        }
        const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_head);
        frame.assign(begin, begin + static_cast<std::ptrdiff_t>(frameLength));
        m_head += frameLength;
        // The frame ended in CR LF, so text right behind it begins a line.
        m_atLineStart = true;
        m_prefixMatched = 0;
        // Only after the copy above, since this may clear or shift the buffer.
        Compact();
        return true;
    }
    Compact();
    return false;
}

void FrameAssembler::Feed(const uint8_t* data, size_t length,
                          std::vector<std::vector<uint8_t>>& payloads) {
    Append(data, length);
    std::vector<uint8_t> frame;
    while (NextFrame(frame)) {
        // Drops A0 A1 and the length in front, checksum and CR LF behind.
        payloads.emplace_back(frame.begin() + 4, frame.end() - 3);
    }
}

void FrameAssembler::Expire(std::vector<std::vector<uint8_t>>& payloads) {
    std::vector<uint8_t> frame;
    for (;;) {
        while (NextFrame(frame)) {
            payloads.emplace_back(frame.begin() + 4, frame.end() - 3);
        }
        if (!HasPartial()) {
            break;
        }
        // NextFrame left m_head on the A0 of the frame begun: give that one up.
        ++m_head;
    }
}

bool FrameAssembler::GiveUpCutFrame() {
    if (!HasPartial()) {
        return false;
    }
    // Looks ahead without moving m_head, so a frame that is only paused stays intact when no good
    // one is found.
    for (size_t start = FindStart(m_head + 1); start < m_buffer.size();
         start = FindStart(start + 1)) {
        size_t frameLength = 0;
        if (Judge(start, frameLength) == Candidate::Good) {
            m_head = start;
            return true;
        }
    }
    return false;
}

void FrameAssembler::Clear() {
    m_buffer.clear();
    m_head = 0;
    m_brokenUntil = 0;
}

void FrameAssembler::Compact() {
    if (m_head == m_buffer.size()) {
        m_brokenUntil = m_brokenUntil > m_head ? m_brokenUntil - m_head : 0;
        m_buffer.clear();
        m_head = 0;
    } else if (m_head > 0 && m_head >= m_buffer.size() / 2) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_brokenUntil = m_brokenUntil > m_head ? m_brokenUntil - m_head : 0;
        m_head = 0;
    }
}

void FrameAssembler::WatchLineStart(std::string prefix) {
    m_linePrefix = std::move(prefix);
    m_prefixMatched = 0;
    m_atLineStart = true;
    m_lineStartSeen = false;
}

void FrameAssembler::WatchText(size_t from, size_t to) {
    if (m_linePrefix.empty() || m_lineStartSeen) {
        return;
    }
    for (size_t i = from; i < to && !m_lineStartSeen; ++i) {
        const auto byte = static_cast<char>(m_buffer[i]);
        // The match state lives in members, so a prefix split between two reads still matches. A
        // first character counts only at a line start.
        if ((m_prefixMatched > 0 || m_atLineStart) && byte == m_linePrefix[m_prefixMatched]) {
            m_lineStartSeen = ++m_prefixMatched == m_linePrefix.size();
            m_atLineStart = false;
            continue;
        }
        m_prefixMatched = 0;
        m_atLineStart = byte == '\n';
    }
}

}  // namespace orbilux
