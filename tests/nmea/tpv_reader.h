/*
 * Reads reference positions from a regression file into a map keyed by time of day, so that a test
 * can look up the reports for a given moment.
 */
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>

namespace orbilux::test {

// The position report of a regression file's JSON line ("class":"TPV"): degrees and metres.
struct TpvReport {
    // A field stays empty when the line lacks it, which keeps a missing value apart from a real 0.
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
};

// 12:35:19.5 becomes 45319500. Rounding matters because a decimal second times 1000 can fall just
// below the whole millisecond.
inline long long MillisecondsOfDay(int hour, int minute, double second) {
    return hour * 3600000LL + minute * 60000LL + std::llround(second * 1000);
}

// The timed TPV reports of a .chk file by time of day; several may share one time.
inline std::multimap<long long, TpvReport> ReadTimedTpvReports(const std::filesystem::path& path) {
    // Captures only the clock part of a UTC time; the date is dropped, so equal times on different
    // days share a key.
    static const std::regex kTime(R"("time":"\d{4}-\d\d-\d\dT(\d\d):(\d\d):(\d\d(?:\.\d+)?)Z")");
    static const std::regex kLatitude(R"("lat":(-?[0-9.]+))");
    static const std::regex kLongitude(R"("lon":(-?[0-9.]+))");
    static const std::regex kAltitude(R"("alt":(-?[0-9.]+))");
    auto number = [](const std::string& line, const std::regex& pattern) -> std::optional<double> {
        std::smatch match;
        if (std::regex_search(line, match, pattern)) {
            return std::stod(match[1]);
        }
        return std::nullopt;
    };

    std::multimap<long long, TpvReport> reports;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // Lines of other classes, and TPV lines without a matching time, are skipped.
        std::smatch time;
        if (line.find(R"("class":"TPV")") == std::string::npos ||
            !std::regex_search(line, time, kTime)) {
            continue;
        }
        const long long key =
            MillisecondsOfDay(std::stoi(time[1]), std::stoi(time[2]), std::stod(time[3]));
        reports.emplace(key, TpvReport{number(line, kLatitude), number(line, kLongitude),
                                       number(line, kAltitude)});
    }
    return reports;
}

}  // namespace orbilux::test
