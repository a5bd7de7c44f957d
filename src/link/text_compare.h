#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace orbilux {

// Words a user types (option and setting values, colour and format names) match in any case.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace orbilux
