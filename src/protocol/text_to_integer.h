#pragma once

#include <string_view>

namespace orbilux {

// Typed numbers: leading blanks skipped, an optional sign, digits up to the first non-digit;
// no digits give 0. Saturates instead of overflowing; callers keep the low-order bytes they need.
long TextToInteger(std::string_view text);

}  // namespace orbilux
