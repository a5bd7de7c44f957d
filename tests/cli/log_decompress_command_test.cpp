/*
 * Runs log decompress on a private copy of a sample log, compares the text and KML it writes with
 * stored results and looks for key parts of the GPX. The command works on files alone; the
 * simulator from the base class serves to show that no byte reaches a receiver. Default outputs
 * take their names from the log and land beside it, so the folder is rebuilt for each test. Some
 * tests read the log back to see that it was left unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli_fixture.h"
#include "support/file_text.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

const fs::path kLogs = fs::path(ORBILUX_TEST_DATA) / "datalog";

class LogDecompressCommandTest : public CliTest {
protected:
    // The folder name holds just the process id, so the tests of one program use it in turn and it
    // is cleared both here and in TearDown. Working on a copy keeps the shared fixture out of
    // reach of a command that might overwrite its input.
    void SetUp() override {
        CliTest::SetUp();
        m_folder =
            fs::temp_directory_path() / ("orbilux-cli-decompress-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_log = m_folder / "Data.log";
        fs::copy_file(kLogs / "examples.log", m_log);
    }
    void TearDown() override {
        fs::remove_all(m_folder);
        CliTest::TearDown();
    }
    fs::path m_folder;
    fs::path m_log;
};

// No port is opened: a port that does not exist changes nothing and the receiver hears nothing.
TEST_F(LogDecompressCommandTest, WritesBothFilesBesideTheLogWithoutAPort) {
    const CliRun run = Cli({"--port", "/dev/orbilux-missing", "log", "decompress", m_log.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The default text name is the log's name plus g, Data.log giving Data.logg, and the KML name
    // adds .kml to that.
    EXPECT_EQ(run.out,
              "Text: " + m_log.string() + "g\nKML: " + m_log.string() + "g.kml\nFixes: 6\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FileText(m_log.string() + "g"), FileText(kLogs / "examples.log.txt"));
    EXPECT_EQ(FileText(m_log.string() + "g.kml"), FileText(kLogs / "examples.log.kml"));
    EXPECT_EQ(FileText(m_log), FileText(kLogs / "examples.log"));
    EXPECT_EQ(sim.BytesReceived(), 0);
}

TEST_F(LogDecompressCommandTest, NamedOutputsAndACutLog) {
    fs::copy_file(kLogs / "cut.log", m_folder / "cut.log");
    const fs::path text = m_folder / "table.txt";
    const fs::path kml = m_folder / "track.kml";
    const CliRun run = Cli({"log", "decompress", (m_folder / "cut.log").string(), "--kml",
                            kml.string(), "--text", text.string()});
    // A log that breaks off inside a record still exits 0: the fixes found, here 2, are written
    // and the cut is told on the error stream.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Text: " + text.string() + "\nKML: " + kml.string() + "\nFixes: 2\n");
    EXPECT_THAT(run.err, HasSubstr("ends inside a record"));
    EXPECT_EQ(FileText(text), FileText(kLogs / "cut.log.txt"));
    EXPECT_EQ(FileText(kml), FileText(kLogs / "cut.log.kml"));
    EXPECT_FALSE(fs::exists(m_folder / "cut.logg"));
}

TEST_F(LogDecompressCommandTest, GpxInsteadOfOrBesideTheKml) {
    const std::string log = m_log.string();
    struct Case {
        const char* format;
        bool kml;
        bool gpx;
    };
    for (const Case& c : {Case{"gpx", false, true}, Case{"both", true, true}}) {
        SCOPED_TRACE(c.format);
        // Removed in each round so that a file from the round before cannot satisfy the checks
        // below. Removing a missing file is no error, so the first round passes here too.
        fs::remove(log + "g.kml");
        fs::remove(log + "g.gpx");
        const CliRun run = Cli({"log", "decompress", log, "--format", c.format});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Text: " + log + "g\n" + (c.kml ? "KML: " + log + "g.kml\n" : "") +
                               "GPX: " + log + "g.gpx\nFixes: 6\n");
        EXPECT_EQ(fs::exists(log + "g.kml"), c.kml);
        EXPECT_EQ(FileText(log + "g"), FileText(kLogs / "examples.log.txt"));
        const std::string gpx = FileText(log + "g.gpx");
        EXPECT_THAT(gpx, HasSubstr("<time>2008-10-04T23:59:47Z</time>"));
        // The closing tag with its line end comes last, so finding it there shows that the
        // document was written to the end.
        EXPECT_TRUE(gpx.ends_with("</gpx>\r\n"));
    }
}

TEST_F(LogDecompressCommandTest, RefusalsAndFailuresExitOneAndKeepTheLog) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string log = m_log.string();
    const std::string missing = (m_folder / "missing.log").string();
    const std::string nowhere = (m_folder / "none" / "t.txt").string();
    const std::string track = (m_folder / "track").string();
    // Opening the log as an output would truncate it while it is being read, so all three output
    // options are tried with it, the GPX one together with the format that allows it.
    const Case cases[] = {
        {{"log", "decompress"}, "log decompress needs the log file"},
        {{"log", "decompress", log, "--colour", "red"}, "does not take '--colour'"},
        {{"log", "decompress", log, "--text"}, "does not take '--text' without FILE"},
        {{"log", "decompress", missing}, "Cannot open " + missing},
        {{"log", "decompress", log, "--text", log}, "it is the log being read"},
        {{"log", "decompress", log, "--kml", log}, "it is the log being read"},
        {{"log", "decompress", log, "--format", "gpx", "--gpx", log}, "it is the log being read"},
        {{"log", "decompress", log, "--format", "kmz"}, "refuses '--format kmz'"},
        // A track file for a format not asked for.
        {{"log", "decompress", log, "--gpx", track + ".gpx"}, "add --format gpx or --format both"},
        {{"log", "decompress", log, "--format", "gpx", "--kml", track + ".kml"},
         "add --format kml or --format both"},
        {{"log", "decompress", log, "--text", nowhere}, "Cannot create " + nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.err));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FileText(m_log), FileText(kLogs / "examples.log"));
    }
    // Nothing was written where a refusal came before the files.
    EXPECT_FALSE(fs::exists(missing + "g"));
    EXPECT_FALSE(fs::exists(m_log.string() + "g"));
    EXPECT_FALSE(fs::exists(track + ".gpx"));
    EXPECT_FALSE(fs::exists(track + ".kml"));
    EXPECT_EQ(sim.BytesReceived(), 0);
}

TEST_F(LogDecompressCommandTest, CtrlCEndsWithInterrupted) {
    // Set before the command starts, so the result does not depend on timing. A stop here exits
    // 130, while a stopped log read exits 1.
    const std::atomic<bool> stop{true};
    const CliRun run = Cli({"log", "decompress", m_log.string()}, &stop);
    EXPECT_EQ(run.status, 130);
    EXPECT_THAT(run.err, HasSubstr("stopped"));
}

}  // namespace
}  // namespace orbilux::cli
