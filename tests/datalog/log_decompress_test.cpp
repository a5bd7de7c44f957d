/*
 * Turns binary logs into text, KML and GPX with DecompressLog and compares the results with
 * expected files kept beside the sample logs. The GPX output is checked against the text table
 * instead, row by row. Other cases build a long log to test reading in chunks, and force failures
 * to see that the error names the file, that no stray output stays and that the log is unchanged.
 * LogCalendarOf, the conversion from week and seconds to a UTC date, is checked on its own at the
 * end.
 */
#include "datalog/log_decompress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "datalog/log_format.h"
#include "support/file_text.h"

namespace orbilux::test {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of the statement, so the file is complete when
// this returns.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The build supplies the test data folder as a macro. Next to each log lie its expected outputs,
// such as examples.log.txt and examples.log.kml.
const fs::path kLogs = fs::path(ORBILUX_TEST_DATA) / "datalog";

// Gives each test a folder of its own, named by process id and test name, so tests running in
// parallel do not meet.
class LogDecompressTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() /
                   ("orbilux-decompress-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that broke off may have left a folder with the same process id and test name
        // behind.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    // Write permission is restored first, because files in a folder without it cannot normally be
    // deleted and remove_all would throw.
    void TearDown() override {
        ::chmod(m_folder.c_str(), 0755);
        fs::remove_all(m_folder);
    }
    fs::path m_folder;
};

TEST_F(LogDecompressTest, HandMadeLogsGiveTheirExpectedTextAndTrack) {
    struct Case {
        const char* log;
        int64_t fixes;
        int64_t skipped;
        bool cut;
    };
    // Difference records before the first full record have no position to build on, so
    // starts_with_difference skips four and then gives two fixes. A cut log is still a success:
    // the fixes before the cut are kept and only the flag tells of it. A log without any fix
    // succeeds too.
    const Case cases[] = {
        {"examples", 6, 0, false},
        {"calendar", 5, 0, false},
        {"starts_with_difference", 2, 4, false},
        {"cut", 2, 0, true},
        {"empty", 0, 0, false},
        {"ff_first", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const fs::path log = kLogs / (std::string(c.log) + ".log");
        // Read before the run, to show afterwards that decompressing left its input as it was.
        const std::string logBytes = FileText(log);
        const fs::path text = m_folder / (std::string(c.log) + ".txt");
        const fs::path kml = m_folder / (std::string(c.log) + ".kml");
        const LogDecompressResult result = DecompressLog(log, text, kml);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.fixes, c.fixes);
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(result.cut, c.cut);
        EXPECT_EQ(FileText(text), FileText(log.string() + ".txt"));
        EXPECT_EQ(FileText(kml), FileText(log.string() + ".kml"));
        EXPECT_EQ(FileText(log), logBytes);
    }
}

// The GPX track has a point per line of the text table, at its position and its date and time
// (the table's month/day/year h:m:s), with the KML left out when only GPX is asked for.
TEST_F(LogDecompressTest, TheGpxTrackFollowsTheTextTable) {
    for (const char* name : {"examples", "calendar", "cut"}) {
        SCOPED_TRACE(name);
        const fs::path log = kLogs / (std::string(name) + ".log");
        const fs::path text = m_folder / (std::string(name) + ".txt");
        const fs::path gpx = m_folder / (std::string(name) + ".gpx");
        const LogDecompressResult result = DecompressLog(log, LogOutputs{text, {}, gpx});
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(FileText(text), FileText(log.string() + ".txt"));
        EXPECT_FALSE(fs::exists(m_folder / (std::string(name) + ".kml")));

        std::istringstream table(FileText(text));
        std::string line;
        // Drops the heading line, so that the first point meets the first row of data.
        std::getline(table, line);
        const std::string document = FileText(gpx);
        // Groups 1 and 2 are latitude and longitude, 3 to 5 year, month and day, 6 to 8 hour,
        // minute and second. The elevation must be there but is not compared.
        const std::regex point(
            "<trkpt lat=\"([-0-9.]+)\" lon=\"([-0-9.]+)\"><ele>[-0-9.]+</ele>"
            "<time>(\\d+)-(\\d+)-(\\d+)T(\\d+):(\\d+):(\\d+)Z</time></trkpt>");
        // The iterator refers to both the document and the regex, so they have to outlive it;
        // neither may be a temporary.
        auto it = std::sregex_iterator(document.begin(), document.end(), point);
        int64_t points = 0;
        // Stops at the shorter of the two lists. The checks after the loop catch the difference:
        // missing points make the count too small, and surplus points leave the iterator short of
        // its end.
        for (; it != std::sregex_iterator() && std::getline(table, line); ++it, ++points) {
            std::istringstream fields(line);
            std::string week, tow, time, date, skip;
            double longitude = 0;
            double latitude = 0;
            fields >> week >> tow >> time >> date;
            // Seven columns lie between the date and the position, so longitude and latitude are
            // the 12th and 13th, in the opposite order to the GPX attributes.
            for (int i = 0; i < 7; ++i) {
                fields >> skip;
            }
            fields >> longitude >> latitude;
            const std::smatch& m = *it;
            // Allows for rounding, up to half a unit in the fourth decimal.
            EXPECT_NEAR(std::stod(m[1]), latitude, 5e-5) << line;
            EXPECT_NEAR(std::stod(m[2]), longitude, 5e-5) << line;
            // Going through stoi drops the leading zeros that GPX has and the table lacks:
            // 2008-02-29 becomes 2/29/2008, and 00:05:09 becomes 0:5:9.
            EXPECT_EQ(std::to_string(std::stoi(m[4])) + "/" + std::to_string(std::stoi(m[5])) +
                          "/" + m[3].str(),
                      date);
            EXPECT_EQ(std::to_string(std::stoi(m[6])) + ":" + std::to_string(std::stoi(m[7])) +
                          ":" + std::to_string(std::stoi(m[8])),
                      time);
        }
        EXPECT_EQ(points, result.fixes);
        EXPECT_EQ(it, std::sregex_iterator());
        // The closing tag has to be there for the cut log as well.
        EXPECT_TRUE(document.ends_with("</gpx>\r\n"));
    }
}

TEST_F(LogDecompressTest, DefaultOutputsSitBesideTheLog) {
    const fs::path log = m_folder / "Data.log";
    // Works on a copy because the default outputs land in the log's own folder, which would
    // otherwise be the test data.
    fs::copy_file(kLogs / "examples.log", log);
    EXPECT_EQ(DefaultLogTextPath(log.string()), (m_folder / "Data.logg").string());
    EXPECT_EQ(DefaultLogKmlPath(log.string()), (m_folder / "Data.logg.kml").string());
    const LogDecompressResult result =
        DecompressLog(log, DefaultLogTextPath(log), DefaultLogKmlPath(log));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(FileText(m_folder / "Data.logg"), FileText(kLogs / "examples.log.txt"));
    EXPECT_EQ(FileText(m_folder / "Data.logg.kml"), FileText(kLogs / "examples.log.kml"));
}

// Records longer than the read chunk's tail: the chunk boundary must never split a record.
TEST_F(LogDecompressTest, RecordsAcrossReadChunksStayWhole) {
    // cut.log opens with a full record and a difference record, which serve as the building blocks
    // here.
    const std::string full = FileText(kLogs / "cut.log").substr(0, kLogFullRecordBytes);
    const std::string difference =
        FileText(kLogs / "cut.log").substr(kLogFullRecordBytes, kLogDifferenceRecordBytes);
    // 2 MiB + a little, in records of 18 and 8 bytes: chunk edges fall inside records.
    std::string log = full;
    int64_t records = 1;
    // One full record and 60 differences make 18 + 60 * 8 = 498 bytes. 1 MiB is 2105 of these
    // blocks and 286 bytes; past the full record that leaves 268, or 33.5 difference records, so
    // that offset lies inside a record.
    while (log.size() < (2u << 20) + 100) {
        log += records % 61 == 0 ? full : difference;
        ++records;
    }
    WriteFile(m_folder / "long.log", log);
    const LogDecompressResult result =
        DecompressLog(m_folder / "long.log", m_folder / "long.txt", m_folder / "long.kml");
    ASSERT_TRUE(result.ok) << result.error;
    // Each record gives one fix, so a record lost or read twice at a chunk edge would change the
    // count.
    EXPECT_EQ(result.fixes, records);
    EXPECT_FALSE(result.cut);
    // Every full record restarts the same position, so each line repeats with the same offsets.
    const std::string text = FileText(m_folder / "long.txt");
    // One line per record, plus the heading.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), records + 1);
}

TEST_F(LogDecompressTest, FailuresNameTheFileAndLeaveTheLogAlone) {
    const fs::path log = m_folder / "Data.log";
    fs::copy_file(kLogs / "examples.log", log);
    const std::string before = FileText(log);
    struct Case {
        const char* what;
        fs::path log;
        fs::path text;
        fs::path kml;
        const char* named;
        const char* reason;
        // Outputs that must not have been created.
        std::vector<fs::path> absent;
    };
    const fs::path missing = m_folder / "missing.log";
    const fs::path text = m_folder / "out.txt";
    const fs::path kml = m_folder / "out.kml";
    // Where one output cannot be opened, the other must not be left behind either, whichever of
    // the two comes first. An output that is the log itself has to be refused before it is opened
    // for writing, since opening would empty the log.
    const Case cases[] = {
        {"unreadable log", missing, text, kml, "missing.log", "No such file", {text, kml}},
        {"log as a folder", m_folder, text, kml, "", "Is a directory", {text, kml}},
        {"text is the log", log, log, kml, "Data.log", "the log being read", {kml}},
        {"kml is the log", log, text, log, "Data.log", "the log being read", {text}},
        {"same output twice", log, text, text, "out.txt", "both", {text}},
        {"text in no folder",
         log,
         m_folder / "none" / "a.txt",
         kml,
         "none/a.txt",
         "No such file",
         {kml}},
        {"kml in no folder",
         log,
         text,
         m_folder / "none" / "a.kml",
         "none/a.kml",
         "No such file",
         {text}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what an earlier case may have left, so that `absent` speaks for this case alone.
        fs::remove(text);
        fs::remove(kml);
        const LogDecompressResult result = DecompressLog(c.log, c.text, c.kml);
        EXPECT_FALSE(result.ok);
        EXPECT_THAT(result.error, HasSubstr(c.named));
        EXPECT_THAT(result.error, HasSubstr(c.reason));
        for (const fs::path& path : c.absent) {
            EXPECT_FALSE(fs::exists(path)) << path;
        }
        EXPECT_EQ(FileText(log), before);
    }
    // On Linux this device opens normally and fails each write for lack of space, which tests
    // errors that show up only after the outputs were opened. Other systems may not have it.
    if (fs::exists("/dev/full")) {
        const LogDecompressResult result = DecompressLog(log, "/dev/full", kml);
        EXPECT_FALSE(result.ok);
        EXPECT_THAT(result.error, HasSubstr("/dev/full"));
        EXPECT_THAT(result.error, HasSubstr("No space left"));
    }
}

// The conversion takes a fixed 13 s off GPS time, so a week's first 13 seconds still belong to the
// Saturday before: week 1500 at second 0 is 23:59:47 on 4 October 2008.
TEST(LogCalendar, WeekAndSecondsToUtcDate) {
    struct Case {
        int week;
        uint32_t timeOfWeek;
        LogCalendar expected;
    };
    // Pairs one second apart straddle a change of date. In week 1468, 518412 - 13 = 518399 is the
    // last second of the sixth day, 29 February, and one second more gives 1 March. Week 1512 does
    // the same for the new year.
    const Case cases[] = {
        {1500, 0, {2008, 10, 4, 23, 59, 47}},
        {1500, 13, {2008, 10, 5, 0, 0, 0}},
        {1468, 518412, {2008, 2, 29, 23, 59, 59}},
        {1468, 518413, {2008, 3, 1, 0, 0, 0}},
        {1512, 345612, {2008, 12, 31, 23, 59, 59}},
        {1512, 345613, {2009, 1, 1, 0, 0, 0}},
        // The first week after the 1024-week roll-over: 22 August 1999, 13 s before its start.
        {1024, 0, {1999, 8, 21, 23, 59, 47}},
        // A time of week grown past the week's end by difference records runs on into the next.
        {1500, 604800 + 13, {2008, 10, 12, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.week) + " " + std::to_string(c.timeOfWeek));
        const LogCalendar got = LogCalendarOf(c.week, c.timeOfWeek);
        EXPECT_EQ(got.year, c.expected.year);
        EXPECT_EQ(got.month, c.expected.month);
        EXPECT_EQ(got.day, c.expected.day);
        EXPECT_EQ(got.hour, c.expected.hour);
        EXPECT_EQ(got.minute, c.expected.minute);
        EXPECT_EQ(got.seconds, c.expected.seconds);
    }
}

}  // namespace
}  // namespace orbilux::test
