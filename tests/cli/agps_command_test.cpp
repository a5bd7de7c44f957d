/*
 * Runs the agps command end to end: it downloads ephemeris files from a test FTP server into a
 * folder and uploads them to the simulated receiver. The tests check the exit status, the printed
 * text, the frames received and the final line rate. SERVE_OR_SKIP has to come before Agps() in a
 * test, because the arguments carry the port of the started server.
 */
#include <fstream>

#include "cli_fixture.h"
#include "sim/ephemeris_store.h"
#include "support/ephemeris_ftp_server.h"

namespace orbilux::cli {
namespace {

namespace fs = std::filesystem;

// orbilux-cli agps against the simulated receiver and the test FTP server.
class AgpsCommandTest : public CliTest {
protected:
    // The base SetUp runs first because it empties m_config and m_dir lies inside it. Creating
    // "download" also creates m_dir, which the store and password files below need.
    void SetUp() override {
        CliTest::SetUp();
        m_dir = m_config / "agps";
        fs::create_directories(m_dir / "download");
        ASSERT_TRUE(
            sim::WriteEphemerisStore(sim::SeededEphemerisStore(3), (m_dir / "store.log").string()));
        std::ofstream(m_dir / "password") << "velkora\n";
        // The text is distinctive so that a test can search the output for it; the CRLF and the
        // second line make the file more than one bare line.
        std::ofstream(m_dir / "wrong") << "wrong-secret-99\r\nsecond line\n";
    }
    // Stops the server before the base class removes the folder that holds its root.
    void TearDown() override {
        server.Stop();
        CliTest::TearDown();
    }

    bool Serve(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--root", (m_dir / "root").string()});
        return server.Start((m_dir / "store.log").string(), options);
    }
    // Extra options go after the defaults, so a repeated one, such as a second --ftp-port, relies
    // on the last value winning.
    std::vector<std::string> Agps(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"agps",
                                         "--server",
                                         "127.0.0.1",
                                         "--ftp-port",
                                         std::to_string(server.Port()),
                                         "--password-file",
                                         (m_dir / "password").string(),
                                         "--dir",
                                         (m_dir / "download").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return At("9600", args);
    }
    int Frames(uint8_t id) const { return sim.FramesReceived(id); }

    fs::path m_dir;
    test::EphemerisFtpServer server;
};

// This is a macro because GTEST_SKIP and FAIL return from the function they stand in, which has to
// be the test body. The variadic form lets a braced list with commas through.
#define SERVE_OR_SKIP(...)                                        \
    if (!Serve(__VA_ARGS__)) {                                    \
        if (server.Missing()) {                                   \
            GTEST_SKIP() << "python3-pyftpdlib is not installed"; \
        }                                                         \
        FAIL() << "the test FTP server did not start";            \
    }

TEST_F(AgpsCommandTest, UploadsAndReturnsToTheRate) {
    SERVE_OR_SKIP();
    const CliRun run = Cli(Agps());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("connect to Norvane FTP server successful\n"), std::string::npos);
    EXPECT_NE(run.out.find("Setting Ephemeris42.log to target\n"), std::string::npos);
    EXPECT_NE(run.out.find("Setting predicted ephemeris data is successful\n"), std::string::npos);
    EXPECT_EQ(Frames(0x32), 42);
    const auto frames = sim.ReceivedFrames();
    ASSERT_FALSE(frames.empty());
    // The 0x05 frame has to come after the records, and the line must end at 9600, the rate the
    // command was started with.
    EXPECT_EQ(frames.back(), (std::vector<uint8_t>{0x05, 0x00, 0x01, 0x00}));
    EXPECT_EQ(sim.LineRate(), 9600);
}

TEST_F(AgpsCommandTest, RefusedInputSendsNothing) {
    SERVE_OR_SKIP();
    const std::string port = std::to_string(server.Port());
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"agps", "--ftp-port", port}, "--server HOST"},
        {Agps({"--ftp-port", "0"}), "1-65535"},
        {Agps({"--ftp-port", "65536"}), "1-65535"},
        {Agps({"--ftp-port", "21a"}), "1-65535"},
        {Agps({"--password-file", (m_dir / "none").string()}), "password file"},
        {Agps({"--dir", (m_dir / "none").string()}), "--dir"},
        {Agps({"--password", "x"}), "--password"},
    };
    for (const auto& c : cases) {
        // Agps() has already added the port and rate, so its lists start with "--port"; the first
        // case is the bare one that still needs At().
        const CliRun run = Cli(c.args[0] == "agps" ? At("9600", c.args) : c.args);
        EXPECT_EQ(run.status, 1) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // Not one byte may arrive: the arguments are refused before anything is sent on the port.
    EXPECT_EQ(sim.BytesReceived(), 0);
}

TEST_F(AgpsCommandTest, ExitStatusesOfTheFailures) {
    SERVE_OR_SKIP();
    const struct {
        const char* what;
        std::vector<std::string> extra;
        sim::SimReceiver::Reply reply;
        int status;
        int records;
    } cases[] = {
        {"a wrong password",
         {"--password-file", (m_dir / "wrong").string()},
         sim::SimReceiver::Reply::Ack,
         1,
         0},
        {"a refused record", {}, sim::SimReceiver::Reply::Nack, 2, 1},
        {"an unanswered record", {}, sim::SimReceiver::Reply::Silent, 3, 1},
    };
    // The simulator is not restarted between cases, so its count adds up: 0 after the wrong
    // password, 1 after the refusal, 2 after the silence. The last step also shows that an
    // unanswered record is not sent again.
    int records = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.SetReply(0x32, c.reply);
        const CliRun run = Cli(Agps(c.extra));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out.find("wrong-secret-99"), std::string::npos);
        EXPECT_EQ(run.err.find("wrong-secret-99"), std::string::npos);
        records += c.records;
        EXPECT_EQ(Frames(0x32), records);
        EXPECT_EQ(sim.LineRate(), 9600);
    }
}

TEST_F(AgpsCommandTest, CtrlCActsAsClose) {
    // The delay slows the server down so that the stop falls among the downloads.
    SERVE_OR_SKIP({"--delay", "0.1"});
    std::atomic<bool> stop{false};
    std::thread interrupt([&] {
        // Two entries in the folder show that downloading is under way. The flag is set even if
        // the wait fails, so the run below still ends.
        EXPECT_TRUE(Eventually([&] {
            return std::distance(fs::directory_iterator(m_dir / "download"),
                                 fs::directory_iterator()) >= 2;
        }));
        stop = true;
    });
    const CliRun run = Cli(Agps(), &stop);
    interrupt.join();
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(sim.BytesReceived(), 0);
    // Fewer entries than the 42 of a full run prove that the downloads were cut short.
    EXPECT_LT(std::distance(fs::directory_iterator(m_dir / "download"), fs::directory_iterator()),
              42);
}

}  // namespace
}  // namespace orbilux::cli
