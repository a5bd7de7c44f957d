// GPSBabel, a GPX and KML reader of its own, reads our GPX and timed KML of real captures back:
// the same points and the RMC times, as the capture's own GGA and RMC fields give them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kml_test_support.h"
#include "tools/track_conversion.h"

namespace orbilux::test {
namespace {

// Asks the shell whether it finds the program, with `command -v` and its output thrown away. The
// name goes into the command unquoted, so pass a plain program name.
bool HaveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Collects what the command writes to standard output; a caller that wants the error text too adds
// `2>&1` itself. `status` is -1 if the pipe can't be opened, otherwise what pclose gives. That is
// a wait status and not the bare exit code, so compare it with 0 and nothing else.
std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    // The loop above has read to the end of the output first, so the program is not cut off while
    // it still writes.
    status = ::pclose(pipe);
    return out;
}

// GPSBabel and the captures end lines with CR LF.
std::string WithoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    return line;
}

// The fields of a line, its line end left off.
std::vector<std::string> Split(const std::string& line, char separator) {
    const std::string text = WithoutLineEnd(line);
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    // getline yields no field behind a final separator: "a,b," would give two fields, and this
    // adds the empty third. An empty line still gives no fields at all.
    if (!text.empty() && text.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

// Date and time stay text, so the comparison also covers how the fraction of a second is written.
struct ReadPoint {
    double latitude = 0;
    double longitude = 0;
    std::string date;  // "2019/03/12"
    std::string time;  // "10:51:53.408" or "10:51:54"
};

// The capture read straight from its text: each GGA with a valid checksum and a fix, dated by
// the RMC line of the same time.
std::vector<ReadPoint> CaptureFixes(const std::string& path) {
    // Keyed by the time field exactly as written, so a GGA finds its date only if its RMC has the
    // same digits. If a time of day comes twice, the later RMC's date stands for both.
    std::map<std::string, std::string> dates;  // RMC time field -> "20yy/mm/dd"
    std::vector<std::pair<std::string, ReadPoint>> fixes;
    std::istringstream in(FileText(path));
    std::string line;
    while (std::getline(in, line)) {
        line = WithoutLineEnd(line);
        // Takes a line only if it starts with '$' and has exactly two characters behind its first
        // '*', the checksum.
        const size_t star = line.find('*');
        if (line.size() < 7 || line[0] != '$' || star == std::string::npos ||
            star + 3 != line.size()) {
            continue;
        }
        // The checksum is the XOR of the bytes between '$' and '*', both left out.
        unsigned sum = 0;
        for (size_t i = 1; i < star; ++i) {
            sum ^= static_cast<unsigned char>(line[i]);
        }
        if (std::strtoul(line.substr(star + 1).c_str(), nullptr, 16) != sum) {
            continue;
        }
        const std::vector<std::string> f = Split(line.substr(0, star), ',');
        if (f[0] == "$GPRMC" && f.size() > 9 && f[9].size() == 6) {
            // The RMC date is day, month, year: "120319" becomes "2019/03/12".
            dates[f[1]] =
                "20" + f[9].substr(4, 2) + "/" + f[9].substr(2, 2) + "/" + f[9].substr(0, 2);
        }
        // Qualities 1 to 6 count as a fix. The length check is needed because these are text
        // comparisons, in which "10" also lies between "1" and "6".
        if (f[0] == "$GPGGA" && f.size() > 9 && f[6] >= "1" && f[6] <= "6" && f[6].size() == 1) {
            const auto degrees = [](const std::string& value, const std::string& hemisphere) {
                const double v = std::stod(value);
                // Degrees and minutes share one number: 2503.1234 gives 25 degrees and 3.1234
                // minutes, so 25 + 3.1234 / 60 = 25.052057.
                const double d = std::floor(v / 100);
                const double result = d + (v - 100 * d) / 60;
                return hemisphere == "S" || hemisphere == "W" ? -result : result;
            };
            ReadPoint point;
            point.latitude = degrees(f[2], f[3]);
            point.longitude = degrees(f[4], f[5]);
            const std::string& t = f[1];
            point.time = t.substr(0, 2) + ":" + t.substr(2, 2) + ":" + t.substr(4, 2);
            // "105153.408" gives ".408" and so 408 ms; rounding keeps a product just under 408
            // from becoming 407. A fraction of zero stays 0 and is left out of the text below, as
            // in "10:51:54".
            const int ms =
                t.size() > 7 ? static_cast<int>(std::lround(std::stod(t.substr(6)) * 1000)) : 0;
            if (ms != 0) {
                char fraction[8];
                std::snprintf(fraction, sizeof fraction, ".%03d", ms);
                point.time += fraction;
            }
            fixes.emplace_back(t, point);
        }
    }
    std::vector<ReadPoint> points;
    // Dates are filled in after the whole capture is read, because an RMC may follow the GGA of
    // its time. Without one the date is "?", which equals no real date and so fails the
    // comparison.
    for (auto& [time, point] : fixes) {
        point.date = dates.count(time) != 0 ? dates[time] : "?";
        points.push_back(point);
    }
    return points;
}

// GPSBabel's reading of `file` as `format`, its tracks as points.
std::vector<ReadPoint> BabelPoints(const std::string& format, const std::string& file) {
    int status = 0;
    // TZ=UTC keeps the machine's time zone out of the times. Error output is merged in, so a
    // failure shows GPSBabel's own message.
    const std::string csv = RunCommand(
        "TZ=UTC gpsbabel -t -i " + format + " -f '" + file + "' -o unicsv -F - 2>&1", status);
    EXPECT_EQ(status, 0) << csv;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = Split(line, ',');
    // Columns are found by their header name, so their order doesn't matter.
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < header.size(); ++i) {
        column[header[i]] = i;
    }
    for (const char* name : {"Latitude", "Longitude", "Date", "Time"}) {
        EXPECT_EQ(column.count(name), 1u) << name << " missing from: " << csv.substr(0, 200);
        // Going on would be wrong: `column[name]` would insert 0 for the missing name and read the
        // first column in its place.
        if (column.count(name) == 0) {
            return {};
        }
    }
    std::vector<ReadPoint> points;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Split(line, ',');
        // Skips lines that are no full row. A point lost this way shows up in the caller's
        // comparison of the counts.
        if (f.size() != header.size()) {
            continue;
        }
        points.push_back({std::stod(f[column["Latitude"]]), std::stod(f[column["Longitude"]]),
                          f[column["Date"]], f[column["Time"]]});
    }
    return points;
}

TEST(GpxRoundTrip, GpsBabelReadsTheSamePointsAndTimes) {
    if (!HaveProgram("gpsbabel")) {
        GTEST_SKIP() << "gpsbabel is not installed (Debian package gpsbabel)";
    }
    KmlTempFolder folder;
    const std::filesystem::path captures = std::filesystem::path(ORBILUX_TEST_DATA) / "nmea";
    // A GPS fix at 1 Hz with a fraction in the time, DGPS at 2 Hz with eight decimals of minutes
    // in the western hemisphere, and a long flight with outages.
    for (const char* capture :
         {"gpsd__telit-he910.log", "gpsd__cat-ms352.log", "aerorust__nmea1.log"}) {
        SCOPED_TRACE(capture);
        const std::vector<ReadPoint> expected = CaptureFixes(captures / capture);
        // Keeps the test from passing on a capture that gave next to nothing to compare.
        ASSERT_GT(expected.size(), 10u);
        const auto gpx = folder / (std::string(capture) + ".gpx");
        const auto kml = folder / (std::string(capture) + ".kml");
        ASSERT_TRUE(
            ConvertNmeaToTrack(captures / capture, gpx, TrackOutput{TrackFormat::Gpx}).Ok());
        ASSERT_TRUE(
            ConvertNmeaToTrack(captures / capture, kml, TrackOutput{TrackFormat::TimedKml}).Ok());
        // An extra check that both files are well-formed XML, left out where xmllint is not
        // installed.
        if (HaveProgram("xmllint")) {
            int status = 0;
            const std::string out = RunCommand(
                "xmllint --noout '" + gpx.string() + "' '" + kml.string() + "' 2>&1", status);
            EXPECT_EQ(status, 0) << out;
        }
        for (const auto& [format, file] : {std::pair{"gpx", gpx}, std::pair{"kml", kml}}) {
            const std::vector<ReadPoint> read = BabelPoints(format, file);
            // Must stop here on a mismatch, since the loop below uses one index for both lists.
            ASSERT_EQ(read.size(), expected.size()) << format;
            for (size_t i = 0; i < read.size(); ++i) {
                // A millionth of a degree of latitude is about 0.11 m on the ground. Dates and
                // times must match to the character.
                EXPECT_NEAR(read[i].latitude, expected[i].latitude, 1e-6) << format << " " << i;
                EXPECT_NEAR(read[i].longitude, expected[i].longitude, 1e-6) << format << " " << i;
                EXPECT_EQ(read[i].date, expected[i].date) << format << " " << i;
                EXPECT_EQ(read[i].time, expected[i].time) << format << " " << i;
            }
        }
    }
}

}  // namespace
}  // namespace orbilux::test
