/*
 * Reads typed numbers leniently, skipping leading blanks and stopping at the first character that
 * is no digit. TypedByte uses the same reading and adds a range check.
 */
#include "protocol/text_to_integer.h"

#include <climits>

namespace orbilux {

long TextToInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, since signed overflow is undefined; LONG_MAX itself still
        // passes.
        if (value > (LONG_MAX - digit) / 10) {
            return negative ? LONG_MIN : LONG_MAX;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::optional<uint8_t> TypedByte(std::string_view text) {
    const long value = TextToInteger(text);
    // A saturated number also fails here.
    if (value < 0 || value > 255) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

}  // namespace orbilux
