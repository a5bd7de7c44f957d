#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orbilux {

// Cuts A0 A1 frames out of a byte stream by their length field, never by line ends: a payload may
// hold 0D 0A (a version dated October 2013, a checksum 0x0D0A, a navigation value).
//
// A frame starts at A0 A1 with a 16-bit big-endian length of 1 to the caller's maximum; a larger
// length is no frame start. The frame is good when the XOR of the payload matches the byte behind
// it and CR LF follow. Bytes outside frames (NMEA, noise) are skipped, and after a failed frame the
// search resumes at the byte after its A0, so a cut frame costs only itself and the good frame
// that its false length swallowed is still found. Each byte starts at most one candidate and a
// candidate costs at most one maximum frame, so the work is linear in the bytes fed; nothing is
// waited for: a frame split by a pause is simply completed by the next bytes.
class FrameAssembler {
public:
    // The frame around a payload: A0 A1, two length bytes, payload, checksum, CR, LF.
    static constexpr size_t kFrameOverhead = 7;

    explicit FrameAssembler(size_t maxPayload) : m_maxPayload(maxPayload) {}

    // Adds bytes read from the link.
    void Append(const uint8_t* data, size_t length);
    // Moves the next good frame, whole from A0 to LF, into `frame`; false when the bytes so far
    // complete none (the frame begun, if any, waits for more).
    bool NextFrame(std::vector<uint8_t>& frame);
    // Adds bytes and appends the payload of every good frame they complete to `payloads`.
    void Feed(const uint8_t* data, size_t length, std::vector<std::vector<uint8_t>>& payloads);
    // The sender went quiet mid-frame: gives up on the frame begun and appends the payload of any
    // good frame that sat behind its start.
    void Expire(std::vector<std::vector<uint8_t>>& payloads);
    // The sender paused (a read ran dry). A frame begun but cut short may be waiting for bytes
    // that will never come while a good frame sits behind its start: then the cut one is given up
    // so that NextFrame finds the good one. A frame only paused has no good frame inside it and
    // is kept. Returns whether a frame was given up.
    bool GiveUpCutFrame();
    // Forgets every byte held (the input was purged or the port reopened).
    void Clear();
    // Bytes held that may still become a frame.
    bool HasPartial() const { return m_head < m_buffer.size(); }
    size_t MaxPayload() const { return m_maxPayload; }

    // From now on, bytes outside good frames are watched for a line that begins with `prefix`
    // (a receiver back at NMEA text after a binary transfer); the watch starts at a line start.
    void WatchLineStart(std::string prefix);
    bool LineStartSeen() const { return m_lineStartSeen; }
    // Frame starts (A0 A1 and a length in range) whose checksum or line end was wrong, each
    // counted once: a false start inside a broken frame counted before is not counted again.
    int BrokenFrames() const { return m_brokenFrames; }

private:
    enum class Candidate { Good, Bad, Incomplete };
    // Judges the candidate at `start`, which holds A0.
    Candidate Judge(size_t start, size_t& frameLength) const;
    // The first A0 at or after `from`; the buffer's size when there is none.
    size_t FindStart(size_t from) const;
    void Compact();
    // The watch of WatchLineStart over bytes that no good frame holds.
    void WatchText(size_t from, size_t to);

    size_t m_maxPayload;
    std::vector<uint8_t> m_buffer;
    // Bytes before m_head are consumed; the buffer is compacted once they outweigh the rest.
    size_t m_head = 0;
    std::string m_linePrefix;
    size_t m_prefixMatched = 0;
    bool m_atLineStart = true;
    bool m_lineStartSeen = false;
    int m_brokenFrames = 0;
    // Buffer index up to which the last broken frame reached.
    size_t m_brokenUntil = 0;
};

}  // namespace orbilux
