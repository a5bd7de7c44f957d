/*
 * Calls RunCli in-process for kml and nmea2kml, with string streams in place of the terminal, and
 * checks exit status, messages and written files. SetUp makes a folder for each test and points
 * XDG_CONFIG_HOME into it, so the user's own settings do not reach the commands. Copy and In place
 * and name files in that folder, and outputs land beside the inputs unless an option says
 * otherwise. Most conversions are compared with a fixture as whole files, which pins line ends and
 * number formats as well as content.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "support/file_text.h"

namespace orbilux::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

fs::path Fixture(const std::string& name) {
    return fs::path(ORBILUX_TEST_DATA) / "kml" / name;
}

struct KmlRun {
    int status;
    std::string out;
    std::string err;
};

// The conversion commands need no receiver: each test gets a folder and settings of its own.
class KmlCommandTest : public ::testing::Test {
protected:
    // The process id and test name keep test programs running side by side apart, and remove_all
    // clears what an interrupted run may have left. The environment variable belongs to the whole
    // process and is not put back, so it is set again before each test's first command.
    void SetUp() override {
        m_folder = fs::temp_directory_path() /
                   ("orbilux-kml-cli-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "config");
        ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // stop is fixed before RunCli starts and cannot change during the run, so stopped = true
    // stands for an interrupt that came before any work.
    KmlRun Cli(std::vector<std::string> args, bool stopped = false) {
        const std::atomic<bool> stop{stopped};
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunCli(args, out, err, stop);
        return {status, out.str(), err.str()};
    }
    std::string In(const std::string& name) const { return (m_folder / name).string(); }
    void Copy(const std::string& fixture, const std::string& name) const {
        fs::copy_file(Fixture(fixture), m_folder / name);
    }
    std::set<std::string> Names(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    fs::path m_folder;
};

TEST_F(KmlCommandTest, ConvertsAFolderReportingTheFileItCannotRead) {
    fs::create_directory(m_folder / "trips");
    fs::copy_file(Fixture("fix_rule.txt"), m_folder / "trips" / "a.txt");
    // The upper-case .TXT must be picked up and replaced like .txt, giving b.kml. A log without a
    // fix still yields a document, with 0 points.
    fs::copy_file(Fixture("no_fix.txt"), m_folder / "trips" / "b.TXT");
    // Listed like any text file, but there is nothing behind it to read.
    fs::create_symlink(m_folder / "gone", m_folder / "trips" / "c.txt");
    const std::string trips = In("trips");

    const KmlRun run = Cli({"kml", "--color", "green", trips});
    // One unreadable file makes the whole run exit 1, yet the others are converted and counted:
    // Files says 2, not 3.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Converted: " + trips + "/a.kml (5 points)\n" + "Converted: " + trips +
                           "/b.kml (0 points)\n" + "Files: 2\n");
    EXPECT_THAT(run.err, HasSubstr(trips + "/c.txt: No such file or directory"));
    // KML colours are written alpha, blue, green, red, so ff0000ff is opaque red and ff00ff00
    // opaque green. The 15 characters replaced are the 7 of the tag and the 8 digits. If the
    // fixture lost the tag, find would return npos and replace would throw, failing the test.
    const auto green = [](std::string document) {
        return document.replace(document.find("<color>ff0000ff"), 15, "<color>ff00ff00");
    };
    EXPECT_EQ(FileText(m_folder / "trips" / "a.kml"),
              green(FileText(Fixture("fix_rule.track.kml"))));
    EXPECT_EQ(FileText(m_folder / "trips" / "b.kml"), green(FileText(Fixture("no_fix.track.kml"))));
    EXPECT_FALSE(fs::exists(m_folder / "trips" / "c.kml"));
}

TEST_F(KmlCommandTest, WritesIntoTheNamedFileOrFolder) {
    Copy("fix_rule.txt", "drive.log");
    const KmlRun single = Cli({"kml", In("drive.log"), "--out", In("single.kml")});
    EXPECT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(single.out, "Converted: " + In("single.kml") + " (5 points)\nFiles: 1\n");
    EXPECT_EQ(FileText(m_folder / "single.kml"), FileText(Fixture("fix_rule.track.kml")));

    Copy("no_fix.txt", "quiet.txt");
    const KmlRun intoFolder =
        Cli({"kml", "--out-dir", In("new/deeper"), In("drive.log"), In("quiet.txt")});
    EXPECT_EQ(intoFolder.status, 0) << intoFolder.err;
    // quiet.txt becomes quiet.kml, but drive.log becomes drive.log.kml: .txt is replaced, while
    // .log is kept and .kml added. Both levels of new/deeper are made by the command.
    EXPECT_EQ(intoFolder.out, "Converted: " + In("new/deeper/drive.log.kml") + " (5 points)\n" +
                                  "Converted: " + In("new/deeper/quiet.kml") + " (0 points)\n" +
                                  "Files: 2\n");
    EXPECT_EQ(FileText(m_folder / "new" / "deeper" / "drive.log.kml"),
              FileText(Fixture("fix_rule.track.kml")));
    EXPECT_EQ(FileText(m_folder / "new" / "deeper" / "quiet.kml"),
              FileText(Fixture("no_fix.track.kml")));
}

TEST_F(KmlCommandTest, RefusedInputWritesNothing) {
    Copy("fix_rule.txt", "a.txt");
    Copy("fix_rule.txt", "b.txt");
    const std::vector<std::vector<std::string>> refused = {
        {"kml", "--color", "purple", In("a.txt")},
        {"kml", "--colour", "red", In("a.txt")},
        {"kml", "--out", In("x.kml"), In("a.txt"), In("b.txt")},
        {"kml", "--out", In("x.kml"), m_folder.string()},
        {"kml", "--out", In("x.kml"), "--out-dir", In("d"), In("a.txt")},
        {"kml"},
        {"kml", In("a.txt"), "--out"},
        {"nmea2kml"},
        {"nmea2kml", In("a.txt"), In("b.txt")},
        {"nmea2kml", In("a.txt"), "--color", "red"},
    };
    // Taken after the inputs are copied, so an x.kml, an a.kml or a folder d left behind by a
    // refused command makes the comparison at the end fail.
    const auto before = Names(m_folder);
    for (const auto& args : refused) {
        const KmlRun run = Cli(args);
        EXPECT_EQ(run.status, 1) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
        EXPECT_THAT(run.err, StartsWith("orbilux-cli: ")) << args.back();
    }
    EXPECT_EQ(Names(m_folder), before);
}

TEST_F(KmlCommandTest, ConvertsThreeHundredFiles) {
    fs::create_directory(m_folder / "many");
    for (int i = 0; i < 300; ++i) {
        fs::copy_file(Fixture("fix_rule.txt"),
                      m_folder / "many" / ("t" + std::to_string(i) + ".txt"));
    }
    const KmlRun run = Cli({"kml", "--out-dir", In("kml"), In("many")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Converted: " + In("kml") + "/t299.kml (5 points)\n"));
    EXPECT_THAT(run.out, ::testing::EndsWith("Files: 300\n"));
    // Counting names in the folder shows that no two inputs were written to the same output, which
    // the printed total alone would not.
    EXPECT_EQ(Names(m_folder / "kml").size(), 300u);
}

TEST_F(KmlCommandTest, StoppedBeforeTheFirstFileWritesNone) {
    Copy("fix_rule.txt", "a.txt");
    const KmlRun run = Cli({"kml", In("a.txt")}, true);
    EXPECT_EQ(run.status, 130);
    EXPECT_FALSE(fs::exists(m_folder / "a.kml"));
}

TEST_F(KmlCommandTest, NmeaDocumentCommand) {
    Copy("fix_rule.txt", "a.txt");
    const std::string output = In("out/track.kml");
    fs::create_directory(m_folder / "out");

    fs::create_directories(m_folder / "config" / "Norvane");
    // An ampersand may not stand bare in XML, so comparing with the fixture also pins how the icon
    // address comes out. The settings file has to exist before the first run.
    std::ofstream(m_folder / "config" / "Norvane" / "GPS.conf")
        << "[General]\nkmlIcon=http://example.org/dot.png?a=1&b=2\n";
    const KmlRun run = Cli({"nmea2kml", In("a.txt"), "--out", output});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Convert to track.kml successful.\n");
    EXPECT_EQ(FileText(output), FileText(Fixture("fix_rule.nmea.kml")));

    // The setting is still in place here, so pin.png in the result shows the option winning over
    // it. The run also replaces the document written before.
    const KmlRun icon = Cli({"nmea2kml", In("a.txt"), "--out", output, "--icon", "pin.png"});
    EXPECT_EQ(icon.status, 0) << icon.err;
    EXPECT_THAT(FileText(output), HasSubstr("<Icon><href>pin.png</href></Icon>"));

    const KmlRun missing = Cli({"nmea2kml", In("absent.txt"), "--out", output});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "File not exist.\n");
    EXPECT_EQ(missing.out, "");
    // A missing input must be noticed before the output is opened for writing; otherwise the good
    // document from the run before would be gone.
    EXPECT_THAT(FileText(output), HasSubstr("pin.png"));

    // Unlike --out-dir of the kml command, --out here does not create the folder it names.
    const KmlRun unwritable = Cli({"nmea2kml", In("a.txt"), "--out", In("none/x.kml")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_THAT(unwritable.err, HasSubstr(In("none/x.kml") + ": No such file or directory"));
}

TEST_F(KmlCommandTest, GpxAndTimedKmlBesideTheInputOrNamed) {
    Copy("track_times.txt", "drive.txt");
    const KmlRun gpx = Cli({"kml", "--format", "gpx", In("drive.txt")});
    ASSERT_EQ(gpx.status, 0) << gpx.err;
    EXPECT_EQ(gpx.out, "Converted: " + In("drive.gpx") + " (5 points)\nFiles: 1\n");
    EXPECT_EQ(FileText(In("drive.gpx")), FileText(Fixture("track_times.gpx")));
    EXPECT_FALSE(fs::exists(In("drive.kml")));

    // The same log gives 5 points as GPX and 4 as timed KML, so the count is that of the written
    // document and not of the input.
    const KmlRun timed = Cli({"kml", "--timed", "--out", In("replay.kml"), In("drive.txt")});
    ASSERT_EQ(timed.status, 0) << timed.err;
    EXPECT_EQ(timed.out, "Converted: " + In("replay.kml") + " (4 points)\nFiles: 1\n");
    EXPECT_EQ(FileText(In("replay.kml")), FileText(Fixture("track_times.timed.kml")));

    // The default stays the track document.
    const KmlRun plain = Cli({"kml", "--format", "KML", In("drive.txt")});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_THAT(FileText(In("drive.kml")),
                StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml "
                           "xmlns=\"http://earth.google.com/kml/2.1\">"));

    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case refused[] = {
        {{"kml", "--format", "kmz", In("drive.txt")}, "refuses '--format kmz'"},
        {{"kml", "--format", "gpx", "--timed", In("drive.txt")}, "--timed with KML only"},
    };
    for (const Case& c : refused) {
        const KmlRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1) << c.err;
        EXPECT_THAT(run.err, HasSubstr(c.err));
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace orbilux::cli
