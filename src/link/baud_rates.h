#pragma once

#include <array>

namespace orbilux {

// Line rates by baud index; the receiver's rate code 6 (230400) exists only inside message 0x05.
inline constexpr std::array<int, 6> kBaudRates = {4800, 9600, 19200, 38400, 57600, 115200};

inline constexpr bool IsValidBaudIndex(int index) {
    return index >= 0 && index < static_cast<int>(kBaudRates.size());
}

// Index of a line rate in kBaudRates, or -1.
inline constexpr int BaudIndexOf(int rate) {
    for (int i = 0; i < static_cast<int>(kBaudRates.size()); ++i) {
        if (kBaudRates[i] == rate) {
            return i;
        }
    }
    return -1;
}

// Rate codes of message 0x05: the six host rates by their baud index, and the receiver-only
// 230400 as code 6.
inline constexpr std::array<int, 7> kReceiverRates = {4800,  9600,   19200, 38400,
                                                      57600, 115200, 230400};

// The 0x05 rate code of a line rate, or -1.
inline constexpr int ReceiverRateCode(int rate) {
    for (int code = 0; code < static_cast<int>(kReceiverRates.size()); ++code) {
        if (kReceiverRates[code] == rate) {
            return code;
        }
    }
    return -1;
}

}  // namespace orbilux
