#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace orbilux::sim {

// What a host receives from a UART it cannot make sense of: bytes that never form a "$" sentence
// start nor a CR LF line end, so no line a host reads from them is ever taken for a sentence or a
// frame.
class LineNoise {
public:
    explicit LineNoise(uint32_t seed) : m_random(seed) {}

    // Turns bytes sent at one line rate into what a host at another rate makes of them.
    void Scramble(std::vector<uint8_t>& bytes);
    // `count` random bytes, as from a glitch on the line.
    std::vector<uint8_t> Garbage(int count);

private:
    uint8_t Clean(uint8_t byte);

    std::minstd_rand m_random;
    // The last byte handed out, so a CR at the end of one call and an LF at the start of the next
    // cannot meet.
    uint8_t m_last = 0;
};

}  // namespace orbilux::sim
