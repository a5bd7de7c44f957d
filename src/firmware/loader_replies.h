#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbilux {

// The loader's NUL-terminated replies.
inline constexpr const char* kReplyOk = "OK";
inline constexpr const char* kReplyEnd = "END";
inline constexpr const char* kReplyFlashWrong = "Error1";
inline constexpr const char* kReplyChecksumWrong = "Error2";
inline constexpr const char* kReplyFlashTestFailed = "Error4";

// Whether the reply in `buffer` is `text`: its letters and the NUL behind them, so "OK" followed
// by more bytes is not "OK".
bool ReplyIs(const uint8_t* buffer, size_t capacity, const char* text);
inline bool ReplyIs(const std::vector<uint8_t>& buffer, const char* text) {
    return ReplyIs(buffer.data(), buffer.size(), text);
}

}  // namespace orbilux
