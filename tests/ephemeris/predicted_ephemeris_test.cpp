/*
 * Runs the whole predicted-ephemeris session: files are downloaded from a local FTP server,
 * checked, and uploaded to a simulated receiver. OpenSession starts the link at 9600 and opens the
 * session, Transfer connects and waits for the result, and CloseSession waits until the link is
 * handed back. The tests then look at three places: the frames the simulator received, the texts
 * shown to the user, and the download folder. A successful upload is framed by two rate changes,
 * and when the files are not right neither of them may be sent. Work goes on in the background, so
 * the tests poll with Eventually instead of assuming an order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "ephemeris/ephemeris_record.h"
#include "ephemeris/ftp_names.h"
#include "ephemeris/predicted_ephemeris.h"
#include "sim/ephemeris_store.h"
#include "support/ephemeris_ftp_server.h"
#include "support/sim_link_fixture.h"

namespace orbilux {
namespace {

namespace fs = std::filesystem;

// Starts the test server with these options; skips the test when pyftpdlib is missing.
#define SERVE(...)                                                \
    if (!Serve(__VA_ARGS__)) {                                    \
        if (server.Missing()) {                                   \
            GTEST_SKIP() << "python3-pyftpdlib is not installed"; \
        }                                                         \
        return;                                                   \
    }

// These two frames enclose an upload: the first precedes the records and the second follows them.
// They differ in the third byte alone.
const std::vector<uint8_t> kTo115200 = {0x05, 0x00, 0x05, 0x00};
const std::vector<uint8_t> kBackTo9600 = {0x05, 0x00, 0x01, 0x00};

// What the FTP dialog would show.
class RecordingFtpView : public IFtpView {
public:
    void SetFtpStatus(const std::string& text) override {
        // The session reports while a test may be reading, so both sides take the lock.
        std::lock_guard lock(m_mutex);
        m_statuses.push_back(text);
    }
    void SetFtpProgress(int percent) override {
        std::lock_guard lock(m_mutex);
        m_progress.push_back(percent);
    }
    // Kept outside the mutex, which is why the flag is atomic. The second button's state is not
    // recorded.
    void SetFtpButtons(bool connect, bool) override { m_connectEnabled = connect; }

    std::vector<std::string> Statuses() const {
        // Returns a copy made under the lock, so a test can examine it while more texts arrive.
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }
    int LastProgress() const {
        std::lock_guard lock(m_mutex);
        // -1 means that no progress was reported, which a plain 0 could not show.
        return m_progress.empty() ? -1 : m_progress.back();
    }
    bool ConnectEnabled() const { return m_connectEnabled; }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_statuses;
    std::vector<int> m_progress;
    std::atomic<bool> m_connectEnabled{false};
};

// The simulated receiver at 9600 bit/s, the test server with files cut from the simulator's own
// ephemeris store, and an empty download folder.
class PredictedEphemerisTest : public test::SimLinkFixture {
protected:
    void SetUp() override {
        SimLinkFixture::SetUp();
        m_dir = fs::temp_directory_path() /
                ("orbilux-agps-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "local");
        // The server cuts its files from this store, so the records come from the simulator's own
        // data. The fixed seed makes them the same on each run.
        ASSERT_TRUE(
            sim::WriteEphemerisStore(sim::SeededEphemerisStore(1), (m_dir / "store.log").string()));
    }
    void TearDown() override {
        // The session was built on the link and the view, so it goes before the base fixture takes
        // the link down. The folder goes last because the server's root is in it.
        session.reset();
        server.Stop();
        SimLinkFixture::TearDown();
        fs::remove_all(m_dir);
    }

    // False when the server cannot start (a failure, unless pyftpdlib is missing: see SERVE).
    bool Serve(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--root", (m_dir / "root").string()});
        if (server.Start((m_dir / "store.log").string(), options)) {
            return true;
        }
        if (!server.Missing()) {
            ADD_FAILURE() << "the test FTP server did not start";
        }
        return false;
    }

    void OpenSession(FtpLimits limits = {}) {
        StartAt(9600);
        session = std::make_unique<PredictedEphemerisSession>(*link, view, limits);
        ASSERT_TRUE(session->Open());
        // Frames sent up to here, including those from opening the session, are left out of
        // UploadFrames.
        m_frames = sim.ReceivedFrames().size();
    }

    // Connect, then wait for the worker's end.
    AgpsResult Transfer(const std::string& password = "velkora") {
        // The enum is held as an int so that -1 can mean "not ended yet". The callback runs on
        // another thread, hence the atomic.
        std::atomic<int> result{-1};
        EXPECT_TRUE(
            session->Connect({"127.0.0.1", server.Port(), "norvane", password}, Local().string(),
                             [&result](AgpsResult end) { result = static_cast<int>(end); }));
        EXPECT_TRUE(test::Eventually([&] { return result >= 0; }, std::chrono::seconds(60)));
        return static_cast<AgpsResult>(result.load());
    }

    // Close, and wait for the link to be handed back.
    void CloseSession() {
        std::atomic<bool> restored{false};
        // Close may return before the link is restored, so the callback tells when a test may
        // inspect the link and the frames.
        session->Close([&restored] { restored = true; });
        ASSERT_TRUE(test::Eventually([&] { return restored.load(); }));
    }

    // The 0x05 and 0x32 frames heard since the session opened.
    std::vector<std::vector<uint8_t>> UploadFrames() const {
        std::vector<std::vector<uint8_t>> frames;
        const auto all = sim.ReceivedFrames();
        for (size_t i = m_frames; i < all.size(); ++i) {
            // The first byte of a frame is its message id. Other traffic is skipped, so a test can
            // compare the whole list exactly.
            if (all[i][0] == 0x05 || all[i][0] == 0x32) {
                frames.push_back(all[i]);
            }
        }
        return frames;
    }

    bool ReaderRunsAgain() {
        // Counts from now: a line that arrived earlier proves nothing about the reader after the
        // session.
        const int before = nmea.lines;
        return test::Eventually([&] { return nmea.lines > before; });
    }

    fs::path Local() const { return m_dir / "local"; }
    std::vector<uint8_t> Bytes(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    test::EphemerisFtpServer server;
    RecordingFtpView view;
    std::unique_ptr<PredictedEphemerisSession> session;
    fs::path m_dir;
    size_t m_frames = 0;
};

TEST_F(PredictedEphemerisTest, UploadsTheFortyTwoFilesInNameOrderBetweenTheRateChanges) {
    // Listings in reverse name order, and a symlink where a file will be written.
    SERVE({"--reverse"});
    std::ofstream(m_dir / "elsewhere.txt") << "not yours";
    fs::create_symlink(m_dir / "elsewhere.txt", Local() / "Ephemeris05.log");
    OpenSession();

    EXPECT_EQ(Transfer(), AgpsResult::Uploaded);
    EXPECT_TRUE(session->RateMoved());
    EXPECT_EQ(view.Statuses().back(), kUploadDoneStatus);
    EXPECT_EQ(view.LastProgress(), 100);
    EXPECT_TRUE(view.ConnectEnabled());
    CloseSession();

    // Builds the full conversation: one rate change, 42 records and the rate back, 44 frames in
    // all. The order is 01 to 42 although the server lists the files backwards.
    std::vector<std::vector<uint8_t>> expected = {kTo115200};
    for (int number = 1; number <= kPredictedFileCount; ++number) {
        const fs::path file = Local() / PredictedFileName(number);
        ASSERT_FALSE(fs::is_symlink(file));
        const std::vector<uint8_t> record = Bytes(file);
        // Without the size check, a missing file on both sides would compare equal as two empty
        // vectors.
        ASSERT_EQ(record.size(), 86u) << file;
        EXPECT_EQ(record, Bytes(m_dir / "root" / "ephemeris" / PredictedFileName(number)));
        // A record travels as the id 0x32 followed by the file's bytes unchanged, so 86 bytes
        // become a payload of 87.
        std::vector<uint8_t> payload = {0x32};
        payload.insert(payload.end(), record.begin(), record.end());
        expected.push_back(payload);
    }
    expected.push_back(kBackTo9600);
    EXPECT_EQ(UploadFrames(), expected);
    // The file behind the symlink keeps its text, so the download replaced the link instead of
    // writing through it.
    EXPECT_EQ(Bytes(m_dir / "elsewhere.txt"),
              (std::vector<uint8_t>{'n', 'o', 't', ' ', 'y', 'o', 'u', 'r', 's'}));
    EXPECT_TRUE(Ui().Messages().empty());
    EXPECT_TRUE(ReaderRunsAgain());
}

TEST_F(PredictedEphemerisTest, NothingReachesTheReceiverWhenTheFilesAreNotRight) {
    const struct {
        const char* what;
        std::vector<std::string> serverOptions;
        const char* localFile;  // put in the download folder first
        std::string message;
        FtpLimits limits;
    } cases[] = {
        {"41 files", {"--files", "41"}, nullptr, TooFewFilesMessage(41), {}},
        {"no ephemeris folder", {"--no-ephemeris"}, nullptr, kNoEphemerisFolderMessage, {}},
        {"a stray local file", {}, "Ephemeris.log", kFilenameWrongMessage, {}},
        {"an 87-byte file",
         {"--short-file", "7"},
         nullptr,
         "The Ephemeris data Format is wrong",
         {}},
        {"ESC in a name", {"--extra", "Eph\\x1b[2J.log"}, nullptr, "'Eph\\x1B[2J.log'", {}},
        {"a stalled server", {"--stall"}, nullptr, "", {.connectSeconds = 15, .stallSeconds = 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The server is stopped and both folders are emptied before each round, so that files from
        // one case cannot decide the next.
        server.Stop();
        fs::remove_all(m_dir / "root");
        fs::remove_all(Local());
        fs::create_directories(Local());
        if (c.localFile) {
            // The stray file has the size of a proper record, 86 bytes, so its name is what gets
            // it refused.
            std::ofstream(Local() / c.localFile) << std::string(86, '\x01');
        }
        SERVE(c.serverOptions);
        OpenSession(c.limits);
        EXPECT_EQ(Transfer(), AgpsResult::Failed);
        // The files are checked before the rate is touched. A failure here leaves the receiver at
        // 9600, with nothing to undo.
        EXPECT_FALSE(session->RateMoved());
        const auto messages = Ui().Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        // The message must name the file in escaped form; a raw ESC could act as a terminal
        // control.
        EXPECT_EQ(messages[0].find('\x1b'), std::string::npos);
        CloseSession();
        EXPECT_TRUE(UploadFrames().empty());
        EXPECT_TRUE(ReaderRunsAgain());
        // The session was built on this round's link, so it is dropped before OpenSession calls
        // StartAt again.
        session.reset();
    }
}

TEST_F(PredictedEphemerisTest, AWrongPasswordIsReportedButNeverShown) {
    SERVE({"--password", "right-one"});
    OpenSession();
    EXPECT_EQ(Transfer("wrong-secret-42"), AgpsResult::Failed);
    CloseSession();
    ASSERT_EQ(Ui().Messages().size(), 1u);
    // Collects the places a password could surface: message boxes, status texts and rows of the
    // Binary list.
    std::vector<std::string> everything = Ui().Messages();
    for (const auto& text : view.Statuses()) {
        everything.push_back(text);
    }
    for (const auto& row : Ui().Rows(LogList::Binary)) {
        everything.push_back(row);
    }
    for (const auto& text : everything) {
        EXPECT_EQ(text.find("wrong-secret-42"), std::string::npos) << text;
    }
    EXPECT_TRUE(UploadFrames().empty());
}

TEST_F(PredictedEphemerisTest, ARefusedOrUnansweredRecordEndsTheUploadAndTheRateGoesBack) {
    // A NACK ends the upload without a box, while silence ends it with one time-out message. Both
    // write the same failure row.
    const struct {
        sim::SimReceiver::Reply reply;
        AgpsResult result;
        bool timeoutMessage;
    } cases[] = {
        {sim::SimReceiver::Reply::Nack, AgpsResult::Refused, false},
        {sim::SimReceiver::Reply::Silent, AgpsResult::Unanswered, true},
    };
    SERVE();
    for (const auto& c : cases) {
        fs::remove_all(Local());
        fs::create_directories(Local());
        OpenSession();
        sim.SetReply(0x32, c.reply);
        EXPECT_EQ(Transfer(), c.result);
        CloseSession();
        const auto frames = UploadFrames();
        // The rate, one record, and the rate back.
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames.front(), kTo115200);
        EXPECT_EQ(frames.back(), kBackTo9600);
        const auto first = Bytes(Local() / PredictedFileName(1));
        char row[40];
        // The number in the row is the second byte of the record. at() throws if the file came out
        // empty instead of reading past its end. With the largest byte, 255, the text takes 28
        // characters and the terminator, well within 40.
        std::snprintf(row, sizeof row, "Set SV#%d Ephemeris Fail...", first.at(1));
        EXPECT_EQ(Ui().Rows(LogList::Binary), std::vector<std::string>{row});
        const auto messages = Ui().Messages();
        EXPECT_EQ(messages.size(), c.timeoutMessage ? 1u : 0u);
        EXPECT_TRUE(ReaderRunsAgain());
        session.reset();
    }
}

TEST_F(PredictedEphemerisTest, CloseDuringTheDownloadStopsAfterTheFileInProgress) {
    SERVE({"--delay", "0.1"});
    OpenSession();
    ASSERT_TRUE(
        session->Connect({"127.0.0.1", server.Port(), "norvane", "velkora"}, Local().string()));
    ASSERT_TRUE(test::Eventually([&] {
        const auto statuses = view.Statuses();
        return !statuses.empty() &&
               statuses.back() == "Downloading Ephemeris03.log from Norvane server";
    }));
    CloseSession();
    EXPECT_FALSE(session->Running());
    // While file 03 is announced, 01 and 02 are complete, which gives the lower bound of 2. File
    // 03 may still finish, and the worker may have begun 04 between the poll and Close, which
    // gives 4.
    const auto files = std::distance(fs::directory_iterator(Local()), fs::directory_iterator());
    EXPECT_GE(files, 2);
    EXPECT_LE(files, 4);
    EXPECT_TRUE(UploadFrames().empty());
    EXPECT_TRUE(Ui().Messages().empty());
    EXPECT_TRUE(ReaderRunsAgain());
}

TEST_F(PredictedEphemerisTest, CloseDuringTheUploadEndsTheWaitAtOnceAndMovesTheRateBack) {
    SERVE();
    OpenSession();
    // With no answer to 0x32 the session stays in its wait for the first record, which gives Close
    // something to interrupt.
    sim.SetReply(0x32, sim::SimReceiver::Reply::Silent);
    ASSERT_TRUE(
        session->Connect({"127.0.0.1", server.Port(), "norvane", "velkora"}, Local().string()));
    // The 42 downloads come first: under a sanitizer on a busy machine that takes a while.
    ASSERT_TRUE(
        test::Eventually([&] { return sim.FramesReceived(0x32) == 1; }, std::chrono::seconds(60)));
    CloseSession();
    // No time-out message: the wait ended because of Close, not its limit.
    EXPECT_TRUE(Ui().Messages().empty());
    const auto frames = UploadFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), kBackTo9600);
    // Still one record: Close ended the upload instead of moving on to the next file.
    EXPECT_EQ(sim.FramesReceived(0x32), 1);
    EXPECT_TRUE(ReaderRunsAgain());
}

TEST_F(PredictedEphemerisTest, RefusesAnEmptyHostOrAPortOutOfRangeBeforeAnything) {
    OpenSession();
    // No server is started, since Connect must refuse these before using the network. The ports 0
    // and 65536 lie just outside the valid range 1 to 65535. Each refusal returns false and shows
    // one message, which makes the three counted below.
    EXPECT_FALSE(session->Connect({"", 21, "norvane", "velkora"}, Local().string()));
    EXPECT_FALSE(session->Connect({"127.0.0.1", 0, "norvane", "velkora"}, Local().string()));
    EXPECT_FALSE(session->Connect({"127.0.0.1", 65536, "norvane", "velkora"}, Local().string()));
    EXPECT_FALSE(session->Running());
    EXPECT_EQ(Ui().Messages().size(), 3u);
    CloseSession();
    EXPECT_TRUE(UploadFrames().empty());
}

}  // namespace
}  // namespace orbilux
