#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "link/user_interface.h"
#include "support/file_text.h"

namespace orbilux::test {

// "$GPxxx,...": the body without '*'; returns it with '*' and its upper-case checksum.
inline std::string WithChecksum(std::string_view body) {
    uint8_t sum = 0;
    for (size_t i = 1; i < body.size(); ++i) {
        sum ^= static_cast<uint8_t>(body[i]);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return std::string(body) + tail;
}

// Hands one sentence to `sink` as the serial reader would: CR counted, LF behind it.
template <typename Sink>
bool FeedSentence(Sink& sink, std::string_view sentence) {
    std::string line(sentence);
    line += "\r\n";
    return sink.Parse(reinterpret_cast<const uint8_t*>(line.data()),
                      static_cast<int>(line.size()) - 1);
}

inline std::filesystem::path CaptureFolder() {
    return std::filesystem::path(ORBILUX_TEST_DATA) / "nmea";
}

// Every receiver capture, by file name.
inline std::vector<std::string> CaptureNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(CaptureFolder())) {
        if (entry.path().extension() == ".log") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A capture's file name as a test name: without the "gpsd__" prefix and ".log", other characters
// than letters and digits as '_'.
inline std::string CaptureTestName(std::string_view file) {
    std::string name(file.substr(0, file.find(".log")));
    if (name.rfind("gpsd__", 0) == 0) {
        name.erase(0, 6);
    }
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// Keeps the latest text of every View field and how many times each was written.
class ViewFieldRecorder : public NullUserInterface {
public:
    void SetViewField(ViewField field, const std::string& text) override {
        fields[field] = text;
        order.push_back(field);
    }

    std::map<ViewField, std::string> fields;
    std::vector<ViewField> order;
};

}  // namespace orbilux::test
