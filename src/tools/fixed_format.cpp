/*
 * Writes doubles as fixed-point text through a fast integer path, with std::to_chars as the
 * fallback. PutFixed scales the value to a whole number, proves the rounding was clear-cut and
 * prints the digits; PutTrimmed calls it and then cuts the fraction back in place. Neither writes
 * a terminating zero, so the returned end is the only mark of the length.
 */
#include "tools/fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace orbilux {

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
// Scaled values below this are exact integers in a double and fit an int64.
constexpr double kExactLimit = 4503599627370496.0;  // 2^52

}  // namespace

char* PutFixed(char* at, char* end, double value, int precision) {
    const bool usual = precision >= 0 && precision <= 9 && std::isfinite(value);
    if (usual) {
        const double scale = kPowersOfTen[precision];
        const double magnitude = std::fabs(value);
        const double scaled = magnitude * scale;
        if (scaled < kExactLimit) {
            const double rounded = std::nearbyint(scaled);
            // The exact product's distance from `rounded`, with one rounding only.
            const double residual = std::fma(magnitude, scale, -rounded);
            // A product near a tie cannot be settled here: 0.125 at precision 2 scales to 12.5,
            // leaves a residual of 0.5 and takes the fallback.
            if (std::fabs(residual) < 0.5 - 1e-6) {
                auto digits = static_cast<uint64_t>(rounded);
                if (std::signbit(value)) {
                    *at++ = '-';
                }
                const auto unit = static_cast<uint64_t>(scale);
                at = std::to_chars(at, end, digits / unit).ptr;
                if (precision > 0) {
                    *at++ = '.';
                    uint64_t fraction = digits % unit;
                    // Filling from the right keeps leading zeros: 1.05 at precision 2 gives digits
                    // 105, fraction 5 and the text "05".
                    for (int i = precision - 1; i >= 0; --i) {
                        at[i] = static_cast<char>('0' + fraction % 10);
                        fraction /= 10;
                    }
                    at += precision;
                }
                return at;
            }
        }
    }
    return std::to_chars(at, end, value, std::chars_format::fixed, precision).ptr;
}

char* PutTrimmed(char* at, char* end, double value, int precision) {
    char* const start = at;
    at = PutFixed(at, end, value, precision);
    char* point = start;
    while (point < at && *point != '.') {
        ++point;
    }
    // Without a point the zeros belong to the integer, so "100" must stay whole.
    if (point == at) {
        return at;
    }
    // The point stops this loop at the latest: "102.00" shrinks to "102." and then loses the
    // point.
    while (at[-1] == '0') {
        --at;
    }
    if (at[-1] == '.') {
        --at;
    }
    // "-0" is no figure a reader expects.
    if (at - start == 2 && start[0] == '-' && start[1] == '0') {
        start[0] = '0';
        return start + 1;
    }
    return at;
}

}  // namespace orbilux
