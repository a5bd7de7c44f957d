/*
 * Runs IniSettingsStore against real files in a folder of its own: a test writes the text of a
 * settings file, opens a store on it and checks the values, the warnings or the text written back.
 * Where a value must also make sense to the program, a LinkController loads its settings from the
 * store, which adds its own warnings to those of the store and fills the global port map. The
 * writing tests go the other way, from Set() through Sync() to the file, and read the result as
 * raw text or through a second store.
 */
#include "link/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/link_controller.h"
#include "link/port_map.h"
#include "support/recording_user_interface.h"

namespace orbilux::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Values = std::map<std::string, std::string>;

// A settings file in a folder of its own; warnings are kept, not printed.
class SettingsFileTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running side by side apart; an
    // earlier run that died may have left the same name behind, so the folder is emptied first.
    void SetUp() override {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(m_dir);
        // The port map is global, so a [ports] entry loaded by one test would otherwise still be
        // set in the next.
        GlobalPortMap().ResetToDefaults();
    }

    // The temporary stream is closed at the end of the statement, so the whole text is in the file
    // before a store opens it. Writing again replaces the earlier text.
    void Write(const std::string& text) const { std::ofstream(m_path) << text; }
    std::string Read() const {
        std::ostringstream text;
        text << std::ifstream(m_path).rdbuf();
        return text.str();
    }
    // The sink is cleared before Load(), which may already warn. The result of Load() is ignored
    // because a test may open a store before its file exists and only fill it.
    std::unique_ptr<IniSettingsStore> Open() const {
        auto store = std::make_unique<IniSettingsStore>(m_path);
        store->SetWarningSink(nullptr);
        store->Load();
        return store;
    }
    // Every key and value of the store.
    static Values All(const IniSettingsStore& store) {
        Values all;
        // Store keys are listed by hand, so a new ungrouped key must be added here before the
        // comparisons can see it.
        for (const char* key : {"comport", "baudrate", "firmware", "loader"}) {
            if (const auto value = store.Get(key)) {
                all[key] = *value;
            }
        }
        for (const char* group : {"ports", "ftp"}) {
            for (const auto& [name, value] : store.Group(group)) {
                all[std::string(group) + "/" + name] = value;
            }
        }
        return all;
    }

    // Must stay declared before m_path, which is built from it; members are initialised in the
    // order of their declaration.
    const std::filesystem::path m_dir =
        std::filesystem::temp_directory_path() / ("orbilux-settings-" + std::to_string(::getpid()));
    const std::string m_path = (m_dir / "GPS.conf").string();
};

TEST_F(SettingsFileTest, CommentsAreNoPartOfAnyValue) {
    struct Case {
        const char* name;
        const char* text;
        Values values;
    };
    const Case cases[] = {
        {"inline comments after values",
         "[General]\ncomport=0          ; the last port minus one\nbaudrate=1\t; 9600\n"
         "firmware=/home/me/prom.bin ; the image\n[ports]\nCOM3=/dev/ttyGPS ; by id\n",
         {{"comport", "0"},
          {"baudrate", "1"},
          {"firmware", "/home/me/prom.bin"},
          {"ports/COM3", "/dev/ttyGPS"}}},
        {"whole-line comments, blank lines and indentation",
         "; written by hand\n# another comment\n\n[General]\n  ; indented comment\n"
         "  comport = 4\n\n[ftp]\n# host=commented.out\nhost=ftp.example.com\n",
         {{"comport", "4"}, {"ftp/host", "ftp.example.com"}}},
        {"keys before any group are [General], # inside a value stays",
         "baudrate=2\nfirmware=/data/#7/prom.bin\n",
         {{"baudrate", "2"}, {"firmware", "/data/#7/prom.bin"}}},
        {"a semicolon without a blank before it is part of the value",
         "firmware=/a;b.bin\nbaudrate=1;9600\n",
         {{"firmware", "/a;b.bin"}, {"baudrate", "1;9600"}}},
        {"quoted values as QSettings writes them",
         "[General]\nfirmware=\"/home/me/fw, new = 2.bin\"\n"
         "loader=\"C:\\\\loader \\\"x\\\".s19\"\n",
         {{"firmware", "/home/me/fw, new = 2.bin"}, {"loader", "C:\\loader \"x\".s19"}}},
    };
    for (const auto& c : cases) {
        Write(c.text);
        const auto store = Open();
        // Compares whole maps, so a listed key that should have been commented out fails the case
        // just as a wrong value does.
        EXPECT_EQ(All(*store), c.values) << c.name;
        EXPECT_THAT(store->Warnings(), IsEmpty()) << c.name;
    }
}

TEST_F(SettingsFileTest, TheReadmeSampleReadsWithoutWarnings) {
    std::ifstream readme(ORBILUX_TEST_DATA "/../../README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::string line;
    // Each loop reads on from where the last one stopped: to the heading, to the opening fence,
    // then through the block. If the heading or the fence is missing, the stream runs out and the
    // sample stays empty, which the assertion below catches.
    while (std::getline(readme, line) && line != "## Settings") {
    }
    while (std::getline(readme, line) && line != "```ini") {
    }
    std::string sample;
    while (std::getline(readme, line) && line != "```") {
        sample += line + '\n';
    }
    ASSERT_FALSE(sample.empty()) << "no ```ini block under ## Settings";
    Write(sample);
    const auto store = Open();
    RecordingUserInterface ui;
    LinkController link(ui, *store);
    link.LoadLinkSettings();
    EXPECT_THAT(store->Warnings(), IsEmpty());
    // PortNumber() counts from 1 while comport counts from 0, so comport=0 gives port 1.
    EXPECT_EQ(link.PortNumber(), 1);
    EXPECT_EQ(link.BaudIndex(), 1);
    EXPECT_EQ(link.FirmwarePath(), "/home/me/prom.bin");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix
    // and leaves the rest of the device name open.
    EXPECT_EQ(GlobalPortMap().DevicePath(3).rfind("/dev/serial/by-id/usb-", 0), 0u);
}

TEST_F(SettingsFileTest, AnUnusableValueWarnsNamingKeyAndFileAndFallsBack) {
    struct Case {
        const char* text;
        int port;
        int baud;
        std::vector<std::string> warnings;
    };
    const std::string file = "orbilux: " + m_path + ": ";
    // A bad value falls back alone: with baudrate=abc and comport=2 the rate drops to index 0 but
    // the port is still 3. -1 counts as a number, so it gets the range warning, and an empty value
    // takes the default without a warning.
    const Case cases[] = {
        {"baudrate=abc\ncomport=2\n",
         3,
         0,
         {file + "baudrate=abc is not a number; using 4800 bit/s"}},
        {"baudrate=1;9600\n", 1, 0, {file + "baudrate=1;9600 is not a number; using 4800 bit/s"}},
        {"baudrate=6\ncomport=-1\n",
         1,
         0,
         {file + "comport=-1 is out of range (0-99 for COM1-COM100); using COM1",
          file + "baudrate=6 is out of range (0-5 for 4800-115200 bit/s); using 4800 bit/s"}},
        {"comport=COM3 ; a name, not an index\nbaudrate=5\n",
         1,
         5,
         {file + "comport=COM3 is not a number; using COM1"}},
        {"comport=\nbaudrate=3\n", 1, 3, {}},
    };
    for (const auto& c : cases) {
        Write(c.text);
        const auto store = Open();
        RecordingUserInterface ui;
        LinkController link(ui, *store);
        // Must come before the check of the warnings: the store accepts a text such as 1;9600 as
        // it is, and only here is it read as a number.
        link.LoadLinkSettings();
        EXPECT_EQ(link.PortNumber(), c.port) << c.text;
        EXPECT_EQ(link.BaudIndex(), c.baud) << c.text;
        // The order counts too: comport is reported before baudrate even where the file has them
        // the other way round.
        EXPECT_EQ(store->Warnings(), c.warnings) << c.text;
    }
}

TEST_F(SettingsFileTest, ALineThatIsNoSettingIsReportedByNumberAndTheRestIsRead) {
    // Blank lines count, so the bad line after the empty third one is number 4.
    Write("[General]\ncomport=2\n\nthis line is no setting\nbaudrate=3\n[ports\nCOM3=/dev/x\n");
    const auto store = Open();
    EXPECT_THAT(store->Warnings(),
                ElementsAre("orbilux: " + m_path +
                            ": line 4 is no setting (name=value or [group]); skipped"));
    EXPECT_EQ(store->Get("comport"), "2");
    EXPECT_EQ(store->Get("baudrate"), "3");

    // A file that does not exist is told by the result of Load() alone, not by a warning.
    IniSettingsStore missing((m_dir / "none.conf").string());
    EXPECT_FALSE(missing.Load());
    EXPECT_THAT(missing.Warnings(), IsEmpty());
}

TEST_F(SettingsFileTest, WritingKeepsEveryGroupAndReplacesTheFileWhole) {
    Write(
        "; my notes\n[General]\ncomport=0 ; old\nloader=/opt/loader.s19\n"
        "[ftp]\nhost=ftp.example.com\n[ports]\nCOM3=/dev/serial/by-id/usb-gps\n");
    // Taken before Sync(), since a renamed temporary file would bring its own permissions unless
    // the store carries the old ones over.
    const auto before = std::filesystem::status(m_path).permissions();
    const auto store = Open();
    store->Set("comport", "4");
    store->Set("ports/COM53", "/tmp/gps0");
    ASSERT_TRUE(store->Sync());

    // Comparing the whole text shows that untouched keys and groups survive and that the comments
    // of the old file do not.
    EXPECT_EQ(Read(),
              "[General]\ncomport=4\nloader=/opt/loader.s19\n\n[ftp]\nhost=ftp.example.com\n\n"
              "[ports]\nCOM3=/dev/serial/by-id/usb-gps\nCOM53=/tmp/gps0\n\n");
    EXPECT_EQ(std::filesystem::status(m_path).permissions(), before);
    // Nothing left beside it: the new text went to a temporary file that was renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir),
                            std::filesystem::directory_iterator()),
              1);

    // A settings file that is a link stays a link; the file it points to gets the new text.
    const std::string link = (m_dir / "link.conf").string();
    // Created only after the folder was counted, as the link would be a second entry.
    std::filesystem::create_symlink(m_path, link);
    IniSettingsStore linked(link);
    ASSERT_TRUE(linked.Load());
    linked.Set("baudrate", "2");
    ASSERT_TRUE(linked.Sync());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Reads the target by its own path: a rename over the link itself would have left the old text
    // here.
    EXPECT_THAT(Read(), HasSubstr("baudrate=2\n"));
}

TEST_F(SettingsFileTest, AwkwardValuesSurviveAWriteAndARead) {
    // Each value holds something the format could mistake for syntax, trim, cut or fail to escape.
    // The control character is followed by a, a hex digit, so an escape without a clear end would
    // swallow it: \x01a in a C++ literal is the single character 0x1A.
    const std::string values[] = {
        "/home/bench/fw = new.bin",
        "/home/me/fw ; not a comment.bin",
        "/home/me/a;b, c",
        " leading and trailing blanks ",
        "quote \" and backslash \\ inside",
        "tab\tand\nnewline",
        std::string("control \x01") + "a after it",
        "/home/me/" + std::string(300, 'd') + "/prom.bin",
        "/home/me/Ümlaut/prom.bin",
        "",
    };
    int n = 0;
    const auto store = Open();
    for (const auto& value : values) {
        store->Set("ftp/value" + std::to_string(n++), value);
    }
    store->Set("firmware", values[0]);
    ASSERT_TRUE(store->Sync());
    // The leading line break pins the key to the start of a line; the quotes must be in the file,
    // not just handled on reading.
    EXPECT_THAT(Read(), HasSubstr("\nfirmware=\"/home/bench/fw = new.bin\"\n"));

    // A second store has to get the values from the file, where the first could answer from
    // memory.
    const auto back = Open();
    EXPECT_THAT(back->Warnings(), IsEmpty());
    // Starts again at 0 so that each name meets the value it was written with.
    n = 0;
    for (const auto& value : values) {
        EXPECT_EQ(back->Get("ftp/value" + std::to_string(n++)), value) << value;
    }
}

}  // namespace
}  // namespace orbilux::test
