/*
 * Checks how recorded NMEA text is cut into epochs, timed and played by the simulated receiver.
 * ReplayRecordingOf turns text into epochs, each with its bytes, its number of sentences and its
 * time from the start; LoadReplayRecording does so for a file and says why it refuses one.
 * ReplaySchedule maps a running epoch number to the time it is due, with speed and looping
 * applied. The tests follow this path from short texts and whole captures to a SimReceiver read
 * through a HostEnd, and end with the program itself.
 */
#include "sim/nmea_replay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host_end.h"
#include "link/frame.h"
#include "sim/nmea_scenario.h"
#include "sim/sim_command_line.h"
#include "sim/sim_receiver.h"
#include "sim_program.h"

namespace orbilux::sim {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

const std::filesystem::path kCaptures = ORBILUX_TEST_DATA "/nmea";
using testing::kSimulator;

// A sentence with its checksum and the given line end.
std::string S(const std::string& body, const std::string& end = "\r\n") {
    // WithChecksum closes the line with CR LF; these two characters are cut off so that another
    // line end can take their place.
    std::string line = WithChecksum(body);
    return line.substr(0, line.size() - 2) + end;
}

std::string Gga(const std::string& time, const std::string& talker = "GP") {
    return S(talker + "GGA," + time + ",2447.0000,N,12100.0000,E,1,05,1.2,119.6,M,15.0,M,,");
}
std::string Rmc(const std::string& time, const std::string& talker = "GP") {
    return S(talker + "RMC," + time + ",A,2447.0000,N,12100.0000,E,0.0,0.0,151226,,,A");
}

ReplayRecording Of(const std::string& text) {
    return ReplayRecordingOf({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The recording's lines in play order, without their CR LF.
std::vector<std::string> PlayedLines(const ReplayRecording& recording) {
    std::vector<std::string> lines;
    for (const ReplayEpoch& epoch : recording.epochs) {
        // getline splits at the LF and leaves the CR, so each line must still end in one, whatever
        // line end the recording had.
        std::istringstream in(epoch.bytes);
        for (std::string line; std::getline(in, line);) {
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << "no CR LF: " << line;
            line.pop_back();
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(NmeaReplay, CutsEpochsWhereTheTimeChangesAndPacesThemByIt) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> sentences;  // per epoch
        std::vector<int64_t> atMs;
    };
    // gsv1 and gsv2 are parts 1 and 2 of one message. An epoch that began with gsv1 isn't ended by
    // gsv2, though both are GPGSV, but by the next gsv1; so the text without GGA or RMC is cut
    // into 3 and 2 sentences.
    const std::string gsa = S("GPGSA,A,3,01,02,03,04,,,,,,,,,2.0,1.2,1.6");
    const std::string noTimeGga = S("GPGGA,,,,,,0,00,,,M,,M,,");
    const std::string gsv1 = S("GPGSV,2,1,05,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45");
    const std::string gsv2 = S("GPGSV,2,2,05,05,30,100,40");
    // The gap between two epochs is the difference of their times: 120000.00 to 120000.20 gives
    // 200 ms, and 235959 to 000001 gives 2000 ms across midnight. One second stands in where that
    // is of no use: for a missing time, a step back (120005 to 120001) and a jump of hours (120001
    // to 153000). The half minute from 153000 to 153030 is kept, so that epoch comes at 2000 +
    // 30000 ms.
    const Case cases[] = {
        {"one a second, LF ends",
         S("GPGGA,120000,,,,,0,00,,,M,,M,,", "\n") + S("GPGSA,A,1,,,,,,,,,,,,,,,", "\n") +
             S("GPRMC,120000,V,,,,,,,151226,,,N", "\n") +
             S("GPGGA,120001,,,,,0,00,,,M,,M,,", "\n") +
             S("GPRMC,120001,V,,,,,,,151226,,,N", "\n") + S("GPGGA,120002,,,,,0,00,,,M,,M,,", "\n"),
         {3, 2, 1},
         {0, 1000, 2000}},
        {"five a second, CR CR LF ends",
         Gga("120000.00", "GN") + Rmc("120000.00", "GN") + Gga("120000.20", "GN") +
             S("GNRMC,120000.20,A,,,,,,,151226,,,A", "\r\r\n") + Gga("120000.40", "GN"),
         {2, 2, 1},
         {0, 200, 400}},
        {"across midnight", Gga("235959") + Gga("000001"), {1, 1}, {0, 2000}},
        {"backwards, a clock set and a pause of half a minute",
         Gga("120005") + Gga("120001") + Gga("153000") + Gga("153030"),
         {1, 1, 1, 1},
         {0, 1000, 2000, 32000}},
        {"no times: an epoch ends where its first sentence comes again",
         noTimeGga + gsv1 + gsv2 + noTimeGga + gsv1 + gsv2 + noTimeGga,
         {3, 3, 1},
         {0, 1000, 2000}},
        {"no GGA or RMC at all", gsv1 + gsv2 + gsa + gsv1 + gsv2, {3, 2}, {0, 1000}},
        {"two talkers' GGA of one time make one epoch",
         Gga("120000", "GP") + Gga("120000", "GL") + Rmc("120000", "GN") + Gga("120001", "GP"),
         {3, 1},
         {0, 1000}},
        {"sentences without a time stay in the epoch before the next time",
         gsv1 + gsa + Rmc("120000") + Gga("120000") + gsv1 + gsa + Rmc("120001"),
         {6, 1},
         {0, 1000}},
        {"a time arriving after epochs without one",
         noTimeGga + gsa + noTimeGga + gsa + Gga("120000") + gsa + Gga("120001"),
         {2, 2, 2, 1},
         {0, 1000, 2000, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplayRecording recording = Of(c.text);
        std::vector<int> sentences;
        std::vector<int64_t> atMs;
        for (const ReplayEpoch& epoch : recording.epochs) {
            sentences.push_back(epoch.sentences);
            atMs.push_back(epoch.atMs);
        }
        EXPECT_THAT(sentences, ElementsAreArray(c.sentences));
        EXPECT_THAT(atMs, ElementsAreArray(c.atMs));
    }
}

TEST(NmeaReplay, PlaysEverySentenceLineAsRecordedAndLeavesTheRestOut) {
    const std::string good = Gga("120000");
    // A line is played if it starts with '$', even with a wrong checksum, as the GSA with *00, or
    // cut off without a line end, as the GSV at the end. The comment, the empty line and the noise
    // are left out.
    const std::string text = "# a capture's header\n\n" + good.substr(0, good.size() - 2) +
                             "\n$GPGSA,A,1,,,,,,,,,,,,,,,*00\n  noise\x01\x02\n" + Gga("120001") +
                             "$GPGSV,3,1,09,14,65";
    EXPECT_THAT(
        PlayedLines(Of(text)),
        ElementsAreArray(
            {good.substr(0, good.size() - 2), std::string("$GPGSA,A,1,,,,,,,,,,,,,,,*00"),
             Gga("120001").substr(0, good.size() - 2), std::string("$GPGSV,3,1,09,14,65")}));
}

TEST(NmeaReplay, RefusesAFileWithoutOneValidSentence) {
    // A file counts as a recording only if at least one sentence in it has a valid checksum. The
    // third text has the right form but wrong checksums, and the last one lacks the '$'.
    const std::string texts[] = {
        "",
        "# only a comment\n\n",
        "$GPGGA,120000,,,,,0,00,,,M,,M,,*00\r\n$GPRMC,120000,V,,,,,,,,,*7F\r\n",
        "\xA0\xA1\x00\x02\x83\x09\x8A\r\n",
        "GPGGA,120000,,,,,0,00,,,M,,M,,*" + Gga("120000").substr(Gga("120000").size() - 4),
    };
    for (const std::string& text : texts) {
        EXPECT_TRUE(Of(text).epochs.empty()) << text;
    }

    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("orbilux-replay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string noise = (dir / "noise.log").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(noise) << texts[2];
    std::string error;
    EXPECT_EQ(LoadReplayRecording(noise, error), nullptr);
    EXPECT_THAT(error, HasSubstr(noise + " holds no NMEA sentence with a valid checksum"));
    const std::string missing = (dir / "missing.log").string();
    EXPECT_EQ(LoadReplayRecording(missing, error), nullptr);
    EXPECT_THAT(error, HasSubstr("cannot read the recording " + missing));
    const std::string good = (dir / "good.log").string();
    // One valid sentence is enough for the file to be taken. The lines before it carry the time
    // 120000 as well, so one epoch comes out.
    std::ofstream(good) << texts[2] << Gga("120000");
    const auto recording = LoadReplayRecording(good, error);
    ASSERT_NE(recording, nullptr) << error;
    EXPECT_EQ(recording->epochs.size(), 1u);
    std::filesystem::remove_all(dir);
}

TEST(NmeaReplay, TheScheduleDividesThePaceBySpeedAndStartsOverWhenLooping) {
    auto recording = std::make_shared<ReplayRecording>();
    for (int64_t atMs : {0, 1000, 3000}) {
        recording->epochs.push_back({"$X\r\n", 1, atMs});
    }
    // dueMs is empty where nothing is due: before epoch 0, and past the last epoch without a loop.
    // With a loop, n = 5 is epoch 2 of round 1, due at 4000 + 3000 ms. At speed 10, n = 3001 is
    // epoch 1 of round 1000, due at (4000000 + 1000) / 10 = 400100 ms.
    struct Case {
        double speed;
        bool loop;
        int64_t n;
        std::optional<int64_t> dueMs;
    };
    // A round lasts the last epoch's time and one second more: 4000 ms at speed 1.
    const Case cases[] = {
        {1, false, 0, 0},    {1, false, 1, 1000}, {1, false, 2, 3000}, {1, false, 3, {}},
        {10, false, 1, 100}, {10, false, 2, 300}, {10, false, 3, {}},  {0.5, false, 2, 6000},
        {1, true, 3, 4000},  {1, true, 5, 7000},  {2, true, 4, 2500},  {10, true, 3001, 400100},
        {1, false, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "speed " << c.speed << " loop " << c.loop << " n " << c.n);
        const ReplaySchedule schedule(recording, c.speed, c.loop);
        EXPECT_EQ(schedule.DueMs(c.n), c.dueMs);
        if (c.dueMs) {
            // Comparing addresses shows that the schedule hands out the shared recording's own
            // epoch and not a copy.
            EXPECT_EQ(&schedule.Epoch(c.n), &recording->epochs[static_cast<size_t>(c.n % 3)]);
        }
    }
}

// Each capture plays whole and in order, and its epochs hold one time each: as many epochs as the
// capture has GGA times.
TEST(NmeaReplay, CapturesPlayWholeOneTimeAnEpoch) {
    struct Case {
        const char* file;
        size_t epochs;
    };
    // A count of 0 means that the number of epochs isn't checked for that capture.
    const Case cases[] = {
        {"gpsd__telit-he910.log", 224},
        {"gpsd__sirfstarv-nmea.log", 59},
        {"gpsd__ublox-zed-f9p-nmea.log", 29},
        {"gpsd__holux-gm-210.log", 12},
        {"gpsd__gp-320fw-2019-04-07-coldboot.log", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(kCaptures / c.file, std::ios::binary);
        ASSERT_TRUE(in);
        // The expected lines are read here without the code under test: those that start with '$',
        // less all CRs at their end, since a line may close with CR CR LF.
        std::vector<std::string> expected;
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty() && line[0] == '$') {
                expected.push_back(line);
            }
        }
        std::string error;
        const auto recording = LoadReplayRecording((kCaptures / c.file).string(), error);
        ASSERT_NE(recording, nullptr) << error;
        EXPECT_THAT(PlayedLines(*recording), ElementsAreArray(expected));
        if (c.epochs != 0) {
            EXPECT_EQ(recording->epochs.size(), c.epochs);
        }
        // No epoch holds two GGA/RMC times; neighbours never share one; none waits over a minute.
        std::string previous;
        for (size_t i = 0; i < recording->epochs.size(); ++i) {
            const ReplayEpoch& epoch = recording->epochs[i];
            std::string time;
            std::istringstream lines(epoch.bytes);
            for (std::string line; std::getline(lines, line);) {
                // Offset 3 skips the '$' and a talker of two letters, and offset 7 is the first
                // character after "GGA," or "RMC,". More than 13 characters leave room for a time
                // of six digits and the comma after it.
                if (line.size() > 13 &&
                    (line.compare(3, 4, "GGA,") == 0 || line.compare(3, 4, "RMC,") == 0)) {
                    const std::string field = line.substr(7, line.find(',', 7) - 7);
                    // A time field that is empty or damaged is passed over, so a sentence with one
                    // may stand in any epoch.
                    if (field.size() >= 6 &&
                        field.find_first_not_of("0123456789.") == std::string::npos) {
                        EXPECT_TRUE(time.empty() || time == field) << i << ": " << epoch.bytes;
                        time = field;
                    }
                }
            }
            EXPECT_TRUE(time.empty() || time != previous) << i;
            // An epoch without a time clears this, so the epoch after it is compared with nothing.
            previous = time;
            if (i > 0) {
                // Times must rise from epoch to epoch even where the capture's clock stands still
                // or steps back.
                const int64_t gap = epoch.atMs - recording->epochs[i - 1].atMs;
                EXPECT_GT(gap, 0) << i;
                EXPECT_LE(gap, 60'000) << i;
            }
        }
    }
}

// The receiver plays the recording instead of its own drive and still answers commands; without
// a loop it falls silent after the last epoch, with one it starts over.
TEST(NmeaReplay, TheReceiverPlaysTheRecordingAndStillAnswers) {
    // The times put the three epochs at 0, 1000 and 3000 ms and make a round of 4000 ms. The last
    // RMC occurs once in a round, so when it has arrived the whole round has.
    const std::string text = Gga("120000") + Rmc("120000") + Gga("120001") + Rmc("120001") +
                             Gga("120003") + S("GPGSA,A,1,,,,,,,,,,,,,,,") + Rmc("120003");
    const auto recording = std::make_shared<const ReplayRecording>(Of(text));
    const std::vector<std::string> lines = PlayedLines(*recording);
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "once");
        SimOptions options;
        options.nmeaPeriodMs = 100;
        options.noFixSeconds = 0;
        options.replay = recording;
        options.replaySpeed = 20;
        options.replayLoop = loop;
        SimReceiver receiver;
        ASSERT_TRUE(receiver.Start(options));
        testing::HostEnd host;
        ASSERT_TRUE(host.Open(receiver.DevicePath(), 9600));
        // A round takes 200 ms at speed 20; the first epoch comes 50 ms after the start.
        const std::string last = lines.back() + "\r\n";
        ASSERT_TRUE(host.ReadUntil(
            [&](const std::string& s) { return s.find(last) != std::string::npos; }, 3000))
            << host.received;
        std::string round;
        for (const std::string& line : lines) {
            round += line + "\r\n";
        }
        EXPECT_EQ(host.received.substr(0, round.size()), round);

        // The first round is dropped here, so a '$' found after this was sent after its last line.
        host.Purge();
        ASSERT_TRUE(host.Write(BuildFrame({0x09, 0x01, 0x00})));
        const std::string ack = testing::Bytes(BuildFrame({0x83, 0x09}));
        EXPECT_TRUE(host.ReadUntil(
            [&](const std::string& s) { return s.find(ack) != std::string::npos; }, 2000));
        // Two rounds' time: a loop plays the recording again, from its first sentence.
        host.ReadFor(400);
        // The search starts at the ack because sentences from the middle of a round can come
        // before it. The next round begins at most 200 ms later and its last epoch follows 150 ms
        // after that, so a whole round fits into the 400 ms.
        const size_t again = host.received.find(lines.front(), host.received.find(ack));
        if (loop) {
            ASSERT_NE(again, std::string::npos) << host.received;
            EXPECT_EQ(host.received.substr(again, round.size()), round);
        } else {
            // The ack is still among the received bytes, but it holds no '$'.
            EXPECT_EQ(host.received.find('$'), std::string::npos) << host.received;
        }
        receiver.Stop();
    }
}

TEST(NmeaReplay, TheCommandLineTakesAReplayItsSpeedAndLoop) {
    const SimCommandLine line =
        ParseSimCommandLine({"--replay", "drive.nmea", "--speed", "2.5", "--loop"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.replayPath, "drive.nmea");
    EXPECT_EQ(line.options.replaySpeed, 2.5);
    EXPECT_TRUE(line.options.replayLoop);
    const SimCommandLine plain = ParseSimCommandLine({"--replay", "drive.nmea"});
    EXPECT_EQ(plain.options.replaySpeed, 1.0);
    EXPECT_FALSE(plain.options.replayLoop);
    EXPECT_TRUE(ParseSimCommandLine({}).replayPath.empty());

    struct Case {
        std::vector<std::string> arguments;
        const char* complaint;
    };
    // nan needs a case of its own: it compares false with both bounds, so a check for too small or
    // too large would let it through. 10x shows that the whole value must be a number and not just
    // its beginning. An empty file name and a missing value get different complaints, and speed or
    // loop without a recording is refused instead of ignored.
    const Case cases[] = {
        {{"--replay", "a.log", "--speed", "0"}, "--speed must be 0.1 to 1000"},
        {{"--replay", "a.log", "--speed", "1001"}, "--speed must be 0.1 to 1000"},
        {{"--replay", "a.log", "--speed", "10x"}, "--speed must be 0.1 to 1000"},
        {{"--replay", "a.log", "--speed", "nan"}, "--speed must be 0.1 to 1000"},
        {{"--replay", ""}, "--replay needs a file"},
        {{"--replay"}, "--replay needs a value"},
        {{"--loop"}, "--speed and --loop go with --replay FILE"},
        {{"--speed", "10"}, "--speed and --loop go with --replay FILE"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(ParseSimCommandLine(c.arguments).error, HasSubstr(c.complaint))
            << ::testing::PrintToString(c.arguments);
    }
    for (const char* option : {"--replay FILE", "--speed X", "--loop"}) {
        EXPECT_THAT(SimUsage(), HasSubstr(option));
    }
}

// The program names a refused recording and stops before it opens a terminal or makes a link.
TEST(NmeaReplay, TheProgramRefusesARecordingWithoutASentence) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("orbilux-replay-program-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string recording = (dir / "notes.txt").string();
    // Neither line counts as a sentence: the second has a checksum field but no '$'.
    std::ofstream(recording) << "# no sentence here\nGPGGA,120000*00\n";
    const std::string link = (dir / "gps0").string();
    const std::string errors = (dir / "err.txt").string();
    // system waits for the program to end, so this call returns only because the refusal stops it.
    const int status = std::system(
        (kSimulator + " --link " + link + " --replay " + recording + " >/dev/null 2>" + errors)
            .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::stringstream said;
    said << std::ifstream(errors).rdbuf();
    EXPECT_THAT(said.str(), HasSubstr("orbilux-sim: " + recording +
                                      " holds no NMEA sentence with a valid checksum"));
    // symlink_status looks at the link itself. Without it, exists would follow the link and miss
    // one that points at a device already gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orbilux::sim
