/*
 * Checks the simulator's ephemeris data: the seeded store with one record for each SV, the command
 * line options around it, and the transfer over the link. The store tests work without a receiver.
 * The link tests set the faults, start the receiver, open the host end and compare what arrives
 * with the receiver's own store. Each exchange starts with a purge, so that the bytes read belong
 * to that request alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ephemeris/ephemeris_record.h"
#include "host_end.h"
#include "link/frame.h"
#include "sim/ephemeris_store.h"
#include "sim/sim_command_line.h"
#include "sim/sim_receiver.h"

namespace orbilux::sim {
namespace {

using testing::Bytes;
using testing::HostEnd;

constexpr int kUploadRate = 115200;
constexpr int kReplyLimitMs = 3000;

// Complete frames as strings, so that a test can compare them with everything the host has read.
std::string Ack(uint8_t id) {
    return Bytes(BuildFrame({kAckId, id}));
}
std::string Nack(uint8_t id) {
    return Bytes(BuildFrame({kNackId, id}));
}

TEST(EphemerisStoreTest, TheSkyDecidesWhichSvsHoldData) {
    const EphemerisStore store = SeededEphemerisStore(1);
    int full = 0;
    for (int sv = 1; sv <= 32; ++sv) {
        const EphemerisRecord& record = store[static_cast<size_t>(sv - 1)];
        // SV numbers start at 1 and indexes at 0. A record without data must still carry its SV
        // number.
        EXPECT_EQ(record.SvNumber(), sv);
        full += record.IsEmpty() ? 0 : 1;
    }
    // Some SVs pass overhead in four hours and some never do.
    EXPECT_GT(full, 4);
    EXPECT_LT(full, 32);
    EXPECT_EQ(SeededEphemerisStore(1), store);
    EXPECT_NE(SeededEphemerisStore(2), store);
}

TEST(EphemerisStoreTest, CommandLineWritesTheStoreAndTakesItsFaults) {
    const auto line = ParseSimCommandLine(
        {"--write-ephemeris", "out.log", "--ephemeris-records", "20", "--ephemeris-bad-length", "5",
         "--ephemeris-nmea", "--ephemeris-refuse-sv", "3", "--ephemeris-ignore-sv", "4"});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.writeEphemerisPath, "out.log");
    EphemerisFaults expected;
    expected.recordLimit = 20;
    // The one option --ephemeris-bad-length sets two members: the record number here and the flag
    // below.
    expected.brokenBefore = 5;
    expected.badLength = true;
    expected.nmeaBetween = true;
    expected.refuseSv = 3;
    expected.ignoreSv = 4;
    EXPECT_EQ(line.ephemerisFaults, expected);
    // Each pair breaks one rule: 33 is one more than there are SVs, 0 lies before the first
    // record, x is no number, and the path is empty.
    for (const auto& bad : std::vector<std::vector<std::string>>{{"--ephemeris-records", "33"},
                                                                 {"--ephemeris-broken", "0"},
                                                                 {"--ephemeris-refuse-sv", "x"},
                                                                 {"--write-ephemeris", ""}}) {
        EXPECT_NE(ParseSimCommandLine(bad).error, "") << bad[0] << " " << bad[1];
    }

    const std::string path = ::testing::TempDir() + "/sim-ephemeris.log";
    ASSERT_TRUE(WriteEphemerisStore(SeededEphemerisStore(7), path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    // 32 records of 86 bytes each, with nothing before, between or after them.
    ASSERT_EQ(bytes.size(), 2752u);
    // The record of SV 7 has index 6 and starts at byte 516. The store is seeded again with 7,
    // which gives the same data.
    EXPECT_EQ(EphemerisRecord::FromBytes(bytes.data() + 86 * 6), SeededEphemerisStore(7)[6]);
    std::remove(path.c_str());
}

class EphemerisSimTest : public ::testing::Test {
protected:
    void Start(const EphemerisFaults& faults = {}) {
        // The faults are handed over before the start, so they hold from the first request on.
        receiver.SetEphemerisFaults(faults);
        SimOptions options;
        options.lineRate = kUploadRate;
        // With NMEA off, the line carries replies only, and the tests may compare all the received
        // bytes with a single ACK or NACK.
        options.nmeaOutput = false;
        ASSERT_TRUE(receiver.Start(options));
        ASSERT_TRUE(host.Open(receiver.DevicePath(), kUploadRate));
    }

    // The good data frames in `received`, in the order they came.
    static std::vector<EphemerisRecord> Records(const std::string& received) {
        // The start of a data frame: two start bytes, the length 0x0057, which is 87 for the id
        // and 86 record bytes, and the id 0xB1.
        const std::string data = Bytes({0xA0, 0xA1, 0x00, 0x57, 0xB1});
        std::vector<EphemerisRecord> records;
        // The search moves on by one byte, not by a whole frame, so a damaged frame cannot hide a
        // good one that begins inside its supposed length.
        for (size_t at = received.find(data); at != std::string::npos;
             at = received.find(data, at + 1)) {
            // A whole frame takes 4 + 87 + 1 + 2 = 94 bytes. One that is still arriving is passed
            // over and found by a later call, when more has been read.
            if (at + 94 <= received.size()) {
                const std::vector<uint8_t> frame(received.begin() + static_cast<long>(at),
                                                 received.begin() + static_cast<long>(at + 94));
                if (auto record = EphemerisRecordOfFrame(frame.data(), 93)) {
                    records.push_back(*record);
                }
            }
        }
        return records;
    }

    // The data frames that follow the request.
    std::vector<EphemerisRecord> Get(uint8_t selector, size_t expected) {
        host.Purge();
        EXPECT_TRUE(host.Write(GetEphemerisFrame(selector)));
        // Everything received is searched again on each check. If the limit runs out, the records
        // found so far are returned, and the caller's check of the count fails.
        host.ReadUntil([&](const std::string& s) { return Records(s).size() >= expected; },
                       kReplyLimitMs);
        return Records(host.received);
    }

    // Declared before the host, so it is destroyed after it; the host end is opened on this
    // receiver's device.
    SimReceiver receiver;
    HostEnd host;
};

TEST_F(EphemerisSimTest, AllSvsInOrderThenOne) {
    Start();
    const auto records = Get(0, 32);
    // Position 0 means that the ACK comes before the first data frame.
    EXPECT_EQ(host.received.find(Ack(0x30)), 0u);
    ASSERT_EQ(records.size(), 32u);
    const EphemerisStore store = receiver.Ephemeris();
    EXPECT_TRUE(std::equal(records.begin(), records.end(), store.begin()));
    const auto seven = Get(7, 1);
    ASSERT_EQ(seven.size(), 1u);
    EXPECT_EQ(seven[0], store[6]);
}

TEST_F(EphemerisSimTest, SetReplacesAndPredictedIsKept) {
    Start();
    EphemerisRecord record = receiver.Ephemeris()[4];
    // Changes one byte, so that the record differs from the stored one and the comparison after
    // the command proves the replacement.
    record.bytes[40] ^= 0x5A;
    host.Purge();
    ASSERT_TRUE(host.Write(SetEphemerisFrame(record)));
    ASSERT_TRUE(host.ReadUntil([](const std::string& s) { return s == Ack(0x31); }, kReplyLimitMs));
    EXPECT_EQ(receiver.Ephemeris()[4], record);

    host.Purge();
    ASSERT_TRUE(host.Write(SetPredictedEphemerisFrame(record)));
    ASSERT_TRUE(host.ReadUntil([](const std::string& s) { return s == Ack(0x32); }, kReplyLimitMs));
    // Predicted records are kept in a list of their own, which holds only what has been sent.
    ASSERT_EQ(receiver.PredictedEphemeris().size(), 1u);
    EXPECT_EQ(receiver.PredictedEphemeris()[0], record);

    // SV 0 names no satellite.
    EphemerisRecord nobody = record;
    nobody.bytes[1] = 0;
    host.Purge();
    ASSERT_TRUE(host.Write(SetPredictedEphemerisFrame(nobody)));
    EXPECT_TRUE(
        host.ReadUntil([](const std::string& s) { return s == Nack(0x32); }, kReplyLimitMs));
    // The refused record must not have been added.
    EXPECT_EQ(receiver.PredictedEphemeris().size(), 1u);
}

TEST_F(EphemerisSimTest, FaultsSpoilTheTransfer) {
    EphemerisFaults faults;
    faults.recordLimit = 20;
    faults.brokenBefore = 3;
    faults.nmeaBetween = true;
    faults.refuseSv = 2;
    faults.ignoreSv = 5;
    Start(faults);
    // Selector 0 asks for all SVs, but the record limit ends the transfer at 20. The broken copy
    // of record 3 is not counted, because its checksum does not match.
    const auto records = Get(0, 20);
    ASSERT_EQ(records.size(), 20u);
    EXPECT_EQ(records.back().SvNumber(), 20);
    // The broken copy of record 3 and the NMEA between frames are on the line too.
    EXPECT_NE(host.received.find("$GPTXT"), std::string::npos);
    auto broken = EphemerisDataFrame(receiver.Ephemeris()[2]);
    // Index 91 is the checksum, after 4 leading bytes and 87 of payload, so the record itself is
    // unchanged in the broken copy.
    broken[91] ^= 0xFF;
    EXPECT_NE(host.received.find(Bytes(broken)), std::string::npos);

    const EphemerisStore store = receiver.Ephemeris();
    host.Purge();
    // Index 1 is SV 2, the one set to be refused.
    ASSERT_TRUE(host.Write(SetEphemerisFrame(store[1])));
    EXPECT_TRUE(
        host.ReadUntil([](const std::string& s) { return s == Nack(0x31); }, kReplyLimitMs));
    host.Purge();
    ASSERT_TRUE(host.Write(SetEphemerisFrame(store[4])));
    // Index 4 is SV 5, the ignored one: neither ACK nor NACK may come.
    EXPECT_EQ(host.ReadFor(300), "");
    host.Purge();
    // SV 6 has no fault, so its ACK shows that the receiver still answers after ignoring a
    // request.
    ASSERT_TRUE(host.Write(SetPredictedEphemerisFrame(store[5])));
    EXPECT_TRUE(host.ReadUntil([](const std::string& s) { return s == Ack(0x32); }, kReplyLimitMs));
}

}  // namespace
}  // namespace orbilux::sim
