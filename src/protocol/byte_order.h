#pragma once

#include <cstdint>
#include <vector>

namespace orbilux {

// The receiver sends wider integers most significant byte first; signed ones as two's
// complement, so callers cast to the unsigned type of the field's width.
inline void PutBigEndian16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

inline void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    PutBigEndian16(out, static_cast<uint16_t>(value >> 16));
    PutBigEndian16(out, static_cast<uint16_t>(value & 0xFFFF));
}

inline uint16_t GetBigEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline uint32_t GetBigEndian32(const uint8_t* bytes) {
    return (uint32_t{GetBigEndian16(bytes)} << 16) | GetBigEndian16(bytes + 2);
}

}  // namespace orbilux
