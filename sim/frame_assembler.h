#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbilux::sim {

// Cuts A0 A1 frames out of the byte stream a host sends. Bytes outside frames, frames with a wrong
// checksum or a missing CR LF are skipped, and the search resumes at the next A0 A1.
class FrameAssembler {
public:
    // Longer declared lengths are taken for noise rather than waited for.
    static constexpr size_t kMaxPayload = 4096;

    // Adds bytes and appends the payload of every frame they complete to `payloads`.
    void Feed(const uint8_t* data, size_t length, std::vector<std::vector<uint8_t>>& payloads);
    // The host went quiet mid-frame: gives up on the frame begun and finds any complete frame
    // that sat behind its start.
    void Expire(std::vector<std::vector<uint8_t>>& payloads);
    bool HasPartial() const { return !m_buffer.empty(); }

private:
    void Scan(std::vector<std::vector<uint8_t>>& payloads);

    std::vector<uint8_t> m_buffer;
};

}  // namespace orbilux::sim
