/*
 * Builds and recognises the expected file names, and turns raw listing text into names fit to
 * compare, store or print, without keeping any state.
 */
#include "ephemeris/ftp_names.h"

#include <cstdio>

namespace orbilux {

std::string PredictedFileName(int number) {
    char text[32];
    std::snprintf(text, sizeof text, "Ephemeris%02d.log", number);
    return text;
}

// Compares with each generated name, so only the exact spelling counts: "Ephemeris07.log" gives 7,
// "Ephemeris7.log" gives 0.
int PredictedFileNumber(const std::string& name) {
    for (int number = 1; number <= kPredictedFileCount; ++number) {
        if (name == PredictedFileName(number)) {
            return number;
        }
    }
    return 0;
}

std::vector<std::string> SplitListing(std::string_view text) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // A last line without LF still counts as an entry.
            end = text.size();
        }
        std::string_view entry = text.substr(start, end - start);
        // The CR goes before the empty test, so a bare CR LF line is dropped as well.
        if (!entry.empty() && entry.back() == '\r') {
            entry.remove_suffix(1);
        }
        if (!entry.empty()) {
            entries.emplace_back(entry);
        }
        start = end + 1;
    }
    return entries;
}

std::string ListingEntryName(const std::string& entry) {
    const size_t slash = entry.rfind('/');
    return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        // Where char is signed, a byte such as 0xE9 would be negative without the cast and pass
        // for a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string EscapedName(const std::string& name) {
    std::string text;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Escaping the backslash too keeps a literal "\x0A" in a name distinct from an escaped
        // line feed.
        if (byte < 0x20 || byte > 0x7E || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace orbilux
