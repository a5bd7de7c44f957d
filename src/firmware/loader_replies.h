#pragma once

#include <cstdint>
#include <vector>

namespace orbilux {

class LinkController;

// The loader's NUL-terminated replies.
inline constexpr const char* kReplyOk = "OK";
inline constexpr const char* kReplyEnd = "END";
inline constexpr const char* kReplyFlashWrong = "Error1";
inline constexpr const char* kReplyChecksumWrong = "Error2";
inline constexpr const char* kReplyFlashTestFailed = "Error4";

// Whether the reply in `buffer` is `text`: its letters and the NUL behind them, so "OK" followed
// by more bytes is not "OK".
bool ReplyIs(const std::vector<uint8_t>& buffer, const char* text);

// Reads one reply into `buffer`, zeroed first, keeping its last byte a NUL. Returns the count;
// 0 when nothing came within one read's polls (about 200 ms) or the port is closed.
int ReadLoaderReply(LinkController& link, std::vector<uint8_t>& buffer);

}  // namespace orbilux
