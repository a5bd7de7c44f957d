#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orbilux {

// Typed numbers: leading blanks skipped, an optional sign, digits up to the first non-digit;
// no digits give 0. Saturates instead of overflowing; callers keep the low-order bytes they need.
long TextToInteger(std::string_view text);

// A typed number for a one-byte field by that rule ("" gives 0, "5.9" gives 5); nullopt when it
// is outside 0-255, which a byte would only wrap.
std::optional<uint8_t> TypedByte(std::string_view text);

}  // namespace orbilux
