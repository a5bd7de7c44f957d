/*
 * Gives the reader's modes fixed one-byte values, idle being zero.
 */
#pragma once

#include <cstdint>

namespace orbilux {

enum ReaderMode : uint8_t { ModeIdle = 0, ModeBinary = 1, ModeNmea = 2 };

}  // namespace orbilux
