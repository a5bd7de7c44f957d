/*
 * Drives the log commands against a simulated receiver and checks what each side saw: status,
 * output and error text from Cli, and the frames, filter and log contents held by sim. Answers and
 * faults are set on the simulator before a command runs, through SetReply or the options given to
 * Restart. The exit status carries the outcome: 0 for success, 1 for bad input or a damaged or
 * stopped read, 2 for a refusal by the receiver, 3 for no answer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "cli/cli_fixture.h"
#include "datalog/log_messages.h"
#include "protocol/message_ids.h"

namespace orbilux::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Bytes = std::vector<uint8_t>;
using Reply = sim::SimReceiver::Reply;

class LogCommandTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        std::filesystem::create_directories(m_config);
    }
    // A fresh receiver with `options` (9600, NMEA every 200 ms, as the fixture's).
    void Restart(sim::SimOptions options) {
        // The rate, NMEA period and fix delay given by the caller are overwritten, while other
        // options such as logFault pass through. An ASSERT in a helper leaves the helper alone, so
        // a failed start is reported but the calling test goes on.
        sim.Stop();
        options.lineRate = 9600;
        options.nmeaPeriodMs = 200;
        options.noFixSeconds = 0;
        ASSERT_TRUE(sim.Start(options));
    }
    std::string Temp(const std::string& name) const { return (m_config / name).string(); }

    // istreambuf_iterator hands over raw bytes, where istream_iterator would skip white space. A
    // file that cannot be opened gives an empty result, not an error.
    static Bytes ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<Bytes> FramesWithId(uint8_t id) const {
        std::vector<Bytes> frames;
        for (const auto& frame : sim.ReceivedFrames()) {
            // The frames are held without their envelope, so the id is at index 0 and each frame
            // must have at least one byte.
            if (frame[0] == id) {
                frames.push_back(frame);
            }
        }
        return frames;
    }
};

TEST_F(LogCommandTest, StatusPrintsTheSevenRows) {
    const CliRun run = Cli(At("9600", {"log", "status"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "-----------------  Log Status  -----------------\n"
              "Circular Sector left: 127\n"
              "max T: 3600, min T: 5\n"
              "max D: 0, min D: 0\n"
              "max V: 0, min V: 0\n"
              "Datalog: Disable\n"
              "FIFO mode: Circular\n");
}

TEST_F(LogCommandTest, ConfigureSendsTheInitialSettingsForOptionsNotGiven) {
    struct Case {
        std::vector<std::string> options;
        LogFilterSettings filter;
    };
    LogFilterSettings some;
    // These are the two ends of a signed 32-bit number. The option list below writes them with a
    // leading minus and plus, so a value that starts with a minus must not be taken for another
    // option.
    some.minTime = -2147483648;
    some.maxSpeed = 2147483647;
    some.dataLogEnable = 1;
    some.fifoMode = 0;
    const Case cases[] = {
        {{}, LogFilterSettings{}},
        {{"--min-time", "-2147483648", "--max-speed", "+2147483647", "--datalog", "enable",
          "--fifo", "oneway"},
         some},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"log", "configure"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun run = Cli(At("9600", args));
        EXPECT_EQ(run.status, 0) << run.err;
        const Bytes frame = LogConfigureFrame(c.filter);
        // back() picks this run's frame, since the one from the case before is still in the list.
        // Four bytes are cut from the front of the built frame and three from its end, which
        // leaves the part that the simulator records.
        EXPECT_EQ(FramesWithId(MsgLogConfigure).back(), Bytes(frame.begin() + 4, frame.end() - 3));
    }
    EXPECT_EQ(sim.LogFilter().minTime, -2147483648);
    EXPECT_EQ(sim.LogFilter().fifoMode, 0);
}

TEST_F(LogCommandTest, NackExitsTwoAndSilenceThree) {
    const std::vector<std::vector<std::string>> forms = {
        {"log", "status"}, {"log", "configure"}, {"log", "clear"}, {"log", "read", Temp("n.log")}};
    // Matched with forms by index: ids[i] is the message whose answer decides how forms[i] ends,
    // so both lists must keep the same order.
    const uint8_t ids[] = {MsgLogStatusQuery, MsgLogConfigure, MsgLogClear, MsgLogRead};
    for (size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(forms[i]));
        sim.SetReply(ids[i], Reply::Nack);
        const CliRun refused = Cli(At("9600", forms[i]));
        EXPECT_EQ(refused.status, 2) << refused.err;
        EXPECT_THAT(refused.out, HasSubstr("The receiver refused the command (NACK).\n"));
        sim.SetReply(ids[i], Reply::Silent);
        const CliRun silent = Cli(At("9600", forms[i]));
        EXPECT_EQ(silent.status, 3) << silent.err;
        EXPECT_THAT(silent.err, HasSubstr("Timeout: GPS device no response."));
        sim.SetReply(ids[i], Reply::Ack);
    }
}

TEST_F(LogCommandTest, ReadSavesTheLogAndExitsByHowItEnded) {
    const std::string path = Temp("drive.log");
    const CliRun run = Cli(At("9600", {"log", "read", path}));
    EXPECT_EQ(run.status, 0) << run.err;
    const Bytes log = sim.LogContents();
    Bytes saved = ReadAll(path);
    ASSERT_GE(saved.size(), log.size());
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<long>(log.size())), log);
    // Frames is the log size in 256-byte frames, rounded up, plus one: a log of 1000 bytes would
    // give 1255 / 256 = 4, then 5. Bytes is the size of the file as saved.
    EXPECT_EQ(run.out, "Log Read Successful...\nFile: " + path +
                           "\nFrames: " + std::to_string((log.size() + 255) / 256 + 1) +
                           "\nBytes: " + std::to_string(saved.size()) + "\n");
    // A damaged frame, a stall, no status reply: 1, 3, 3; the bytes received stay in the file.
    struct Case {
        const char* fault;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"corrupt:1", 1, "Log read incomplete: 1 damaged frames"},
        {"stall:1", 3, "the receiver sent nothing for 10 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        sim::SimOptions options;
        options.logFault = *sim::ParseLogFault(c.fault);
        Restart(options);
        const CliRun faulty = Cli(At("9600", {"log", "read", path}));
        EXPECT_EQ(faulty.status, c.status);
        EXPECT_THAT(faulty.err, HasSubstr(c.err));
        // The size is taken from the file, so the printed count must agree with what was really
        // kept. The rate check after it shows that a failed read, too, leaves the receiver at
        // 9600.
        EXPECT_THAT(faulty.out, HasSubstr("Bytes: " + std::to_string(ReadAll(path).size())));
        EXPECT_EQ(sim.LineRate(), 9600);
    }
    sim::SimOptions options;
    options.logFault = *sim::ParseLogFault("no-status-reply");
    Restart(options);
    const CliRun noReply = Cli(At("9600", {"log", "status"}));
    EXPECT_EQ(noReply.status, 3);
    EXPECT_THAT(noReply.err, HasSubstr("Device doesn't reply log status!"));
}

TEST_F(LogCommandTest, CtrlCEndsAReadWithOneAndKeepsTheBytes) {
    SetClock(nullptr);
    sim::SimOptions options;
    options.logFault = *sim::ParseLogFault("stall:1");
    Restart(options);
    const std::string path = Temp("stopped.log");
    std::atomic<bool> stop{false};
    auto run = std::async(std::launch::async, [&] {
        return Cli(At("9600", {"log", "read", path}), &stop);
    });
    // The first frame came and the receiver went quiet; the read waits for more.
    ASSERT_TRUE(Eventually([&] { return sim.FramesReceived(MsgLogRead) == 1; },
                           std::chrono::milliseconds(8000)));
    // The count above says that the request arrived, not that its answer was stored. The pause
    // lets the first 256 bytes through: at ten bits a byte they take about 0.27 s at 9600 bit/s,
    // and less at a higher rate.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    const CliRun stopped = run.get();
    // A stopped read exits 1, not the 130 of a stopped firmware update, and keeps the one whole
    // frame it received.
    EXPECT_EQ(stopped.status, 1) << stopped.err;
    EXPECT_EQ(ReadAll(path).size(), 256u);
    EXPECT_THAT(stopped.err, HasSubstr("may still talk at 115200 bit/s"));
}

TEST_F(LogCommandTest, RefusedInputOpensNoPort) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // 5000000000 does not fit 32 bits, 12abc has a tail after its digits and +-3 has two signs;
    // each must be refused rather than cut to a number that fits. The file for log read is created
    // before the port opens, so a bad path sends nothing either.
    const Case cases[] = {
        {{"log", "configure", "--max-time", "5000000000"},
         "orbilux-cli: log configure refuses '--max-time 5000000000': give a whole number from "
         "-2147483648 to 2147483647."},
        {{"log", "configure", "--min-time", "12abc"},
         "orbilux-cli: log configure refuses '--min-time 12abc': give a whole number from "
         "-2147483648 to 2147483647."},
        {{"log", "configure", "--min-speed", "+-3"},
         "orbilux-cli: log configure refuses '--min-speed +-3': give a whole number from "
         "-2147483648 to 2147483647."},
        {{"log", "configure", "--datalog", "on"},
         "orbilux-cli: log configure refuses '--datalog on': give enable or disable."},
        {{"log", "configure", "--fifo", "ring"},
         "orbilux-cli: log configure refuses '--fifo ring': give oneway or circular."},
        {{"log", "configure", "--max-time"}, "orbilux-cli: "},
        {{"log", "status", "--fifo", "oneway"}, "orbilux-cli: log status does not take '--fifo'."},
        {{"log", "read"}, "orbilux-cli: log read needs the file to read the log into."},
        {{"log", "read", "/nonexistent-dir/x.log"},
         "orbilux-cli: Cannot create /nonexistent-dir/x.log"},
        {{"log", "erase"}, "orbilux-cli: log needs status, configure, clear, read or decompress."},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, 1) << ::testing::PrintToString(c.args);
        EXPECT_THAT(run.err, StartsWith(c.err)) << ::testing::PrintToString(c.args);
        EXPECT_EQ(run.out, "") << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
}

}  // namespace
}  // namespace orbilux::cli
