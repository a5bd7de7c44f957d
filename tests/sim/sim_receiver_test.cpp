/*
 * Runs a SimReceiver and talks to it through its terminal device as a host program would. The
 * fixture starts the receiver with a short NMEA period and opens the host end at the same rate.
 * Tests send a request with Exchange or Set and search the collected bytes for the exact frames or
 * sentences expected. Sentences keep arriving between answers, so tests that need exact bytes turn
 * NMEA off first, and tests about new output purge what was received before. Tests for something
 * that must not arrive listen for a fixed quiet time.
 */
#include "sim/sim_receiver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host_end.h"
#include "link/frame.h"
#include "sim/restart_search.h"

namespace orbilux::sim {
namespace {

using testing::Bytes;
using ::testing::ElementsAre;
using testing::HostEnd;
using Reply = SimReceiver::Reply;

// Both ends start here. Whichever side changes its rate, the other has to follow before requests
// and sentences get through again.
constexpr int kStartRate = 9600;
// Ten epochs a second keep the tests short. Listening times and tolerances below are multiples of
// this period.
constexpr int kPeriodMs = 100;
// Generous bounds: several epochs, far above any reply delay, still short in a passing run.
constexpr int kAnswerLimitMs = 2000;
// Four epochs. A test that expects silence spends this whole time, so it is kept much shorter than
// the answer limit.
constexpr int kQuietMs = 400;
// These are values of byte 1 in restart request 0x01.
constexpr uint8_t StartModeHot = 1;
constexpr uint8_t StartModeWarm = 2;
constexpr uint8_t StartModeCold = 3;

// The datum query's answer on a receiver using WGS-84: the index, then its parameters.
const std::vector<uint8_t> kWgs84DatumReply = {0xAE, 0x00, 0x00, 0x17, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x7C,
                                               0x29, 0x28, 0x03, 0x22, 0x30, 0x4B};

// Gives the frame as a string so that it can be searched for in the received text, zero bytes
// included.
std::string FrameOf(const std::vector<uint8_t>& payload) {
    return Bytes(BuildFrame(payload));
}

// The frame with its checksum byte changed.
std::string SpoiltFrameOf(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame = BuildFrame(payload);
    // The checksum is the third byte from the end, in front of CR LF. Flipping all its bits
    // guarantees a wrong value, while the payload stays readable for the comparison.
    frame[frame.size() - 3] ^= 0xFF;
    return Bytes(frame);
}

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

// Complete lines (CR LF stripped) that start with '$'.
std::vector<std::string> SentenceLines(const std::string& stream) {
    // A last line without CR LF is left out, since listening may stop in the middle of a sentence.
    // A line whose first bytes were lost to a purge does not start with '$' and is dropped as
    // well, so cut sentences do not look like checksum errors.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = stream.find("\r\n", start)) != std::string::npos; start = end + 2) {
        if (stream[start] == '$') {
            lines.push_back(stream.substr(start, end - start));
        }
    }
    return lines;
}

bool ChecksumMatches(const std::string& line) {
    const size_t star = line.find('*');
    // Demands exactly two characters behind the star: with the star at index 10 the line must be
    // 13 long.
    if (star == std::string::npos || star + 3 != line.size()) {
        return false;
    }
    uint8_t checksum = 0;
    // The checksum is the XOR of the characters between '$' and '*', with neither of them
    // included.
    for (size_t i = 1; i < star; ++i) {
        checksum ^= static_cast<uint8_t>(line[i]);
    }
    // Room for two hexadecimal digits and the closing NUL. The digits are upper case, so a
    // sentence with lower-case ones would not match.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", checksum);
    return line.substr(star + 1) == digits;
}

// Gives each test a fresh receiver that has a fix from the start, and a host already listening.
// The host is destroyed before the receiver because it is declared later.
class SimReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimOptions options;
        options.lineRate = kStartRate;
        options.nmeaPeriodMs = kPeriodMs;
        options.noFixSeconds = 0;
        ASSERT_TRUE(receiver.Start(options));
        ASSERT_TRUE(host.Open(receiver.DevicePath(), kStartRate));
    }

    // Purges, sends the request and reads until `expected` has arrived or the limit passed.
    bool Exchange(const std::vector<uint8_t>& request, const std::string& expected,
                  int limitMs = kAnswerLimitMs) {
        // Without the purge, an equal answer left from an earlier request would satisfy the search
        // at once.
        host.Purge();
        if (!host.Write(BuildFrame(request))) {
            return false;
        }
        return host.ReadUntil(
            [&](const std::string& s) { return s.find(expected) != std::string::npos; }, limitMs);
    }

    // Looks at what has been collected so far and does not wait. After a successful Exchange, it
    // can only tell that a frame had not come by the time the expected one did.
    bool Contains(const std::string& piece) const {
        return host.received.find(piece) != std::string::npos;
    }

    // Starts the receiver afresh with other options.
    void Restart(SimOptions options) {
        // A running receiver refuses to start, hence the stop. The caller's options must keep the
        // line rate at kStartRate, because the host is reopened at that rate. The period given by
        // the caller is replaced.
        receiver.Stop();
        options.nmeaPeriodMs = kPeriodMs;
        ASSERT_TRUE(receiver.Start(options));
        ASSERT_TRUE(host.Open(receiver.DevicePath(), kStartRate));
    }

    // Sends the request and expects its ACK (and no NACK).
    void Set(const std::vector<uint8_t>& request) {
        // A failed assertion leaves this helper only. The calling test goes on with its next line,
        // so later failures may merely follow from the first.
        ASSERT_TRUE(Exchange(request, FrameOf({kAckId, request[0]})))
            << "no ACK to " << int(request[0]);
        ASSERT_FALSE(Contains(FrameOf({kNackId, request[0]})));
    }

    // The sentences of the next `epochs` epochs, read afresh.
    std::vector<std::string> NextSentences(int epochs) {
        // `epochs` is a listening time, not an exact count. The first or last epoch may be cut, so
        // callers leave some margin.
        host.Purge();
        return SentenceLines(host.ReadFor(epochs * kPeriodMs));
    }

    // After a restart of `mode` (acknowledged), seconds from the ACK to the first fixed GGA;
    // -1 when none came within four seconds.
    double SecondsWithoutFixAfter(uint8_t mode) {
        // The values are big-endian: 0x07EA is the year 2026, 0x0960 is 2400 for 24.00 degrees
        // north, 0x2F44 is 12100 for 121.00 degrees east, and 0x64 is 100 m.
        const std::vector<uint8_t> restart = {0x01, mode, 0x07, 0xEA, 0x01, 0x01, 0x00, 0x00,
                                              0x00, 0x09, 0x60, 0x2F, 0x44, 0x00, 0x64};
        const std::string ack = FrameOf({kAckId, 0x01});
        if (!Exchange(restart, ack)) {
            return -1;
        }
        const auto acked = std::chrono::steady_clock::now();
        // Only what came behind the ACK.
        host.received = host.received.substr(host.received.find(ack) + ack.size());
        const bool fixed = host.ReadUntil(
            [](const std::string& s) {
                for (const std::string& line : SentenceLines(s)) {
                    // In a GGA sentence the fix quality follows the longitude's hemisphere, so
                    // ",E,1," means a valid fix. This holds only for positions east of Greenwich,
                    // as used here.
                    if (line.rfind("$GPGGA,", 0) == 0 && line.find(",E,1,") != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            4000);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - acked;
        // The -1 lies below any lower bound the callers test, so a missing fix fails rather than
        // passing as a quick one.
        return fixed ? seconds.count() : -1;
    }

    // Output type 0 with attribute 0 affects the current run only. The final purge drops sentences
    // that arrived before the ACK, so the caller starts with an empty record.
    void TurnNmeaOff() {
        ASSERT_TRUE(Exchange({0x09, 0x00, 0x00}, FrameOf({kAckId, 0x09})));
        ASSERT_FALSE(receiver.NmeaEnabled());
        host.Purge();
    }

    SimReceiver receiver;
    HostEnd host;
};

// Changes the host's rate alone. The receiver keeps sending at 9600, and the same stream must be
// readable at 9600 and unreadable at a slower and at a faster setting.
TEST_F(SimReceiverTest, NmeaReachesOnlyAHostAtTheSameRate) {
    for (int hostRate : {9600, 4800, 115200}) {
        SCOPED_TRACE(hostRate);
        ASSERT_TRUE(host.SetRate(hostRate));
        // Let an epoch written before the switch go by, then listen afresh.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * kPeriodMs));
        host.Purge();
        const std::string heard = host.ReadFor(5 * kPeriodMs);
        // Something must arrive even at a wrong rate. An empty record would pass the checks for
        // missing '$' and CR LF without showing that the bytes were garbled.
        ASSERT_FALSE(heard.empty()) << "the receiver talks at any rate";
        if (hostRate == kStartRate) {
            const std::vector<std::string> lines = SentenceLines(heard);
            // At least four complete sentences per epoch over five epochs.
            EXPECT_GE(lines.size(), 20u);
            for (const std::string& line : lines) {
                EXPECT_TRUE(ChecksumMatches(line)) << line;
            }
            EXPECT_NE(heard.find("$GPGGA,"), std::string::npos);
            EXPECT_NE(heard.find("$GPRMC,"), std::string::npos);
        } else {
            // Neither a sentence start nor a line end may appear by chance, or a host scanning for
            // its rate could take the noise for NMEA.
            EXPECT_EQ(heard.find('$'), std::string::npos);
            EXPECT_EQ(heard.find("\r\n"), std::string::npos);
        }
    }
}

// Sets a reply per id and compares it with what arrives. The setting does not override validation:
// an output type of 7 gets a NACK although Ack is configured, and so does an id outside the
// receiver's set when Nack is configured.
TEST_F(SimReceiverTest, AnswersEachRequestAsConfigured) {
    struct Case {
        const char* name;
        std::vector<uint8_t> request;
        Reply reply;
        const char* expected;  // "ack", "nack" or "none"
    };
    const Case cases[] = {
        {"probe", {0x09, 0x01}, Reply::Ack, "ack"},
        {"power mode refused", {0x0C, 0x01}, Reply::Nack, "nack"},
        {"factory defaults ignored", {0x04, 0x00}, Reply::Silent, "none"},
        {"unknown id", {0x77, 0x00}, Reply::Nack, "nack"},
        {"invalid output type", {0x09, 0x07, 0x00}, Reply::Ack, "nack"},
        {"elevation mask", {0x2B, 0x05}, Reply::Ack, "ack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t id = c.request[0];
        receiver.SetReply(id, c.reply);
        const std::string ack = FrameOf({kAckId, id});
        const std::string nack = FrameOf({kNackId, id});
        // Id 0x09 appears in two rows and the counter runs on, so the check is for one more than
        // before, not for a fixed number.
        const int heardBefore = receiver.FramesReceived(id);
        const std::string wanted = std::string(c.expected) == "ack" ? ack : nack;
        if (std::string(c.expected) == "none") {
            // Silence can only be shown by waiting out the quiet time, so this Exchange is
            // expected to fail. The NACK is then looked for in the same record.
            EXPECT_FALSE(Exchange(c.request, ack, kQuietMs));
            EXPECT_FALSE(Contains(nack));
        } else {
            EXPECT_TRUE(Exchange(c.request, wanted));
            EXPECT_FALSE(Contains(wanted == ack ? nack : ack));
        }
        // The frame counts whether it was acknowledged, refused or ignored.
        EXPECT_EQ(receiver.FramesReceived(id), heardBefore + 1);
    }
}

TEST_F(SimReceiverTest, RecordsWellFormedFramesInOrder) {
    std::vector<uint8_t> spoilt = BuildFrame({0x2B, 0x09});
    // Changes one byte and leaves the checksum as it was, so the two no longer agree.
    spoilt[5] ^= 0xFF;
    ASSERT_TRUE(host.Write(spoilt));
    ASSERT_TRUE(Exchange({0x09, 0x01}, FrameOf({kAckId, 0x09})));
    ASSERT_TRUE(Exchange({0x2D}, FrameOf({kAckId, 0x2D})));
    // The spoilt frame leaves no trace in the record, and the two good ones appear as bare
    // payloads in the order sent. It was sent first, so its absence is not a matter of timing.
    EXPECT_THAT(receiver.ReceivedFrames(), ElementsAre(ElementsAre(0x09, 0x01), ElementsAre(0x2D)));
    EXPECT_EQ(receiver.FramesReceived(0x2B), 0);
}

// The ACK has to come before the reply, and a host may depend on that order. Exchange waits for
// the reply, the later of the two, so both are in the record when their positions are compared.
TEST_F(SimReceiverTest, QueriesGetAckThenTheirReply) {
    struct Case {
        std::vector<uint8_t> request;
        std::vector<uint8_t> reply;
    };
    const Case cases[] = {
        {{0x02, 0x01}, {0x80, 0x01, 0, 1, 2, 3, 0, 1, 4, 16, 0, 13, 10, 21}},
        {{0x03, 0x01}, {0x81, 0x01, 0x0D, 0x0A}},
        {{0x2D}, kWgs84DatumReply},
        {{0x71, 0x12, 0x34, 0x56, 0x78}, {0xC0, 0xED, 0xCB, 0xA9, 0x87}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.request[0]));
        const std::string reply = FrameOf(c.reply);
        ASSERT_TRUE(Exchange(c.request, reply));
        const size_t ackAt = host.received.find(FrameOf({kAckId, c.request[0]}));
        ASSERT_NE(ackAt, std::string::npos);
        // Address 0x12345678 has the complement 0xEDCBA987, so no byte of this reply equals the
        // one sent.
        EXPECT_LT(ackAt, host.received.find(reply));
    }
}

// After the switch back, the receiver reports NMEA as enabled and a GGA sentence must really
// arrive, so the flag and the output are checked separately.
TEST_F(SimReceiverTest, OutputTypeTurnsNmeaOffAndOn) {
    TurnNmeaOff();
    EXPECT_EQ(host.ReadFor(kQuietMs).find("$GP"), std::string::npos);
    ASSERT_TRUE(Exchange({0x09, 0x01}, FrameOf({kAckId, 0x09})));
    EXPECT_TRUE(receiver.NmeaEnabled());
    EXPECT_TRUE(
        host.ReadUntil([](const std::string& s) { return s.find("$GPGGA,") != std::string::npos; },
                       kAnswerLimitMs));
}

TEST_F(SimReceiverTest, RateChangeIsAckedAtTheOldRateAndHeardOnlyAtTheNew) {
    // Rate code 5: 115200 bit/s, port 0, attribute 0.
    ASSERT_TRUE(Exchange({0x05, 0x00, 0x05, 0x00}, FrameOf({kAckId, 0x05})));
    // The ACK goes out first and the switch follows, so the new rate is awaited for up to 100 * 10
    // ms, one second.
    for (int i = 0; i < 100 && receiver.LineRate() != 115200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(receiver.LineRate(), 115200);

    const std::string probeAck = FrameOf({kAckId, 0x09});
    // The host still sends at 9600 while the receiver listens at 115200. The frame is garbled on
    // arrival, so it is neither answered nor, as the next check shows, counted.
    EXPECT_FALSE(Exchange({0x09, 0x01}, probeAck, kQuietMs)) << "heard at the old rate";
    EXPECT_EQ(receiver.FramesReceived(0x09), 0);

    ASSERT_TRUE(host.SetRate(115200));
    EXPECT_TRUE(Exchange({0x09, 0x01}, probeAck));
    // Exactly one: the attempt at the old rate was not stored and delivered late.
    EXPECT_EQ(receiver.FramesReceived(0x09), 1);
}

TEST_F(SimReceiverTest, InjectedBadChecksumSpoilsExactlyOneSentence) {
    host.Purge();
    // Injected after the purge. The other way round, the bad sentence could be thrown away before
    // it was counted.
    receiver.InjectBadChecksum();
    const std::vector<std::string> lines = SentenceLines(host.ReadFor(5 * kPeriodMs));
    ASSERT_GE(lines.size(), 20u);
    int bad = 0;
    for (const std::string& line : lines) {
        // Counts the sentences that fail, so both a missing fault and a fault that stays on are
        // caught.
        bad += ChecksumMatches(line) ? 0 : 1;
    }
    EXPECT_EQ(bad, 1);
}

TEST_F(SimReceiverTest, GarbageGoesOutInFrontOfTheNextOutput) {
    // With NMEA on, the next output could be a sentence, and the garbage would land in front of
    // that instead of the ACK.
    TurnNmeaOff();
    receiver.InjectGarbage(40);
    ASSERT_TRUE(Exchange({0x2D}, FrameOf(kWgs84DatumReply)));
    const size_t ackAt = host.received.find(FrameOf({kAckId, 0x2D}));
    // The ACK at index 40 proves that all 40 bytes came first and that nothing else stood before
    // them.
    ASSERT_EQ(ackAt, 40u);
    const std::string garbage = host.received.substr(0, 40);
    // The garbage must not contain a sentence start or a line end, so it cannot be taken for NMEA
    // by accident.
    EXPECT_EQ(garbage.find('$'), std::string::npos);
    EXPECT_EQ(garbage.find("\r\n"), std::string::npos);
}

TEST_F(SimReceiverTest, SplitFrameArrivesInTwoPieces) {
    // The test compares the whole record with a single ACK, so no sentences may be mixed in.
    TurnNmeaOff();
    receiver.SplitNextFrame();
    const std::string ack = FrameOf({kAckId, 0x09});
    ASSERT_TRUE(Exchange({0x09, 0x00, 0x00}, ack));
    EXPECT_EQ(host.received, ack);
    // `chunks` holds the sizes of the pieces as the host read them. Two or more, with the first
    // shorter than the frame, show that the split reached the host and was not joined on the way.
    ASSERT_GE(host.chunks.size(), 2u);
    EXPECT_LT(host.chunks.front(), static_cast<int>(ack.size()));
    // Only the next frame is split.
    ASSERT_TRUE(Exchange({0x09, 0x00, 0x00}, ack));
    EXPECT_THAT(host.chunks, ElementsAre(static_cast<int>(ack.size())));
}

// Silence covers both the sentences and the answers. Input is still read and counted, which tells
// this state apart from a wrong line rate, where nothing is counted.
TEST_F(SimReceiverTest, SilentReceiverSendsAndAnswersNothing) {
    receiver.SetSilent(true);
    host.Purge();
    EXPECT_EQ(host.ReadFor(kQuietMs), "");
    EXPECT_FALSE(Exchange({0x09, 0x01}, FrameOf({kAckId, 0x09}), kQuietMs));
    EXPECT_EQ(host.received, "");
    EXPECT_EQ(receiver.FramesReceived(0x09), 1) << "silent, not deaf";

    // Output resumes without a restart.
    receiver.SetSilent(false);
    EXPECT_TRUE(
        host.ReadUntil([](const std::string& s) { return s.find("$GPGGA,") != std::string::npos; },
                       kAnswerLimitMs));
}

TEST_F(SimReceiverTest, RestartLosesTheFix) {
    // Restart needs a receiver that takes a while to find a fix.
    receiver.Stop();
    SimOptions options;
    options.nmeaPeriodMs = kPeriodMs;
    // The fixture's receiver has a fix at once. Here the first search lasts a second, and the wait
    // below allows three for the fix to appear.
    options.noFixSeconds = 1;
    ASSERT_TRUE(receiver.Start(options));
    ASSERT_TRUE(host.Open(receiver.DevicePath(), kStartRate));
    auto hasFix = [](const std::string& s) { return s.find(",E,1,") != std::string::npos; };
    ASSERT_TRUE(host.ReadUntil(hasFix, 3000));

    // Cold start, 2026-01-01 00:00:00, 24.00 N 121.00 E, 100 m.
    ASSERT_TRUE(Exchange(
        {0x01, 0x03, 0x07, 0xEA, 0x01, 0x01, 0x00, 0x00, 0x00, 0x09, 0x60, 0x2F, 0x44, 0x00, 0x64},
        FrameOf({kAckId, 0x01})));
    // Drops sentences sent before the restart took effect, which would still show a fix.
    host.Purge();
    const std::vector<std::string> lines = SentenceLines(host.ReadFor(5 * kPeriodMs));
    std::vector<std::string> gga;
    for (const std::string& line : lines) {
        if (line.rfind("$GPGGA,", 0) == 0) {
            gga.push_back(line);
        }
    }
    ASSERT_FALSE(gga.empty());
    for (const std::string& line : gga) {
        // Position fields are empty, fix quality is 0 and the satellite count is 00.
        EXPECT_THAT(line, ::testing::HasSubstr(",,,,,0,00,")) << "still fixed after restart";
    }
}

TEST_F(SimReceiverTest, EachKindOfRestartSearchesAsLongAsItsOptionSays) {
    struct Case {
        uint8_t mode;
        double seconds;
    };
    SimOptions options;
    options.noFixSeconds = 0;
    options.ttffHotSeconds = 0;
    options.ttffWarmSeconds = 0.6;
    options.ttffColdSeconds = 1.2;
    Restart(options);
    // Mode 0 is not one of the three named kinds and falls back to noFixSeconds, here 0.
    const Case cases[] = {{StartModeHot, 0}, {StartModeWarm, 0.6}, {StartModeCold, 1.2}, {0, 0}};
    for (const Case& c : cases) {
        const double seconds = SecondsWithoutFixAfter(c.mode);
        // The search starts with the epoch after the restart: up to one period of it has gone.
        EXPECT_GE(seconds, c.seconds - kPeriodMs / 1000.0 - 0.05) << "start mode " << int(c.mode);
        // Wide on purpose, two seconds above the option, so that a busy machine does not fail the
        // test. The lower limit does the real checking.
        EXPECT_LE(seconds, c.seconds + 2.0) << "start mode " << int(c.mode);
    }
}

// Calls RestartSearchSeconds directly, so no time passes. Modes other than 1, 2 and 3 take
// noFixSeconds, tested with 0 and 4.
TEST(RestartSearch, EachModeTakesItsTimeAndTheJitterComesFromTheSeed) {
    SimOptions options;
    options.noFixSeconds = 4;
    options.ttffHotSeconds = 1;
    options.ttffWarmSeconds = 2;
    options.ttffColdSeconds = 3;
    std::minstd_rand random(1);
    const std::pair<uint8_t, double> cases[] = {{1, 1.0}, {2, 2.0}, {3, 3.0}, {0, 4.0}, {4, 4.0}};
    for (const auto& [mode, seconds] : cases) {
        EXPECT_EQ(RestartSearchSeconds(options, mode, random), seconds) << int(mode);
    }

    options.ttffJitterSeconds = 2.5;
    // Makes a new generator on every call, so the series depends on the seed alone and can be
    // repeated.
    auto draws = [&options](uint32_t seed) {
        std::minstd_rand random(seed);
        std::vector<double> seconds;
        for (int i = 0; i < 20; ++i) {
            seconds.push_back(RestartSearchSeconds(options, 3, random));
        }
        return seconds;
    };
    const std::vector<double> first = draws(1);
    EXPECT_EQ(draws(1), first) << "the same seed, the same times";
    EXPECT_NE(draws(2), first);
    // A count of 20 would mean that all the draws equal the first one.
    EXPECT_NE(std::count(first.begin(), first.end(), first.front()), 20) << "no jitter";
    for (double seconds : first) {
        // The jitter works in both directions: 3 - 2.5 = 0.5 and 3 + 2.5 = 5.5.
        EXPECT_GE(seconds, 0.5);
        EXPECT_LE(seconds, 5.5);
    }
    // With a base of 0.5 the jitter could reach -2, so the result has to be held at 0.
    options.ttffColdSeconds = 0.5;
    for (double seconds : draws(3)) {
        EXPECT_GE(seconds, 0.0) << "never below 0";
    }
}

TEST_F(SimReceiverTest, UnplugMakesTheDeviceVanishAndReplugBringsItBack) {
    // The process id in the name keeps test processes that run side by side from using the same
    // link.
    const std::string link = ::testing::TempDir() + "orbilux_sim_link" + std::to_string(::getpid());
    ASSERT_TRUE(receiver.LinkTo(link));
    ASSERT_TRUE(host.Open(link, kStartRate));

    // The open handle must notice the loss and the link must go too. A host that tries to reopen
    // the path then finds nothing rather than a dead device.
    receiver.Unplug();
    EXPECT_TRUE(host.ReadUntil([&](const std::string&) { return host.gone; }, kAnswerLimitMs));
    EXPECT_TRUE(host.goneErrno == 0 || host.goneErrno == EIO) << host.goneErrno;
    EXPECT_NE(::access(link.c_str(), F_OK), 0);

    // The same link must lead to the device again, so a host that knows only the link can
    // reconnect.
    ASSERT_TRUE(receiver.Replug());
    HostEnd again;
    ASSERT_TRUE(again.Open(link, kStartRate));
    EXPECT_TRUE(
        again.ReadUntil([](const std::string& s) { return s.find("$GPGGA,") != std::string::npos; },
                        kAnswerLimitMs));
    receiver.Stop();
    EXPECT_NE(::access(link.c_str(), F_OK), 0) << "Stop leaves the link behind";
}

// Sends requests through the device and checks for exactly one kind of answer. The good ones go
// first, and the refused ones must then leave line rate and output type as they were.
TEST_F(SimReceiverTest, RequestsOfAnotherLengthOrOutOfRangeGetANack) {
    // Good requests whose effect leaves the line as it is (9600 stays 9600).
    const std::vector<std::vector<uint8_t>> good = {
        {0x01, 0x01, 0x07, 0xEA, 0x01, 0x01, 0x00, 0x00, 0x00, 0x09, 0x60, 0x2F, 0x44, 0x00, 0x64},
        {0x02, 0x00},
        {0x03, 0x01},
        {0x04, 0x00},
        {0x05, 0x01, 0x01, 0x00},
        {0x08, 1, 1, 1, 0, 1, 1, 1, 0},
        {0x09, 0x01, 0x00},
        {0x09, 0x01},
        {0x0C, 0x00},
        {0x29, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7C, 0x29, 0x28, 0x03,
         0x22, 0x30, 0x4B, 0x00},
        {0x2A, 0x00, 0x00, 0x00, 0x00},
        {0x2B, 0x05},
        {0x2C, 0x00, 0x00},
        {0x2D},
        {0x70, 0x00, 0x00, 0x00},
        {0x71, 0x00, 0x00, 0x00, 0x00},
    };
    std::vector<std::vector<uint8_t>> refused = {
        {0x09, 0x00},  // only the probe may leave the attribute out
        {0x05, 0x02, 0x01, 0x00},
        {0x05, 0x00, 0x07, 0x00},
        {0x05, 0x00, 0x01, 0x03},
        {0x08, 1, 1, 1, 0, 1, 1, 1, 2},
        {0x0C, 0x02},
        {0x04, 0x02},
        {0x2A, 0x04, 0x00, 0x00, 0x00},
        {0x2C, 0x01, 0x00},
        {0x2C, 0x00, 0x10},
        {0x29, 0x00, 0xDB, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7C, 0x29, 0x28, 0x03,
         0x22, 0x30, 0x4B, 0x00},  // datum 219
        {0x29, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7C, 0x29, 0x28, 0x03,
         0x22, 0x30, 0x4B, 0x00},  // ellipsoid 24
    };
    // One byte more or less, unless that makes another good request (the probe's two forms).
    auto addRefused = [&](const std::vector<uint8_t>& request) {
        // Adding 0x00 to the probe {0x09, 0x01} gives {0x09, 0x01, 0x00}, and cutting that one
        // gives the probe again. Both are in the good list, so neither may be expected to fail.
        if (std::find(good.begin(), good.end(), request) == good.end()) {
            refused.push_back(request);
        }
    };
    for (const auto& request : good) {
        std::vector<uint8_t> longer = request;
        longer.push_back(0x00);
        addRefused(longer);
        // {0x2D} cut by one byte would be empty, with no id for the NACK to name.
        if (request.size() > 1) {
            addRefused({request.begin(), request.end() - 1});
        }
    }
    for (const auto& request : good) {
        SCOPED_TRACE(::testing::Message()
                     << "id " << int(request[0]) << ", " << request.size() << " bytes");
        Set(request);
    }
    for (const auto& request : refused) {
        SCOPED_TRACE(::testing::Message()
                     << "id " << int(request[0]) << ", " << request.size() << " bytes");
        EXPECT_TRUE(Exchange(request, FrameOf({kNackId, request[0]})));
        EXPECT_FALSE(Contains(FrameOf({kAckId, request[0]})));
    }
    // The good requests ask for the rate already in use and end with NMEA selected, so any
    // difference here comes from a request that was refused and yet applied.
    EXPECT_EQ(receiver.LineRate(), kStartRate);
    EXPECT_TRUE(receiver.NmeaEnabled());
}

TEST_F(SimReceiverTest, NmeaIntervalsPickTheSentencesAndTheirEpochs) {
    // GGA every second epoch, GLL every epoch, the others off.
    Set({0x08, 2, 0, 0, 1, 0, 0, 0, 0});
    // A line's UTC in milliseconds of the day ("$GPGGA,hhmmss.sss" or GLL's field 5).
    auto utcMs = [](const std::string& line) {
        std::vector<std::string> fields;
        size_t start = 0;
        // Collects the fields that end in a comma. The last field, with the checksum, is left out,
        // and the time is not in it.
        for (size_t comma; (comma = line.find(',', start)) != std::string::npos;
             start = comma + 1) {
            fields.push_back(line.substr(start, comma - start));
        }
        const std::string& time = line.rfind("$GPGGA", 0) == 0 ? fields.at(1) : fields.at(5);
        // "010203.400" gives (1 * 60 + 2) * 60 * 1000 + 3400 = 3723400. Rounding matters because
        // 3.4 * 1000 in floating point may fall just under the whole number.
        return ((std::stoi(time.substr(0, 2)) * 60 + std::stoi(time.substr(2, 2))) * 60) * 1000 +
               std::lround(std::stod(time.substr(4)) * 1000);
    };
    std::vector<long> gga;
    std::vector<long> gll;
    // Twelve epochs hold about six GGA and twelve GLL sentences. The minimum counts below leave
    // room for cut epochs at either end.
    for (const std::string& line : NextSentences(12)) {
        const std::string type = line.substr(0, 6);
        ASSERT_TRUE(type == "$GPGGA" || type == "$GPGLL") << line;
        (type == "$GPGGA" ? gga : gll).push_back(utcMs(line));
    }
    ASSERT_GE(gga.size(), 2u);
    ASSERT_GE(gll.size(), gga.size() + 2);
    for (long t : gga) {
        // GGA times must differ by multiples of 200 ms. A run across midnight still passes, since
        // a day's 86400000 ms is such a multiple too.
        EXPECT_EQ((t - gga.front()) % (2 * kPeriodMs), 0) << "GGA off its every-second epoch";
        EXPECT_NE(std::find(gll.begin(), gll.end(), t), gll.end()) << "GLL missing at " << t;
    }
    // The checks so far would also hold if GLL came in the GGA epochs alone. This asks for at
    // least one GLL that lies between them.
    EXPECT_TRUE(std::any_of(gll.begin(), gll.end(), [&](long t) {
        return (t - gga.front()) % (2 * kPeriodMs) != 0;
    })) << "GLL goes out in the epochs between too";
}

TEST_F(SimReceiverTest, ElevationMaskTakesSatellitesOutOfGsa) {
    // Listens afresh on each call, so it shows the mask set just before. It returns an empty
    // string when no GSA came, which then fails the StartsWith check.
    auto gsaOf = [&]() {
        for (const std::string& line : NextSentences(3)) {
            if (line.rfind("$GPGSA,", 0) == 0) {
                return line;
            }
        }
        return std::string();
    };
    const std::string before = gsaOf();
    // The field after "A" is the fix type: 3 for a three-dimensional fix and 1 for none.
    ASSERT_THAT(before, ::testing::StartsWith("$GPGSA,A,3,"));
    // No satellite climbs above 90 degrees: none is left for a fix.
    Set({0x2B, 90});
    EXPECT_THAT(gsaOf(), ::testing::StartsWith("$GPGSA,A,1,,,,,,,,,,,,,"));
    // Lowering the mask brings the fix back, so the high mask hid the satellites without ending
    // the reception.
    Set({0x2B, 5});
    EXPECT_THAT(gsaOf(), ::testing::StartsWith("$GPGSA,A,3,"));
}

// A reset with reboot passes through three phases: silence, output without a fix, output with a
// fix. The one-second search makes the middle phase long enough to be seen.
TEST_F(SimReceiverTest, FactoryResetWithRebootGoesQuietThenSearchesAgain) {
    SimOptions options;
    options.noFixSeconds = 1;
    Restart(options);
    auto hasFix = [](const std::string& s) { return s.find(",E,1,") != std::string::npos; };
    ASSERT_TRUE(host.ReadUntil(hasFix, 3000));
    // Saved in flash on purpose. If the reset left flash alone, the receiver would come back with
    // GGA only, and the wait for RMC would fail.
    Set({0x08, 1, 0, 0, 0, 0, 0, 0, 1});  // GGA alone, in flash

    Set({0x04, 0x01});
    // Rebooting: no NMEA, and a request is lost rather than answered late.
    host.Purge();
    // Sent while the receiver is down. The later checks make sure that it was neither counted nor
    // answered once the receiver was back.
    ASSERT_TRUE(host.Write(BuildFrame({0x09, 0x01})));
    EXPECT_EQ(host.ReadFor(kQuietMs), "");
    // Back with the factory's sentences, searching for a fix afresh.
    ASSERT_TRUE(host.ReadUntil(
        [](const std::string& s) { return s.find("$GPRMC,") != std::string::npos; }, 3000));
    EXPECT_THAT(host.received, ::testing::HasSubstr("$GPGSA,"));
    EXPECT_THAT(host.received, ::testing::HasSubstr(",,,,,0,00,"));
    // Everything received up to the first RMC still lacks a fix. The last wait of this part then
    // sees the fix arrive.
    EXPECT_FALSE(hasFix(host.received));
    EXPECT_EQ(host.received.find(FrameOf({kAckId, 0x09})), std::string::npos);
    EXPECT_EQ(receiver.FramesReceived(0x09), 0);
    EXPECT_TRUE(host.ReadUntil(hasFix, 3000));

    // Without reboot the receiver stays on the line.
    Set({0x08, 1, 0, 0, 0, 0, 0, 0, 0});
    // The same reset without a reboot restores the sentences at once, so RMC returns within the
    // next epochs.
    Set({0x04, 0x00});
    EXPECT_THAT(NextSentences(3), ::testing::Contains(::testing::StartsWith("$GPRMC,")));
}

TEST_F(SimReceiverTest, OutputTypeNoneOrBinaryKeepsNmeaQuiet) {
    for (uint8_t type : {0, 2}) {
        SCOPED_TRACE(int(type));
        Set({0x09, type, 0x00});
        EXPECT_FALSE(receiver.NmeaEnabled());
        EXPECT_EQ(host.ReadFor(kQuietMs).find("$GP"), std::string::npos);
        // Turns NMEA back on, so the next type also starts from a receiver that is talking.
        Set({0x09, 0x01, 0x00});
        EXPECT_TRUE(host.ReadUntil(
            [](const std::string& s) { return s.find("$GPGGA,") != std::string::npos; },
            kAnswerLimitMs));
    }
}

TEST_F(SimReceiverTest, DatumQueryReportsTheDatumInUse) {
    // The index and parameters without id or attribute. The same 17 bytes go into the request
    // behind 0x29 and must come back unchanged behind 0xAE.
    const std::vector<uint8_t> tokyo = {0x00, 0xCF, 0x05, 0xFF, 0x6C, 0x01, 0xFB, 0x02, 0xAD,
                                        0x00, 0x70, 0xDF, 0x23, 0x03, 0xAA, 0xD8, 0x40};
    std::vector<uint8_t> request = {0x29};
    request.insert(request.end(), tokyo.begin(), tokyo.end());
    // Attribute 0: the query must report the datum in use even though it was not saved.
    request.push_back(0x00);
    Set(request);
    std::vector<uint8_t> reply = {0xAE};
    reply.insert(reply.end(), tokyo.begin(), tokyo.end());
    EXPECT_TRUE(Exchange({0x2D}, FrameOf(reply)));

    struct Case {
        uint16_t start;
        std::vector<uint8_t> reply;
    };
    // 300 is 0x012C and has no row in the table. The reply keeps its full length, with zeros in
    // place of the parameters.
    const Case cases[] = {
        {207, reply},
        // No row of the table: the index alone, no parameters.
        {300, {0xAE, 0x01, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SimOptions options;
        options.datum = c.start;
        Restart(options);
        EXPECT_TRUE(Exchange({0x2D}, FrameOf(c.reply)));
    }
}

// The fault applies to the last message of an exchange. For a query that is the reply, while its
// ACK stays good. For other requests it is the ACK or NACK itself.
TEST_F(SimReceiverTest, BadReplyFaultSpoilsTheReplyFrame) {
    TurnNmeaOff();
    struct Case {
        std::vector<uint8_t> request;
        std::vector<uint8_t> reply;  // the frame spoilt
        Reply answer;
        SimReceiver::BadReply bad;
    };
    const Case cases[] = {
        {{0x2D}, kWgs84DatumReply, Reply::Ack, SimReceiver::BadReply::ThenGood},
        {{0x2B, 0x05}, {kAckId, 0x2B}, Reply::Ack, SimReceiver::BadReply::ThenGood},
        {{0x0C, 0x00}, {kNackId, 0x0C}, Reply::Nack, SimReceiver::BadReply::ThenGood},
        {{0x2D}, kWgs84DatumReply, Reply::Ack, SimReceiver::BadReply::Only},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.request[0]) << " " << int(c.bad));
        const uint8_t id = c.request[0];
        receiver.SetReply(id, c.answer);
        receiver.SetBadReply(id, c.bad);
        const std::string spoilt = SpoiltFrameOf(c.reply);
        const std::string good = FrameOf(c.reply);
        // ThenGood sends the spoilt frame and the right one behind it, so waiting for the good
        // frame collects both. With Only the good frame does not come, and the whole quiet time
        // has to pass.
        if (c.bad == SimReceiver::BadReply::ThenGood) {
            ASSERT_TRUE(Exchange(c.request, good));
            EXPECT_EQ(Occurrences(host.received, spoilt), 1u);
            EXPECT_LT(host.received.find(spoilt), host.received.find(good));
        } else {
            EXPECT_FALSE(Exchange(c.request, good, kQuietMs));
            EXPECT_EQ(Occurrences(host.received, spoilt), 1u);
        }
        if (c.reply[0] == 0xAE) {
            EXPECT_EQ(Occurrences(host.received, FrameOf({kAckId, id})), 1u) << "the ACK is good";
        }
        // Cleared, the reply is good again.
        receiver.SetBadReply(id, SimReceiver::BadReply::None);
        ASSERT_TRUE(Exchange(c.request, good));
        EXPECT_EQ(host.received.find(spoilt), std::string::npos);
        // Id 0x2D is used in two rows, so the configured answer is put back before the next one.
        receiver.SetReply(id, Reply::Ack);
    }
}

// Saves two settings in flash and changes three for the current run only, then takes the power
// away. Each of the three would leave a visible mark if it survived: no fix, no output, or the
// wrong rate.
TEST_F(SimReceiverTest, OnlySettingsKeptInFlashSurviveAPowerCycle) {
    const std::vector<uint8_t> tokyo = {0x00, 0xCF, 0x05, 0xFF, 0x6C, 0x01, 0xFB, 0x02, 0xAD,
                                        0x00, 0x70, 0xDF, 0x23, 0x03, 0xAA, 0xD8, 0x40};
    std::vector<uint8_t> tokyoInFlash = {0x29};
    tokyoInFlash.insert(tokyoInFlash.end(), tokyo.begin(), tokyo.end());
    tokyoInFlash.push_back(0x01);
    Set(tokyoInFlash);
    Set({0x08, 1, 0, 0, 0, 1, 0, 0, 1});  // GGA and RMC, in flash
    Set({0x2B, 90});                      // no fix, SRAM only
    Set({0x09, 0x00, 0x00});              // quiet, SRAM only
    Set({0x05, 0x00, 0x05, 0x00});        // 115200, SRAM only
    // Waits until the switch has happened. Unplugging earlier would make the later check for 9600
    // pass without a change to undo.
    for (int i = 0; i < 100 && receiver.LineRate() != 115200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(receiver.LineRate(), 115200);

    receiver.Unplug();
    ASSERT_TRUE(receiver.Replug());
    // The first host's device went away with the unplugging, so a new host end opens the path the
    // receiver reports now.
    HostEnd again;
    ASSERT_TRUE(again.Open(receiver.DevicePath(), kStartRate));
    EXPECT_EQ(receiver.LineRate(), kStartRate);
    // NMEA is back, GGA and RMC only, with a fix: the mask went with the power.
    ASSERT_TRUE(again.ReadUntil([](const std::string& s) { return SentenceLines(s).size() >= 6; },
                                kAnswerLimitMs));
    // Both saved sentence types are allowed and no others, which tells the flash intervals apart
    // from the factory set.
    for (const std::string& line : SentenceLines(again.received)) {
        EXPECT_TRUE(line.rfind("$GPGGA,", 0) == 0 || line.rfind("$GPRMC,", 0) == 0) << line;
    }
    // A mask of 90 degrees leaves no satellite for a fix, so a fix proves that the mask was lost.
    EXPECT_THAT(again.received, ::testing::HasSubstr(",E,1,"));
    std::vector<uint8_t> reply = {0xAE};
    reply.insert(reply.end(), tokyo.begin(), tokyo.end());
    // The datum was saved, so the query must still return the Tokyo parameters.
    again.Purge();
    ASSERT_TRUE(again.Write(BuildFrame({0x2D})));
    EXPECT_TRUE(again.ReadUntil(
        [&](const std::string& s) { return s.find(FrameOf(reply)) != std::string::npos; },
        kAnswerLimitMs));
}

// Start refuses a rate outside the supported set and a period of 0. A refused start leaves the
// receiver stopped, so the same object can be started with good options afterwards.
TEST(SimReceiverStart, RefusesUnusableOptions) {
    SimReceiver receiver;
    SimOptions options;
    options.lineRate = 9601;
    EXPECT_FALSE(receiver.Start(options));
    options.lineRate = 9600;
    options.nmeaPeriodMs = 0;
    EXPECT_FALSE(receiver.Start(options));
    options.nmeaPeriodMs = 100;
    ASSERT_TRUE(receiver.Start(options));
    EXPECT_FALSE(receiver.Start(options)) << "already running";
    receiver.Stop();
    EXPECT_TRUE(receiver.Start(options)) << "a stopped receiver starts again";
}

}  // namespace
}  // namespace orbilux::sim
