/*
 * Runs ephemeris downloads and uploads over a link to a simulated receiver and checks the files,
 * the frames sent, the texts shown and the state the link is left in. A download moves the link to
 * another rate and must bring it back however it ends. Get and Set start a command and wait for
 * it, while Upload runs the predicted upload directly inside a command it opens and closes. Start
 * can be called again within a test to begin a new case with other faults.
 */
#include "ephemeris/ephemeris_transfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "link/baud_rates.h"
#include "protocol/message_ids.h"
#include "sim/ephemeris_store.h"
#include "support/file_text.h"
#include "support/sim_link_fixture.h"

namespace orbilux::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes a download should write: the first `count` records in SV order, where index i holds SV
// i + 1. `count` must not exceed the size of the store.
Bytes StoreBytes(const sim::EphemerisStore& store, size_t count = kEphemerisSvCount) {
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), store[i].bytes.begin(), store[i].bytes.end());
    }
    return bytes;
}

// Adds a scratch directory and a running receiver to the link fixture, with helpers that carry out
// whole commands.
class EphemerisTransferTest : public SimLinkFixture {
protected:
    void SetUp() override {
        SimLinkFixture::SetUp();
        m_dir = std::filesystem::temp_directory_path() /
                ("eph-transfer-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        Start();
    }
    void TearDown() override {
        // The link fixture goes down first, so the directory still exists while it does.
        SimLinkFixture::TearDown();
        std::filesystem::remove_all(m_dir);
    }

    // The receiver at 9600 with NMEA every 50 ms, spoilt by `faults`.
    void Start(const sim::EphemerisFaults& faults = {}) {
        sim.SetEphemerisFaults(faults);
        sim::SimOptions options;
        options.nmeaPeriodMs = 50;
        StartAt(9600, options);
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    // The command from start to end, as the window or the command line runs it.
    GetEphemerisResult Get(uint8_t selector, const std::string& path, OpenWaitWindow open = {}) {
        auto writer = std::make_unique<EphemerisFileWriter>();
        std::string why;
        EXPECT_TRUE(writer->Begin(path, why)) << why;
        EXPECT_TRUE(link->BeginCommand());
        GetEphemerisResult result;
        std::atomic<bool> done{false};
        StartGetEphemeris(*link, selector, std::move(writer), std::move(open),
                          [&](const GetEphemerisResult& r) {
                              result = r;
                              // Set last, so that a true flag means the result is complete.
                              done = true;
                          });
        link->WaitForCommand();
        // The callback must have run by the time the command counts as finished; otherwise the
        // result would still be the initial one.
        EXPECT_TRUE(done);
        return result;
    }

    // The transfer ends the command itself, so there is no EndCommand here, unlike in Upload.
    SetEphemerisResult Set(std::vector<EphemerisRecord> records) {
        EXPECT_TRUE(link->BeginCommand());
        SetEphemerisResult result;
        StartSetEphemeris(*link, std::move(records),
                          [&](const SetEphemerisResult& r) { result = r; });
        link->WaitForCommand();
        return result;
    }

    // The link is back at the saved rate with the receiver there too, and the reader runs.
    void ExpectLiveAtSavedRate() {
        EXPECT_EQ(sim.LineRate(), 9600);
        EXPECT_EQ(link->Port()->BaudIndex(), BaudIndexOf(9600));
        EXPECT_TRUE(link->ReaderRunning());
        const int before = nmea.lines;
        // At least three new lines must arrive after the count was taken, so output already
        // counted cannot satisfy the check.
        EXPECT_TRUE(Eventually([&] { return nmea.lines > before + 2; }));
    }

    std::vector<std::string> WaitTexts() { return Ui().statusTexts[ProgressSink::WaitWindow]; }

    std::filesystem::path m_dir;
};

TEST_F(EphemerisTransferTest, AllSvsFillTheFileInOrder) {
    const auto path = Path("eph.log");
    const GetEphemerisResult result = Get(0, path);
    EXPECT_EQ(result.end, EphemerisEnd::Done);
    EXPECT_EQ(result.records, 32);
    EXPECT_EQ(FileBytes(path), StoreBytes(sim.Ephemeris()));
    // The wait window shows the opening text, one line for each SV from 1 to 32, then the
    // completion text. The comparison also fixes their order.
    std::vector<std::string> expected{kGetEphemerisWaitText};
    for (int i = 1; i <= 32; ++i) {
        expected.push_back(RetrieveSatelliteText(i));
    }
    expected.push_back(kGetEphemerisCompletedText);
    EXPECT_EQ(WaitTexts(), expected);
    EXPECT_EQ(Ui().Rows(LogList::Binary), std::vector<std::string>{kGetEphemerisSuccessRow});
    // Moved for the transfer, back after it.
    const auto serial = FramesWithId(MsgConfigureSerialPort);
    ASSERT_EQ(serial.size(), 2u);
    // Byte 2 carries the baud index: 5 for the transfer, then the index of 9600.
    EXPECT_EQ(serial[0][2], 5);
    EXPECT_EQ(serial[1][2], BaudIndexOf(9600));
    ExpectLiveAtSavedRate();
}

TEST_F(EphemerisTransferTest, OneSvGivesOneRecord) {
    const auto path = Path("sv7.log");
    const GetEphemerisResult result = Get(7, path);
    EXPECT_EQ(result.end, EphemerisEnd::Done);
    const auto store = sim.Ephemeris();
    // SV 7 sits at index 6, and the file must hold its 86 bytes and nothing else.
    EXPECT_EQ(FileBytes(path), Bytes(store[6].bytes.begin(), store[6].bytes.end()));
    for (const auto& text : WaitTexts()) {
        EXPECT_EQ(text.find("Retrieve Satellite ID"), std::string::npos) << text;
    }
    ExpectLiveAtSavedRate();
}

// A spoilt frame or NMEA in the stream must leave no trace: the file still equals the 32 stored
// records. When only 20 arrive the end is Incomplete, yet those 20 replace the old file, unlike
// after a refusal, a time-out or a Cancel.
TEST_F(EphemerisTransferTest, SpoiltTransfersKeepTheRightRecords) {
    const struct {
        const char* name;
        sim::EphemerisFaults faults;
        EphemerisEnd end;
        size_t records;
    } cases[] = {
        {"a frame with a bad checksum", {32, 5, false, false, 0, 0}, EphemerisEnd::Done, 32},
        {"a frame of 16 payload bytes", {32, 9, true, false, 0, 0}, EphemerisEnd::Done, 32},
        {"NMEA between frames", {32, 0, false, true, 0, 0}, EphemerisEnd::Done, 32},
        {"20 of 32", {20, 0, false, false, 0, 0}, EphemerisEnd::Incomplete, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.faults);
        const auto path = Path("eph.log");
        // An old file of three bytes shows whether the transfer really replaced the target.
        WriteFileBytes(path, {1, 2, 3});
        const GetEphemerisResult result = Get(0, path);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(FileBytes(path), StoreBytes(sim.Ephemeris(), c.records));
        if (c.end == EphemerisEnd::Incomplete) {
            EXPECT_EQ(WaitTexts().back(), kGetEphemerisFailedText);
            EXPECT_EQ(Ui().Rows(LogList::Binary), std::vector<std::string>{kGetEphemerisFailedRow});
        }
        ExpectLiveAtSavedRate();
        // A single directory entry means the writer's working file is gone as well.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir),
                                std::filesystem::directory_iterator()),
                  1)
            << "nothing left beside the file";
    }
}

// When no record arrives the writer is not committed, so the old file keeps its bytes. A refusal
// ends without a message box, silence shows one, and both must still restore the rate.
TEST_F(EphemerisTransferTest, RefusedOrUnansweredRequestLeavesTheFile) {
    const struct {
        sim::SimReceiver::Reply reply;
        EphemerisEnd end;
        bool timeoutShown;
    } cases[] = {{sim::SimReceiver::Reply::Nack, EphemerisEnd::Refused, false},
                 {sim::SimReceiver::Reply::Silent, EphemerisEnd::NoAnswer, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.end));
        Start();
        sim.SetReply(MsgGetEphemeris, c.reply);
        const auto path = Path("eph.log");
        // The old file has the full 2752 bytes, so its size could not reveal a replacement; the
        // contents are compared instead.
        const Bytes before(2752, 0x42);
        WriteFileBytes(path, before);
        const GetEphemerisResult result = Get(0, path);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.records, 0);
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_EQ(Ui().Messages().size(), c.timeoutShown ? 1u : 0u);
        ExpectLiveAtSavedRate();
    }
}

TEST_F(EphemerisTransferTest, CancelInTheWaitWindowEndsTheReadAndRestoresTheRate) {
    const auto path = Path("eph.log");
    const Bytes before(86, 0x33);
    WriteFileBytes(path, before);
    // Keeps the signals alive after the transfer has dropped its own reference, so Finished can be
    // checked afterwards.
    std::shared_ptr<CommandWindowSignals> window;
    // The user presses Cancel as soon as the window is up (one SV: the receiver has finished
    // sending by the time the rate goes back).
    const GetEphemerisResult result = Get(7, path, [&](std::shared_ptr<CommandWindowSignals> s) {
        window = s;
        s->RequestCancel();
    });
    EXPECT_EQ(result.end, EphemerisEnd::Cancelled);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Finished());
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(WaitTexts().back(), kGetEphemerisWaitText) << "no failure texts after a Cancel";
    ExpectLiveAtSavedRate();
}

TEST_F(EphemerisTransferTest, SetSendsOnlyFullRecordsAndGoesOnPastFailures) {
    sim::EphemerisStore store = sim.Ephemeris();
    // Twelve full records: the rest are emptied.
    int full = 0;
    // Leaves twelve full records and blanks the others. The SV number stays in a blanked record,
    // and its 84 zero data bytes are above the limit of 60 that makes it empty.
    for (auto& record : store) {
        if (full < 12 && !record.IsEmpty()) {
            ++full;
            // Changes one data byte so that the record differs from what the receiver already
            // holds. Without this, the later download would match even if nothing had been stored.
            record.bytes[10] ^= 0x77;
        } else {
            std::fill(record.bytes.begin() + 2, record.bytes.end(), 0);
        }
    }
    ASSERT_EQ(full, 12);
    std::vector<EphemerisRecord> records(store.begin(), store.end());

    const SetEphemerisResult result = Set(records);
    EXPECT_EQ(result.end, EphemerisEnd::Done);
    EXPECT_EQ(result.sent, 12);
    EXPECT_EQ(result.acknowledged, 12);
    EXPECT_EQ(FramesWithId(MsgSetEphemeris).size(), 12u);
    // Unlike a download, an upload sends no rate change.
    EXPECT_TRUE(FramesWithId(MsgConfigureSerialPort).empty()) << "the rate stays";

    // Set, then get: the receiver hands back what it was given.
    const auto path = Path("back.log");
    ASSERT_EQ(Get(0, path).end, EphemerisEnd::Done);
    const Bytes back = FileBytes(path);
    for (const auto& record : records) {
        if (!record.IsEmpty()) {
            // Records lie in SV order, so SV 3 starts at 2 * 86 = 172.
            const size_t at = (record.SvNumber() - 1u) * 86u;
            EXPECT_TRUE(std::equal(record.bytes.begin(), record.bytes.end(), back.begin() + at))
                << "SV " << record.SvNumber();
        }
    }

    // A refused and an unanswered record: each is reported, the others still go.
    std::vector<int> fullSvs;
    for (const auto& record : records) {
        if (!record.IsEmpty()) {
            fullSvs.push_back(record.SvNumber());
        }
    }
    sim::EphemerisFaults faults;
    // The second full record is refused and the fourth gets no answer, so good records lie before,
    // between and after the failures.
    faults.refuseSv = fullSvs[1];
    faults.ignoreSv = fullSvs[3];
    Start(faults);
    const SetEphemerisResult failed = Set(records);
    // All twelve were sent and two failed, which leaves 10 acknowledged. The refusal came first,
    // but the end reported is NoAnswer.
    EXPECT_EQ(failed.end, EphemerisEnd::NoAnswer);
    EXPECT_EQ(failed.sent, 12);
    EXPECT_EQ(failed.acknowledged, 10);
    EXPECT_EQ(Ui().Rows(LogList::Binary),
              (std::vector<std::string>{SetSvFailRow(fullSvs[1]), SetSvFailRow(fullSvs[3])}));
    // Both failures add a row, but only the unanswered one brings up the time-out message.
    EXPECT_EQ(Ui().Messages(), std::vector<std::string>{kTimeoutMessage});
    EXPECT_EQ(sim.Ephemeris()[static_cast<size_t>(fullSvs.back() - 1)],
              records[static_cast<size_t>(fullSvs.back() - 1)]);
    ExpectLiveAtSavedRate();
}

class PredictedUploadTest : public EphemerisTransferTest {
protected:
    // Inside a command, as the FTP worker runs it.
    EphemerisEnd Upload(const std::string& path, const std::function<bool()>& stop = {}) {
        EXPECT_TRUE(link->BeginCommand());
        link->SetReaderMode(ModeIdle);
        const EphemerisEnd end = SetPredictedEphemerisFile(*link, path, stop);
        link->EndCommand();
        return end;
    }
    // Writes all 32 records, empty ones included, so picking out the full ones is left to the
    // upload.
    std::string StoreFile() {
        const auto path = Path("Ephemeris01.log");
        WriteFileBytes(path, StoreBytes(sim.Ephemeris()));
        return path;
    }
    std::vector<EphemerisRecord> FullRecords() {
        std::vector<EphemerisRecord> full;
        for (const auto& record : sim.Ephemeris()) {
            if (!record.IsEmpty()) {
                full.push_back(record);
            }
        }
        return full;
    }
};

TEST_F(PredictedUploadTest, EveryFullRecordArrives) {
    EXPECT_EQ(Upload(StoreFile()), EphemerisEnd::Done);
    // Comparing whole lists checks the order as well, and shows that empty records in the file
    // were skipped.
    EXPECT_EQ(sim.PredictedEphemeris(), FullRecords());
    EXPECT_TRUE(Ui().Rows(LogList::Binary).empty());
}

// Here the upload stops at the first failure, where a normal set goes on. With the third full
// record failing, three frames go out, two records are stored and one failure row appears.
TEST_F(PredictedUploadTest, TheFirstFailureEndsTheUpload) {
    // Copied once, before the restarts; both cases rely on the receiver holding the same records
    // after each Start.
    const auto full = FullRecords();
    const struct {
        const char* name;
        bool refuse;
        EphemerisEnd end;
        size_t messages;
    } cases[] = {{"refused", true, EphemerisEnd::Refused, 0},
                 {"unanswered", false, EphemerisEnd::NoAnswer, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::EphemerisFaults faults;
        (c.refuse ? faults.refuseSv : faults.ignoreSv) = full[2].SvNumber();
        Start(faults);
        EXPECT_EQ(Upload(StoreFile()), c.end);
        EXPECT_EQ(sim.PredictedEphemeris(), (std::vector<EphemerisRecord>{full[0], full[1]}));
        EXPECT_EQ(FramesWithId(MsgSetPredictedEphemeris).size(), 3u);
        EXPECT_EQ(Ui().Rows(LogList::Binary),
                  std::vector<std::string>{SetSvFailRow(full[2].bytes[1])});
        EXPECT_EQ(Ui().Messages().size(), c.messages);
    }
}

TEST_F(PredictedUploadTest, RefusedFilesSendNothing) {
    // Each message is looked for as a part of the text shown, so for the absent file it is enough
    // that its name appears.
    const struct {
        const char* name;
        size_t size;
        bool exists;
        std::string message;
    } cases[] = {{"87 bytes", 87, true, kPredictedFormatWrongMessage},
                 {"empty", 0, true, kPredictedFormatWrongMessage},
                 {"missing", 0, false, "Ephemeris09.log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        const auto path = Path("Ephemeris09.log");
        // Removes the file of the previous case; otherwise the last case would find one there.
        std::filesystem::remove(path);
        if (c.exists) {
            WriteFileBytes(path, Bytes(c.size, 9));
        }
        EXPECT_EQ(Upload(path), EphemerisEnd::FileError);
        EXPECT_TRUE(FramesWithId(MsgSetPredictedEphemeris).empty());
        ASSERT_EQ(Ui().Messages().size(), 1u);
        EXPECT_NE(Ui().Messages()[0].find(c.message), std::string::npos) << Ui().Messages()[0];
    }
}

TEST_F(PredictedUploadTest, StopEndsTheWaitAtOnceWithoutTheTimeOut) {
    const auto full = FullRecords();
    sim::EphemerisFaults faults;
    faults.ignoreSv = full[1].SvNumber();
    Start(faults);
    // Atomic because the upload polls it on this thread while the other thread sets it.
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        // Once the unanswered record is out, the dialog's Close comes.
        Eventually([&] { return FramesWithId(MsgSetPredictedEphemeris).size() == 2; });
        stop = true;
    });
    EXPECT_EQ(Upload(StoreFile(), [&] { return stop.load(); }), EphemerisEnd::Cancelled);
    // The thread refers to locals of this test, so it must finish before they go.
    closer.join();
    EXPECT_TRUE(Ui().Messages().empty());
    // The count stays at two: after the stop, no further record is sent.
    EXPECT_EQ(FramesWithId(MsgSetPredictedEphemeris).size(), 2u);
}

}  // namespace
}  // namespace orbilux::test
