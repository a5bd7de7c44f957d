/*
 * Runs the data-log commands (read, configure, clear and status) against a simulated receiver,
 * checking the bytes saved, the rows and messages shown, and the line rate left behind. ServeLog
 * writes a log into the test's folder and starts the simulator on it; Read then fetches it into a
 * second file there, so the two can be compared byte for byte. Commands end through callbacks, so
 * a test waits for the command before it looks at a result. Faults and replies are chosen per
 * case, and ExpectBackAtSavedRate then shows that the link is still usable.
 */
#include "datalog/log_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <cmath>

#include "datalog/log_format.h"
#include "protocol/command_fixture.h"
#include "protocol/message_ids.h"
#include "sim/data_logger.h"
#include "sim/scenario_motion.h"
#include "tools/geodetic.h"

namespace orbilux::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened reads as empty, so comparing with an empty Bytes does not tell a
// missing file from an empty one.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held, which lets ServeLog reuse one name for case after case. The stream
// closes on return, so the bytes are written out before the simulator is started.
void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A log whose bytes hold CR LF, false frame starts and "$GP" all through.
Bytes AwkwardLog(size_t size) {
    Bytes log(size);
    const uint8_t pattern[] = {0x0D, 0x0A, 0xA0, 0xA1, 0x00, 0x05, '$', 'G', 'P', 0x0D, 0x0A};
    // The 11 pattern bytes open each stretch of 37; the 26 after them are the low byte of i * 7,
    // so log[11] is 77 and log[37] is 0x0D again. As 37 shares no factor with 100 or 4096, the
    // pattern falls at a different place in successive frames and sometimes lies across a frame
    // edge, as at bytes 296 to 306 with frames of 100.
    for (size_t i = 0; i < size; ++i) {
        log[i] = i % 37 < sizeof pattern ? pattern[i % 37] : static_cast<uint8_t>(i * 7);
    }
    return log;
}

class LogCommandsTest : public ReceiverCommandFixture {
protected:
    void SetUp() override {
        ReceiverCommandFixture::SetUp();
        // The process id keeps two runs of the test program at the same time out of each other's
        // served.bin and out.log.
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("log_commands_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        // The folder goes last, after the base fixture that worked with its files has been torn
        // down.
        ReceiverCommandFixture::TearDown();
        std::filesystem::remove_all(m_dir);
    }

    // A receiver at 9600 serving `log` in frames of `frameBytes` data bytes, with `fault`.
    void ServeLog(const Bytes& log, int frameBytes, sim::LogFault fault = {}) {
        // The options carry the log as a path, not as bytes, so the file has to be complete before
        // StartAt.
        const std::string logFile = (m_dir / "served.bin").string();
        WriteAll(logFile, log);
        sim::SimOptions options;
        options.nmeaPeriodMs = 50;
        options.logFile = logFile;
        options.logFrameBytes = frameBytes;
        options.logFault = fault;
        StartAt(9600, options);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(ReaderLive());
    }

    // Reads the log into out.log; `whileReading` runs on this thread during the read.
    LogReadResult Read(const std::function<void(LogReadProgress&)>& whileReading = {}) {
        // Shared by this thread and the command: the command reports its bytes and its end here,
        // and the test asks for a cancel through it.
        auto progress = std::make_shared<LogReadProgress>();
        // The end callback fills these two locals by reference. It sets the result first and the
        // flag after it, and the flag is atomic because the callback may run on another thread.
        std::atomic<bool> finished{false};
        LogReadResult result;
        const bool started = RunLogRead(
            *link,
            [this](std::string& path) {
                path = OutPath();
                std::string error;
                return CreateLogFile(path, error);
            },
            progress,
            [&](const LogReadResult& r) {
                result = r;
                finished = true;
            });
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(started);
        if (whileReading) {
            whileReading(*progress);
        }
        // This wait must come before the return: without it the callback could write to locals
        // that no longer exist, and the result could be read half filled.
        link->WaitForCommand();
        EXPECT_TRUE(finished);
        EXPECT_TRUE(progress->done);
        return result;
    }

    std::string OutPath() const { return (m_dir / "out.log").string(); }

    // Both sides back at 9600: the reader hears NMEA and a status query is answered.
    void ExpectBackAtSavedRate() {
        EXPECT_EQ(sim.LineRate(), 9600);
        // The port gives its rate as an index, and 1 is the one that goes with 9600 here.
        EXPECT_EQ(link->Port()->BaudIndex(), 1);
        EXPECT_TRUE(ReaderLive());
        // Hearing NMEA proves only the direction from the receiver; an answered query proves both,
        // and that the link takes a new command after the last one.
        EXPECT_EQ(Run([](LinkController& l, CommandDone done) {
                      return RunLogStatus(l, {}, std::move(done));
                  }),
                  CommandEnd::Done);
    }

    std::filesystem::path m_dir;
};

TEST_F(LogCommandsTest, A64KLogSentInOneBurstArrivesByteForByte) {
    const Bytes log = AwkwardLog(64 * 1024);
    ServeLog(log, 4096);
    const LogReadResult result = Read();
    EXPECT_EQ(result.end, LogReadEnd::EndFrame);
    EXPECT_EQ(result.damaged, 0);
    Bytes expected = log;
    // The end frame's data is written too.
    expected.insert(expected.end(), 4096, 0xFF);
    EXPECT_EQ(ReadAll(OutPath()), expected);
    // 65536 / 4096 = 16 data frames, plus the end frame.
    EXPECT_EQ(result.frames, 17);
    EXPECT_THAT(Ui().Rows(LogList::Binary), Contains(kLogReadSuccessRow));
    EXPECT_THAT(Ui().Messages(), ::testing::IsEmpty());
    ExpectBackAtSavedRate();
}

TEST_F(LogCommandsTest, EveryEndKeepsTheDataAndTheSavedRate) {
    // Served in frames of 100 bytes, this log makes ten. A damaged frame is left out of the file
    // with no filler, so withoutSecond lacks bytes 100 to 199 and is 900 long; the end frame then
    // adds 100 bytes of 0xFF.
    const Bytes log = AwkwardLog(1000);
    const Bytes firstTwo(log.begin(), log.begin() + 200);
    Bytes withoutSecond(log.begin(), log.begin() + 100);
    withoutSecond.insert(withoutSecond.end(), log.begin() + 200, log.end());
    Bytes withEnd = withoutSecond;
    withEnd.insert(withEnd.end(), 100, 0xFF);
    struct Case {
        const char* name;
        sim::LogFault fault;
        sim::SimReceiver::Reply reply;
        LogReadEnd end;
        int damaged;
        Bytes file;
        const char* told;  // a row or message that says how it ended
    };
    // The number in a fault counts frames, in two ways: Corrupt 2 spoils the second frame and the
    // read goes on to the end frame, while Stall 2 lets two frames through and then sends nothing,
    // which leaves 200 bytes. With NmeaEnd no end frame comes, so the file is the bare log without
    // 0xFF bytes.
    const Case cases[] = {
        {"NMEA instead of the end frame",
         {sim::LogFaultKind::NmeaEnd, 0},
         sim::SimReceiver::Reply::Ack,
         LogReadEnd::NmeaText,
         0,
         log,
         kLogReadSuccessRow},
        {"a damaged frame",
         {sim::LogFaultKind::Corrupt, 2},
         sim::SimReceiver::Reply::Ack,
         LogReadEnd::EndFrame,
         1,
         withEnd,
         "Log read incomplete: 1 damaged frames"},
        {"a stall",
         {sim::LogFaultKind::Stall, 2},
         sim::SimReceiver::Reply::Ack,
         LogReadEnd::Stalled,
         0,
         firstTwo,
         "the receiver sent nothing for 10 s"},
        {"NACK", {}, sim::SimReceiver::Reply::Nack, LogReadEnd::Refused, 0, {}, kNackRow},
        {"no ACK", {}, sim::SimReceiver::Reply::Silent, LogReadEnd::NoAck, 0, {}, kTimeoutMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeLog(log, 100, c.fault);
        sim.SetReply(MsgLogRead, c.reply);
        const LogReadResult result = Read();
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.damaged, c.damaged);
        EXPECT_EQ(ReadAll(OutPath()), c.file);
        // A complete read needs both a proper end and no damage: the Corrupt case reaches the end
        // frame and is still incomplete.
        EXPECT_EQ(LogReadComplete(result), c.damaged == 0 && (c.end == LogReadEnd::EndFrame ||
                                                              c.end == LogReadEnd::NmeaText));
        // Some ends are told by a row in the list and others by a message, so both are searched
        // together.
        std::vector<std::string> told = Ui().Rows(LogList::Binary);
        const auto messages = Ui().Messages();
        told.insert(told.end(), messages.begin(), messages.end());
        EXPECT_THAT(told, Contains(HasSubstr(c.told)));
        sim.SetReply(MsgLogRead, sim::SimReceiver::Reply::Ack);
        ExpectBackAtSavedRate();
    }
}

TEST_F(LogCommandsTest, TheLoggedDriveReadAndDecodedLiesOnItsTrack) {
    const LogReadResult result = Read();
    ASSERT_TRUE(LogReadComplete(result));
    const Bytes log = ReadAll(OutPath());
    LogDecoder decoder;
    int fixes = 0;
    double worst = 0;
    // Next gets all the bytes left and says through `used` how many the record took, which moves
    // `at` on. Any step but a fix ends the loop, and a skipped or cut record fails the test there.
    for (size_t at = 0, used = 0;; at += used) {
        const LogDecoder::Step step = decoder.Next(log.data() + at, log.size() - at, used);
        if (step != LogDecoder::Step::Fix) {
            EXPECT_EQ(step, LogDecoder::Step::End);
            break;
        }
        const LogFix& fix = decoder.Fix();
        const GeodeticPosition got = EcefToGeodetic(fix.x, fix.y, fix.z);
        // Fixes are matched to the track by their count alone, so one lost or repeated record
        // would shift all the later comparisons.
        const sim::TrackPoint track = sim::TrackAt(fixes * sim::kLoggedDriveStep);
        // Degrees become radians and then metres on a sphere. East is scaled by the cosine of the
        // latitude because meridians draw together: at 60 degrees a degree of longitude is half as
        // long as one of latitude.
        const double north = (got.latitude - track.latitudeDeg) / kDegreesPerRadian * 6371000;
        const double east = (got.longitude - track.longitudeDeg) / kDegreesPerRadian * 6371000 *
                            std::cos(track.latitudeDeg / kDegreesPerRadian);
        const double up = got.height - track.altitudeM;
        worst = std::max(worst, std::sqrt(north * north + east * east + up * up));
        ++fixes;
    }
    // Without this count a log with no fixes would pass, as `worst` would still be 0.
    EXPECT_EQ(fixes, sim::kLoggedDriveSeconds / sim::kLoggedDriveStep);
    EXPECT_LT(worst, 1.0);
}

TEST_F(LogCommandsTest, CancelStopsTheReadAndKeepsWhatCame) {
    const Bytes log = AwkwardLog(1000);
    // Stalling after three frames of 100 bytes makes the outcome exact: the test waits for byte
    // 300, cancels, and no further frame can slip into the file.
    ServeLog(log, 100, {sim::LogFaultKind::Stall, 3});
    const LogReadResult result = Read([](LogReadProgress& progress) {
        ASSERT_TRUE(Eventually([&] { return progress.bytes == 300; }));
        progress.cancel = true;
    });
    EXPECT_EQ(result.end, LogReadEnd::Cancelled);
    EXPECT_EQ(ReadAll(OutPath()), Bytes(log.begin(), log.begin() + 300));
    EXPECT_THAT(Ui().Rows(LogList::Binary), Contains(HasSubstr("Log read cancelled")));
    ExpectBackAtSavedRate();
}

TEST_F(LogCommandsTest, NoFileSendsNothing) {
    auto progress = std::make_shared<LogReadProgress>();
    const size_t before = Frames().size();
    // Giving back an empty LogFile is how the caller backs out. The command still counts as
    // started and runs to its end, but no frame may go out.
    EXPECT_TRUE(RunLogRead(
        *link, [](std::string&) { return LogFile{}; }, progress));
    link->WaitForCommand();
    EXPECT_EQ(Frames().size(), before);
    EXPECT_TRUE(ReaderLive());
}

TEST_F(LogCommandsTest, ConfigureThenStatusShowsTheReceiversFilter) {
    LogFilterSettings filter;
    filter.maxTime = 7200;
    // 2573 is 10 * 256 + 13, or 0x0A0D, so sent low byte first it looks like a line end in the
    // middle of the reply.
    filter.minTime = 2573;  // 0D 0A in the reply
    filter.maxDistance = -5;
    filter.minSpeed = 9;
    filter.dataLogEnable = 1;
    filter.fifoMode = 0;
    EXPECT_EQ(Run([&](LinkController& l, CommandDone done) {
                  return RunLogConfigure(l, Chosen(filter), std::move(done));
              }),
              CommandEnd::Done);
    const Bytes frame = LogConfigureFrame(filter);
    ASSERT_EQ(FramesWithId(MsgLogConfigure).size(), 1u);
    // The recorded message has no framing, so 4 bytes in front and 3 behind are taken off the
    // built frame before comparing.
    EXPECT_EQ(FramesWithId(MsgLogConfigure).back(), Bytes(frame.begin() + 4, frame.end() - 3));
    // Clearing between configure and status also shows that the filter outlives a clear.
    EXPECT_EQ(
        Run([](LinkController& l, CommandDone done) { return RunLogClear(l, std::move(done)); }),
        CommandEnd::Done);
    LogStatus kept;
    EXPECT_EQ(Run([&](LinkController& l, CommandDone done) {
                  return RunLogStatus(
                      l, [&](const LogStatus& s) { kept = s; }, std::move(done));
              }),
              CommandEnd::Done);
    // ElementsAre takes the list whole: after all three commands it holds the status rows and
    // nothing else. The sector count comes from the reply itself because logging goes on
    // meanwhile.
    EXPECT_THAT(Ui().Rows(LogList::Binary),
                ElementsAre("-----------------  Log Status  -----------------",
                            "Sector left: " + std::to_string(kept.sectorsLeft),
                            "max T: 7200, min T: 2573", "max D: -5, min D: 0", "max V: 0, min V: 9",
                            "Datalog: Enable", "FIFO mode: Oneway"));
    // Cleared: all sectors free but the one the drive is being logged into since.
    EXPECT_EQ(kept.firstWord, static_cast<uint32_t>(sim::DataLogger::kDefaultSectors));
    EXPECT_GE(kept.sectorsLeft, sim::DataLogger::kDefaultSectors - 1);
}

TEST_F(LogCommandsTest, RefusalsAndSilenceAreToldApart) {
    // A null message means the outcome is told by the NACK row in the list instead of by a
    // message.
    struct Case {
        const char* name;
        uint8_t id;
        sim::SimReceiver::Reply reply;
        std::function<bool(LinkController&, CommandDone)> command;
        CommandEnd end;
        const char* message;
    };
    const Case cases[] = {
        {"configure refused", MsgLogConfigure, sim::SimReceiver::Reply::Nack,
         [](LinkController& l, CommandDone d) {
             return RunLogConfigure(l, Chosen(LogFilterSettings{}), std::move(d));
         },
         CommandEnd::Refused, nullptr},
        {"clear unanswered", MsgLogClear, sim::SimReceiver::Reply::Silent,
         [](LinkController& l, CommandDone d) { return RunLogClear(l, std::move(d)); },
         CommandEnd::NoAnswer, kTimeoutMessage},
        {"status refused", MsgLogStatusQuery, sim::SimReceiver::Reply::Nack,
         [](LinkController& l, CommandDone d) { return RunLogStatus(l, {}, std::move(d)); },
         CommandEnd::Refused, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetReply(c.id, c.reply);
        EXPECT_EQ(Run(c.command), c.end);
        if (c.message != nullptr) {
            EXPECT_THAT(Ui().Messages(), Contains(std::string(c.message)));
        } else {
            EXPECT_THAT(Ui().Rows(LogList::Binary), Contains(std::string(kNackRow)));
        }
        // Set back to Ack so that only the next case's own message is answered differently.
        sim.SetReply(c.id, sim::SimReceiver::Reply::Ack);
    }
}

TEST_F(LogCommandsTest, AStatusQueryWithoutItsReply) {
    sim::SimOptions options;
    options.nmeaPeriodMs = 50;
    // The end is NoAnswer, as for an unanswered clear, but it is told by kNoLogStatusMessage where
    // the clear uses kTimeoutMessage, and no half-filled status rows may appear.
    options.logFault = {sim::LogFaultKind::NoStatusReply, 0};
    StartAt(9600, options);
    EXPECT_EQ(
        Run([](LinkController& l, CommandDone d) { return RunLogStatus(l, {}, std::move(d)); }),
        CommandEnd::NoAnswer);
    EXPECT_THAT(Ui().Messages(), ElementsAre(kNoLogStatusMessage));
    EXPECT_THAT(Ui().Rows(LogList::Binary), ::testing::IsEmpty());
}

}  // namespace
}  // namespace orbilux::test
