/*
 * Tests reading ephemeris records from a simulated receiver into a file and sending them back from
 * a file. The simulator's own record store supplies the expected bytes: a file is those records,
 * 86 bytes each, one after the other. Faults such as a record limit or a satellite that is refused
 * or ignored are set while the simulator is stopped, then it is started again for the next run.
 * The tests also check that the line rate is 9600 again after a get and that refused input sends
 * nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli_fixture.h"
#include "ephemeris/ephemeris_transfer.h"
#include "link/link_controller.h"
#include "protocol/message_ids.h"
#include "support/file_text.h"

namespace orbilux::cli {
namespace {

using Bytes = std::vector<uint8_t>;

class EphemerisCommandTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // The host's pauses around a rate change must leave the simulator time to hear the
        // request at the old rate first.
        SetClock(&m_rateChangeClock);
        m_dir = m_config / "files";
        std::filesystem::create_directories(m_dir);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    // Joins the first `count` records in store order, which is what a file written by get should
    // hold. `count` must not exceed the number of records, as the index is not checked.
    Bytes Store(size_t count = 32) const {
        Bytes bytes;
        const auto store = sim.Ephemeris();
        for (size_t i = 0; i < count; ++i) {
            bytes.insert(bytes.end(), store[i].bytes.begin(), store[i].bytes.end());
        }
        return bytes;
    }
    // Restarts the receiver with `faults`.
    void Restart(const sim::EphemerisFaults& faults) {
        // The simulator is stopped before its faults change, so no run meets a half-changed set.
        // The line rate below must match the 9600 that the tests pass to At.
        sim.Stop();
        sim.SetEphemerisFaults(faults);
        sim::SimOptions options;
        options.lineRate = 9600;
        options.nmeaPeriodMs = 200;
        options.noFixSeconds = 0;
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(sim.Start(options));
    }
    bool Has(const std::string& text, const std::string& piece) const {
        return text.find(piece) != std::string::npos;
    }

    std::filesystem::path m_dir;
    // A member, because SetClock is given only its address and the clock must live as long as the
    // runs that use it.
    ScaledClock m_rateChangeClock{5.0};
};

TEST_F(EphemerisCommandTest, GetWritesAllOrOneSv) {
    const auto all = Path("eph.log");
    const CliRun run = Cli(At("9600", {"ephemeris", "get", all}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Retrieve Ephemeris Successful...\n"));
    EXPECT_TRUE(Has(run.out, "Records: 32\n"));
    EXPECT_EQ(FileBytes(all), Store());
    EXPECT_EQ(sim.LineRate(), 9600);

    const auto one = Path("sv7.log");
    const CliRun seven = Cli(At("9600", {"ephemeris", "get", one, "--sv", "7"}));
    EXPECT_EQ(seven.status, 0) << seven.err;
    EXPECT_TRUE(Has(seven.out, "Records: 1\n"));
    const Bytes seventh = Store(7);
    // SV 7 is the seventh record, so it starts at 6 * 86 = 516 and ends at 602, the size of the
    // first seven records.
    EXPECT_EQ(FileBytes(one), Bytes(seventh.begin() + 6 * 86, seventh.end()));
}

TEST_F(EphemerisCommandTest, GetExitsByHowTheReceiverAnswered) {
    // A transfer that breaks off counts as a timeout, status 3, but what did arrive is kept: 20
    // records of 86 bytes make 1720. With no record at all the existing file must stay as it was.
    const struct {
        const char* name;
        sim::SimReceiver::Reply reply;
        int limit;
        int status;
        const char* out;
        size_t fileSize;  // 0: the old file stays
    } cases[] = {
        {"refused", sim::SimReceiver::Reply::Nack, 32, 2, "Records: 0", 0},
        {"silent", sim::SimReceiver::Reply::Silent, 32, 3, "Records: 0", 0},
        {"20 of 32", sim::SimReceiver::Reply::Ack, 20, 3, "Retrieve Ephemeris Failed...", 1720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::EphemerisFaults faults;
        faults.recordLimit = c.limit;
        Restart(faults);
        sim.SetReply(MsgGetEphemeris, c.reply);
        const auto path = Path("eph.log");
        // Known old content, one record long, shows whether the file was replaced or left alone.
        const Bytes before(86, 0x5A);
        WriteFileBytes(path, before);
        const CliRun run = Cli(At("9600", {"ephemeris", "get", path}));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(Has(run.out, c.out)) << run.out;
        EXPECT_EQ(FileBytes(path), c.fileSize == 0 ? before : Store(c.fileSize / 86));
        if (c.reply == sim::SimReceiver::Reply::Silent) {
            EXPECT_TRUE(Has(run.err, kTimeoutMessage)) << run.err;
        }
        EXPECT_EQ(sim.LineRate(), 9600);
    }
}

TEST_F(EphemerisCommandTest, SetCountsWhatWasSentAndAcknowledged) {
    const auto path = Path("eph.log");
    WriteFileBytes(path, Store());
    int full = 0;
    std::vector<int> fullSvs;
    // Empty records are not sent, so the expected counts come from the full ones and not from all
    // the records in the file.
    for (const auto& record : sim.Ephemeris()) {
        if (!record.IsEmpty()) {
            ++full;
            fullSvs.push_back(record.SvNumber());
        }
    }
    // The cases below pick the first and the third full satellite, so the list must be long
    // enough.
    ASSERT_GE(full, 4);
    const CliRun run = Cli(At("9600", {"ephemeris", "set", path}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Sent: " + std::to_string(full) +
                                 "\nAcknowledged: " + std::to_string(full) + "\n"))
        << run.out;
    EXPECT_EQ(sim.FramesReceived(MsgSetEphemeris), full);
    // Unlike get, set does its work without asking for another line rate.
    EXPECT_EQ(sim.FramesReceived(MsgConfigureSerialPort), 0);

    // A 0 means that no satellite is ignored. When one record is refused and another gets no
    // answer, the silence decides the exit status: 3, not 2. Each fault takes one off the
    // acknowledged count.
    const struct {
        const char* name;
        int refuse;
        int ignore;
        int status;
        int acknowledged;
    } cases[] = {{"one refused", fullSvs[0], 0, 2, full - 1},
                 {"one refused, one silent", fullSvs[0], fullSvs[2], 3, full - 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::EphemerisFaults faults;
        faults.refuseSv = c.refuse;
        faults.ignoreSv = c.ignore;
        Restart(faults);
        const int framesBefore = sim.FramesReceived(MsgSetEphemeris);
        const CliRun failed = Cli(At("9600", {"ephemeris", "set", path}));
        EXPECT_EQ(failed.status, c.status) << failed.err;
        EXPECT_TRUE(Has(failed.out, SetSvFailRow(c.refuse) + "\n")) << failed.out;
        EXPECT_TRUE(Has(failed.out, "Acknowledged: " + std::to_string(c.acknowledged) + "\n"));
        // One failure does not end the transfer: the remaining records are still sent. The
        // difference leaves out the frames of earlier runs.
        EXPECT_EQ(sim.FramesReceived(MsgSetEphemeris) - framesBefore, full);
    }
}

TEST_F(EphemerisCommandTest, RefusedInputSendsNothing) {
    // One byte more than a single 86-byte record, so the file is not a whole number of records.
    WriteFileBytes(Path("short.log"), Bytes(87, 1));
    const struct {
        const char* name;
        std::vector<std::string> command;
        const char* err;
    } cases[] = {
        {"SV 33", {"ephemeris", "get", Path("a.log"), "--sv", "33"}, "--sv 33"},
        {"SV not a number", {"ephemeris", "get", Path("a.log"), "--sv", "x"}, "--sv x"},
        {"folder missing", {"ephemeris", "get", Path("none/a.log")}, "none/a.log"},
        {"file missing", {"ephemeris", "set", Path("missing.log")}, "missing.log"},
        {"87 bytes", {"ephemeris", "set", Path("short.log")}, kEphemerisFormatWrongMessage},
        {"--sv on set", {"ephemeris", "set", Path("short.log"), "--sv", "3"}, "--sv"},
        {"no file", {"ephemeris", "get"}, "FILE"},
        {"no action", {"ephemeris"}, "get or set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(At("9600", c.command));
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Has(run.err, c.err)) << run.err;
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
    // The refused get commands must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(Path("a.log")));
}

}  // namespace
}  // namespace orbilux::cli
