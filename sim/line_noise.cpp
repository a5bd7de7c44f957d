#include "sim/line_noise.h"

namespace orbilux::sim {

uint8_t LineNoise::Clean(uint8_t byte) {
    if (byte == '$' || (byte == '\n' && m_last == '\r')) {
        byte ^= 0x80;
    }
    m_last = byte;
    return byte;
}

void LineNoise::Scramble(std::vector<uint8_t>& bytes) {
    for (uint8_t& byte : bytes) {
        // Misframed bits: the value depends on the byte and on where the receiving UART's
        // sampling happened to fall.
        const auto jitter = static_cast<uint8_t>(m_random() & 0x1F);
        byte = Clean(static_cast<uint8_t>((byte * 0x2D) ^ 0x5A ^ jitter));
    }
}

std::vector<uint8_t> LineNoise::Garbage(int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(Clean(static_cast<uint8_t>(m_random() & 0xFF)));
    }
    return bytes;
}

}  // namespace orbilux::sim
