/*
 * Compares a reply with a text and its NUL, never reading past the given capacity.
 */
#include "firmware/loader_replies.h"

#include <cstring>

namespace orbilux {

bool ReplyIs(const uint8_t* buffer, size_t capacity, const char* text) {
    const size_t length = std::strlen(text) + 1;
    return capacity >= length && std::memcmp(buffer, text, length) == 0;
}

}  // namespace orbilux
