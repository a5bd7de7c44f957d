/*
 * Checks the FTP name helpers as pure functions, then drives a real FtpClient against a local
 * Python FTP server. The fixture writes a made-up source file into a folder of its own, and the
 * server fills its root from it. A test calls Serve first, then builds a client from Server(),
 * because the port comes from the started server. Files that arrive in "local" are compared with
 * the server's copies read straight from disk. One atomic abort flag is shared by the fixture and
 * its clients.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "ephemeris/ftp_client.h"
#include "ephemeris/ftp_names.h"
#include "support/ephemeris_ftp_server.h"

namespace orbilux {
namespace {

namespace fs = std::filesystem;

// The entry name is what follows the last slash, so "a/b/" gives an empty name. A name is not
// plain when it is empty, is "." or "..", or holds a control byte such as ESC, tab or 0x7F. Dots
// in front are fine otherwise, as "..log" shows.
TEST(FtpNames, EntryNamesAndPlainNames) {
    const struct {
        const char* entry;
        const char* name;
        bool plain;
    } cases[] = {
        {"ephemeris", "ephemeris", true},  // servers list bare names
        {"/ephemeris/Ephemeris07.log", "Ephemeris07.log", true},
        {"a/b/", "", false},
        {"/x/..", "..", false},
        {".", ".", false},
        {"Eph\x1b.log", "Eph\x1b.log", false},
        {"Eph\x7f.log", "Eph\x7f.log", false},
        {"Eph\t.log", "Eph\t.log", false},
        {"Ephemeris.log", "Ephemeris.log", true},
        {"..log", "..log", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListingEntryName(c.entry), c.name) << c.entry;
        EXPECT_EQ(IsPlainFileName(ListingEntryName(c.entry)), c.plain) << c.entry;
    }
    // Escaping writes a byte as \x and two upper-case hex digits. The backslash is escaped too, so
    // a name that really contains the characters \x1B cannot be mistaken for an escaped ESC.
    EXPECT_EQ(EscapedName("Eph\x1b[2J.log"), "Eph\\x1B[2J.log");
    EXPECT_EQ(EscapedName("a\\b\xff"), "a\\x5Cb\\xFF");
}

TEST(FtpNames, ListingLines) {
    using Entries = std::vector<std::string>;
    const struct {
        std::string text;
        Entries entries;
    } cases[] = {
        {"a.log\r\nb.log\r\n", {"a.log", "b.log"}},
        {"a.log\nb.log", {"a.log", "b.log"}},  // LF only, last line unended
        {"\r\n\n\na.log\n\r\n", {"a.log"}},    // empty lines are no entries
        {"a.log\r\r\n", {"a.log\r"}},          // one CR goes with the line end, not two
        {"a\rb.log\n", {"a\rb.log"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // The text is escaped in the failure message because its CR and LF would otherwise be
        // invisible there.
        EXPECT_EQ(SplitListing(c.text), c.entries) << EscapedName(c.text);
    }
}

TEST(FtpNames, TheFortyTwoExpectedNames) {
    EXPECT_EQ(PredictedFileName(1), "Ephemeris01.log");
    EXPECT_EQ(PredictedFileName(42), "Ephemeris42.log");
    // Name and number must be inverses over the whole range, 1 to kPredictedFileCount.
    for (int number = 1; number <= kPredictedFileCount; ++number) {
        EXPECT_EQ(PredictedFileNumber(PredictedFileName(number)), number);
    }
    // Near misses give 0, which is free to mean "none" because numbering starts at 1. They cover a
    // missing number, a single digit, the values just outside 1 to 42, and wrong case in the stem
    // or the extension.
    for (const char* other : {"Ephemeris.log", "Ephemeris1.log", "Ephemeris00.log",
                              "Ephemeris43.log", "ephemeris01.log", "Ephemeris01.LOG"}) {
        EXPECT_EQ(PredictedFileNumber(other), 0) << other;
    }
}

// A server filled from a made-up source set, and a folder to download into.
class FtpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test processes that run side by side out of each
        // other's folders. A leftover folder of the same name is removed first, so "local" starts
        // empty.
        m_dir = fs::temp_directory_path() /
                ("orbilux-ftp-client-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "local");
        // The source is 32 blocks of 86 bytes. The pattern runs from 1 to 251 and repeats after
        // 251 bytes: index 0 gives 1, index 1 gives 8, index 36 gives 252 % 251 + 1 = 2. No two
        // blocks are equal, so a mix-up between them shows.
        std::string data(86 * 32, '\0');
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<char>(1 + (i * 7) % 251);
        }
        std::ofstream(m_dir / "source.bin", std::ios::binary) << data;
    }
    void TearDown() override {
        // The server's root lies inside m_dir, so the server stops before the folder is removed.
        server.Stop();
        fs::remove_all(m_dir);
    }

    void Serve(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--root", (m_dir / "root").string()});
        if (!server.Start((m_dir / "source.bin").string(), options)) {
            if (server.Missing()) {
                GTEST_SKIP() << "python3-pyftpdlib is not installed";
            }
            FAIL() << "the test FTP server did not start";
        }
    }
    FtpServer Server(const std::string& password = "velkora") const {
        return {"127.0.0.1", server.Port(), "norvane", password};
    }
    // Reads the server's copy from disk, not over FTP, so the comparison does not depend on the
    // client. A file that cannot be opened reads as an empty string, as in Local.
    std::string Remote(const std::string& name) const {
        std::ifstream in(m_dir / "root" / "ephemeris" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string Local(const std::string& name) const {
        std::ifstream in(m_dir / "local" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string LocalPath(const std::string& name) const {
        return (m_dir / "local" / name).string();
    }

    test::EphemerisFtpServer server;
    fs::path m_dir;
    // Clients refer to this flag rather than copy it, since an atomic cannot be copied. Setting it
    // from another thread therefore reaches a transfer that is already running.
    std::atomic<bool> abort{false};
};

TEST_F(FtpClientTest, ListsInTheServersOrder) {
    Serve({"--reverse"});
    FtpClient client(Server(), abort);
    std::vector<std::string> top;
    ASSERT_TRUE(client.List("", top)) << client.Error();
    // The order is neither alphabetical nor reversed alphabetical, so a client that sorted the
    // listing would fail here.
    EXPECT_EQ(top, (std::vector<std::string>{"incoming", "ephemeris", "pub"}));
    std::vector<std::string> files;
    ASSERT_TRUE(client.List("ephemeris", files)) << client.Error();
    // An ASSERT, because front() and back() on an empty vector would be undefined.
    ASSERT_EQ(files.size(), 42u);
    EXPECT_EQ(files.front(), "Ephemeris42.log");
    EXPECT_EQ(files.back(), "Ephemeris01.log");
}

TEST_F(FtpClientTest, DownloadReplacesASymlinkWithoutFollowingIt) {
    Serve();
    std::ofstream(m_dir / "victim.txt") << "keep me";
    // The link sits where the download will be written. Opening that path for writing would go
    // through it and overwrite victim.txt.
    fs::create_symlink(m_dir / "victim.txt", m_dir / "local" / "Ephemeris05.log");
    FtpClient client(Server(), abort);
    ASSERT_TRUE(client.Download("ephemeris", "Ephemeris05.log", LocalPath("Ephemeris05.log")))
        << client.Error();
    EXPECT_FALSE(fs::is_symlink(m_dir / "local" / "Ephemeris05.log"));
    EXPECT_EQ(Local("Ephemeris05.log"), Remote("Ephemeris05.log"));
    // Two unreadable files would both read as empty and compare equal, so the size is checked as
    // well.
    EXPECT_EQ(Local("Ephemeris05.log").size(), 86u);
    std::ifstream victim(m_dir / "victim.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep me");
}

TEST_F(FtpClientTest, FailedDownloadsLeaveNoFileBehind) {
    Serve({"--large", "Big.log"});
    std::ofstream(m_dir / "local" / "Ephemeris07.log") << "old";
    FtpClient client(Server(), abort);
    EXPECT_FALSE(client.Download("ephemeris", "Big.log", LocalPath("Big.log")));
    EXPECT_NE(client.Error().find("larger than 1 MiB"), std::string::npos) << client.Error();
    // The remote name does not exist, while the local path holds an older file. The failure must
    // not truncate or delete that file.
    EXPECT_FALSE(client.Download("ephemeris", "Ephemeris99.log", LocalPath("Ephemeris07.log")));
    EXPECT_FALSE(client.Error().empty());
    // Only what was there before: no half file, no temporary file, the old file unchanged.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir / "local")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Ephemeris07.log"});
    EXPECT_EQ(Local("Ephemeris07.log"), "old");
}

TEST_F(FtpClientTest, AWrongPasswordIsAnErrorThatDoesNotShowIt) {
    Serve();
    FtpClient client(Server("wrong-secret-77"), abort);
    std::vector<std::string> top;
    EXPECT_FALSE(client.List("", top));
    EXPECT_FALSE(client.Error().empty());
    // The error may carry text sent by the server, so its length is bounded as well as its content
    // checked.
    EXPECT_LE(client.Error().size(), kMaxFtpErrorLength);
    EXPECT_EQ(client.Error().find("wrong-secret-77"), std::string::npos);
    // A refused login counts as a failure, not as an abort, so a caller can tell the two apart.
    EXPECT_FALSE(client.Aborted());
}

TEST_F(FtpClientTest, AStalledTransferFailsAndAnAbortEndsItSooner) {
    Serve({"--stall"});
    FtpLimits limits;
    // One second keeps the test short; the stalled server would otherwise hold the transfer until
    // the default limit.
    limits.stallSeconds = 1;
    FtpClient client(Server(), abort, limits);
    EXPECT_FALSE(client.Download("ephemeris", "Ephemeris01.log", LocalPath("Ephemeris01.log")));
    EXPECT_FALSE(client.Aborted());
    EXPECT_FALSE(fs::exists(m_dir / "local" / "Ephemeris01.log"));

    // With the limit far away, only the abort can end the wait.
    FtpLimits patient;
    patient.stallSeconds = 600;
    FtpClient stopped(Server(), abort, patient);
    // Download blocks this thread, so the flag has to be set from a second one, 300 ms later.
    std::thread closer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        abort = true;
    });
    EXPECT_FALSE(stopped.Download("ephemeris", "Ephemeris01.log", LocalPath("Ephemeris01.log")));
    // The checks before this line are EXPECTs, which let the test go on to the join. Destroying a
    // thread that is still joinable would end the process.
    closer.join();
    EXPECT_TRUE(stopped.Aborted());
    EXPECT_FALSE(fs::exists(m_dir / "local" / "Ephemeris01.log"));
}

TEST_F(FtpClientTest, ARefusedConnectionIsAnError) {
    // A port nobody listens on: bind one, note it, close it.
    Serve();
    const int port = server.Port();
    server.Stop();
    FtpClient client({"127.0.0.1", port, "norvane", "velkora"}, abort);
    std::vector<std::string> top;
    EXPECT_FALSE(client.List("", top));
    EXPECT_NE(client.Error().find("127.0.0.1"), std::string::npos) << client.Error();
}

}  // namespace
}  // namespace orbilux
