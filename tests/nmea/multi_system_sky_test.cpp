/*
 * Follows satellites of several systems from the talker setting to the drawing. Talker, system id
 * and number sent are turned into one numbering; GSV cycles then build the parser's sky, and GSA
 * sentences mark which of its satellites are used. LiveStatus carries that sky through its copies
 * to the status line, and LayoutSkyView turns it into balls and bars. Most parser tests compare
 * the sky as one text, so a difference in order, position, ratio or use shows up at once.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "link/settings_store.h"
#include "nmea/live_status.h"
#include "nmea/nmea_parser.h"
#include "nmea/sky_view_layout.h"
#include "nmea/talkers.h"
#include "nmea_test_support.h"
#include "record_printers.h"

namespace orbilux {
namespace {

using test::FeedSentence;
using test::WithChecksum;

// The entries are not sorted here, so the expected texts also fix the table's order: grouped by
// system, then rising by number, whatever order the sentences came in.
std::string SkyText(const SkyTable& sky) {
    std::string text;
    for (int i = 0; i < sky.count; ++i) {
        const SystemSatellite& s = sky.entries[i];
        text += std::string(1, SystemLetter(s.system)) + std::to_string(s.satellite) + " " +
                std::to_string(s.elevation) + "/" + std::to_string(s.azimuth) + " " +
                std::to_string(s.snr) + (s.positionKnown ? "" : " nopos") +
                (s.used ? " used" : "") + "; ";
    }
    return text;
}

// ASSERT_TRUE needs a function returning void and leaves only this helper: a sentence that fails
// skips the rest of its list, but the calling test goes on.
void Feed(NmeaParser& parser, std::initializer_list<std::string> bodies) {
    for (const std::string& body : bodies) {
        ASSERT_TRUE(FeedSentence(parser, WithChecksum(body))) << body;
    }
}

// A missing or empty value means GP without a warning, and case is ignored. Spaces are not
// trimmed, so "all " is an unknown value: it warns and falls back to GP.
TEST(TalkersSetting, ReadsGpOrAllAndWarnsAboutAnythingElse) {
    const struct {
        const char* stored;  // nullptr: not stored
        Talkers talkers;
        bool warned;
    } cases[] = {
        {nullptr, Talkers::Gp, false}, {"", Talkers::Gp, false},     {"GP", Talkers::Gp, false},
        {"gp", Talkers::Gp, false},    {"all", Talkers::All, false}, {"ALL", Talkers::All, false},
        {"GN", Talkers::Gp, true},     {"all ", Talkers::Gp, true},
    };
    for (const auto& c : cases) {
        // A new store for each case, so the warning count starts from zero.
        MemorySettingsStore store;
        if (c.stored != nullptr) {
            store.Set("talkers", c.stored);
        }
        EXPECT_EQ(ReadTalkersSetting(store), c.talkers) << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(store.Warnings().size(), c.warned ? 1u : 0u) << (c.stored ? c.stored : "(none)");
    }
}

// Receivers number the same satellite in different ways, and GSV and GSA must agree before a
// satellite can be marked used. Examples from the table: GP 195 is QZSS 3 (minus 192), GL 10 is
// GLONASS 74 (plus 64), GA 307 is Galileo 7 (minus 300), BD 208 and 413 are BeiDou 8 and 13 (minus
// 200 and 400). A number outside the system's ranges gives no satellite.
TEST(TalkersNumbering, EachSystemsNumbersComeToOneNumbering) {
    using enum SatelliteSystem;
    const struct {
        const char* talker;
        // 0 when the sentence carries no system id. It decides the outcome for GN: 82 is GLONASS
        // with id 0 or 2, but nothing with id 1.
        int systemId;
        int sent;
        std::optional<SystemNumber> expected;
    } cases[] = {
        {"GP", 0, 7, SystemNumber{Gps, 7}},
        {"GP", 0, 46, SystemNumber{Sbas, 46}},
        {"GP", 0, 195, SystemNumber{Qzss, 3}},
        {"GP", 0, 0, std::nullopt},
        {"GL", 0, 74, SystemNumber{Glonass, 74}},
        {"GL", 0, 10, SystemNumber{Glonass, 74}},
        {"GL", 0, 120, std::nullopt},
        {"GA", 0, 36, SystemNumber{Galileo, 36}},
        {"GA", 0, 307, SystemNumber{Galileo, 7}},
        {"GA", 0, 37, std::nullopt},
        {"GB", 0, 63, SystemNumber{BeiDou, 63}},
        {"BD", 0, 208, SystemNumber{BeiDou, 8}},
        {"BD", 0, 413, SystemNumber{BeiDou, 13}},
        {"GQ", 0, 2, SystemNumber{Qzss, 2}},
        {"GQ", 0, 194, SystemNumber{Qzss, 2}},
        // A combined line tells systems apart by number alone, unless it carries a system id.
        {"GN", 0, 12, SystemNumber{Gps, 12}},
        {"GN", 0, 82, SystemNumber{Glonass, 82}},
        {"GN", 0, 211, SystemNumber{BeiDou, 11}},
        {"GN", 0, 333, SystemNumber{Galileo, 33}},
        {"GN", 0, 150, std::nullopt},
        {"GN", 1, 12, SystemNumber{Gps, 12}},
        {"GN", 1, 82, std::nullopt},
        {"GN", 2, 82, SystemNumber{Glonass, 82}},
        {"GN", 3, 12, SystemNumber{Galileo, 12}},
        {"GN", 4, 208, SystemNumber{BeiDou, 8}},
        {"GN", 4, 12, SystemNumber{BeiDou, 12}},
        {"GN", 5, 1, SystemNumber{Qzss, 1}},
    };
    for (const auto& c : cases) {
        const SatelliteSource source{.talker = {c.talker[0], c.talker[1]}, .systemId = c.systemId};
        const auto number = NumberSatellite(source, c.sent);
        // Both must agree on having a value before either is dereferenced below; where both are
        // empty, nothing is left to compare.
        ASSERT_EQ(number.has_value(), c.expected.has_value())
            << c.talker << " id " << c.systemId << " " << c.sent;
        if (number) {
            EXPECT_EQ(*number, *c.expected) << c.talker << " id " << c.systemId << " " << c.sent;
        }
    }
}

// Each of the seven sentences from every other satellite talker fills the same record as the
// GP sentence with the same fields does when every talker is taken, and nothing while only GP is.
TEST(NmeaParserTalkers, OtherTalkersFillTheGpRecordsOnlyWhenAllAreTaken) {
    // The bodies lack the dollar sign and talker, so the same fields can be sent under any talker
    // with a fresh checksum.
    const std::string bodies[] = {
        "GGA,003956.00,4552.65403,S,17030.00668,E,1,12,0.64,14.2,M,1.8,M,,",
        "RMC,003956.00,A,4552.65403,S,17030.00668,E,0.025,,120419,,,A",
        "GLL,4552.65403,S,17030.00668,E,003956.00,A,A",
        "VTG,,T,,M,0.025,N,0.045,K,A",
        "ZDA,003956.00,12,04,2019,00,00",
        "GSA,A,3,13,16,21,15,10,29,27,20,,,,,1.05,0.64,0.83",
        "GSV,1,1,02,05,06,110,19,10,24,284,34",
    };
    for (const char* talker : {"GN", "GL", "GA", "GB", "BD", "GQ"}) {
        for (const std::string& body : bodies) {
            NmeaParser gp;
            NmeaParser gpOnly;
            NmeaParser all;
            all.SetTalkers(Talkers::All);
            const std::string other = WithChecksum("$" + std::string(talker) + body);
            // The three parsers are new for each sentence, so the records hold what this sentence
            // alone filled in.
            ASSERT_TRUE(FeedSentence(gp, WithChecksum("$GP" + body)));
            ASSERT_TRUE(FeedSentence(gpOnly, other));
            ASSERT_TRUE(FeedSentence(all, other));
            // Without this, two parsers that stored nothing would pass the comparison below.
            EXPECT_NE(gp.Records(), StatusRecords{}) << body;
            EXPECT_EQ(all.Records(), gp.Records()) << other;
            EXPECT_EQ(gpOnly.Records(), StatusRecords{}) << other;
        }
    }
    // Talkers of no satellite system stay unread.
    for (const char* talker : {"IN", "GX", "BR"}) {
        // One parser takes all the bodies, so nothing may build up across them either. Parsing
        // still succeeds, as an unread talker is no error.
        NmeaParser all;
        all.SetTalkers(Talkers::All);
        for (const std::string& body : bodies) {
            ASSERT_TRUE(FeedSentence(all, WithChecksum("$" + std::string(talker) + body)));
        }
        EXPECT_EQ(all.Records(), StatusRecords{}) << talker;
        EXPECT_EQ(all.Sky().count, 0) << talker;
    }
}

// The last field is the signal id in these GSV lines and the system id in the GSA lines. The GSAs
// come first here, so a used set has to be kept until the satellites it names arrive.
TEST(MultiSystemSky, CyclesOfSeveralSystemsAndSignalsMakeOneSky) {
    NmeaParser parser;
    parser.SetTalkers(Talkers::All);
    Feed(parser, {
                     "$GNGSA,A,3,10,13,,,,,,,,,,,1.05,0.64,0.83,1",
                     "$GNGSA,A,3,82,,,,,,,,,,,,1.05,0.64,0.83,2",
                     "$GNGSA,A,3,208,,,,,,,,,,,,1.05,0.64,0.83,4",
                     "$GPGSV,2,1,05,05,06,110,19,10,24,284,34,13,37,124,29,15,63,083,11,1",
                     "$GPGSV,2,2,05,24,07,045,,1",
                     // The second signal: 13 stronger there, 24 heard only there.
                     "$GPGSV,1,1,03,10,24,284,,13,37,124,31,24,07,045,22,6",
                     "$GLGSV,1,1,02,82,13,214,33,66,58,305,32,1",
                     // No elevation and azimuth for BeiDou 21.
                     "$GBGSV,1,1,02,08,49,229,27,21,,,49,1",
                 });
    // Signals merge to the strongest ratio: G13 has 29 and 31 and shows 31, G10 keeps 34 although
    // its second ratio is blank, and G24 gets its 22 from the second signal alone. The GSA's 208
    // and the GSV's 08 are both C8, which is why C8 is used.
    EXPECT_EQ(SkyText(parser.Sky()),
              "G5 6/110 19; G10 24/284 34 used; G13 37/124 31 used; G15 63/83 11; G24 7/45 22; "
              "R66 58/305 32; R82 13/214 33 used; C8 49/229 27 used; C21 0/0 49 nopos; ");
    // Only the GP cycles reach the old table, which stays as it was.
    EXPECT_EQ(parser.Satellites(), SatelliteTable{});

    // The next epoch: a new GLONASS cycle replaces GLONASS only, and a GSA its own system's
    // used set.
    Feed(parser, {
                     "$GPGSV,2,1,05,05,06,110,19,10,24,284,34,13,37,124,29,15,63,083,11,1",
                     "$GPGSV,2,2,05,24,07,045,,1",
                     "$GPGSV,1,1,03,10,24,284,,13,37,124,31,24,07,045,22,6",
                     "$GLGSV,1,1,01,70,40,100,40,1",
                     "$GNGSA,A,3,10,13,,,,,,,,,,,1.05,0.64,0.83,1",
                     "$GNGSA,A,3,70,,,,,,,,,,,,1.05,0.64,0.83,2",
                 });
    // BeiDou sent nothing this time but keeps its satellites and their use. The two GP cycles, one
    // for each signal, count as one round; as two, they would already have dropped it.
    EXPECT_EQ(SkyText(parser.Sky()),
              "G5 6/110 19; G10 24/284 34 used; G13 37/124 31 used; G15 63/83 11; G24 7/45 22; "
              "R70 40/100 40 used; C8 49/229 27 used; C21 0/0 49 nopos; ");

    parser.ClearRecords();
    EXPECT_EQ(parser.Sky().count, 0);
}

// A cycle replaces its system's satellites only once each message from the first to the last has
// come in order. Until then the former sky stands, so the display never shows part of a system.
TEST(MultiSystemSky, ACycleIsTakenOnlyWhole) {
    NmeaParser parser;
    parser.SetTalkers(Talkers::All);
    Feed(parser, {"$GLGSV,1,1,01,70,40,100,40"});
    const std::string whole = SkyText(parser.Sky());
    ASSERT_EQ(whole, "R70 40/100 40; ");
    // All groups go to the same parser one after another, so each also meets whatever the one
    // before left unfinished. The second group does reach message 3 of 3, which shows that seeing
    // the last message is not enough.
    const std::vector<std::vector<std::string>> broken = {
        // The first message missing.
        {"$GLGSV,2,2,05,71,10,010,20"},
        // The second missing.
        {"$GLGSV,3,1,09,71,10,010,20,72,10,010,20,73,10,010,20,74,10,010,20",
         "$GLGSV,3,3,09,79,10,010,20"},
        // A message twice.
        {"$GLGSV,2,1,05,71,10,010,20,72,10,010,20,73,10,010,20,74,10,010,20",
         "$GLGSV,2,1,05,71,10,010,20,72,10,010,20,73,10,010,20,74,10,010,20"},
        // Not over yet.
        {"$GLGSV,2,1,05,71,10,010,20,72,10,010,20,73,10,010,20,74,10,010,20"},
    };
    for (const auto& lines : broken) {
        for (const std::string& line : lines) {
            ASSERT_TRUE(FeedSentence(parser, WithChecksum(line)));
        }
        EXPECT_EQ(SkyText(parser.Sky()), whole) << lines.front();
    }
}

// GPS cycles serve as the clock here: a system may miss one round and is removed at the second.
TEST(MultiSystemSky, ASystemThatStopsComingIsDropped) {
    NmeaParser parser;
    parser.SetTalkers(Talkers::All);
    const std::string gps = "$GPGSV,1,1,01,05,10,100,30";
    Feed(parser, {gps, "$GLGSV,1,1,01,70,40,100,40", "$GPGSA,A,3,05,,,,,,,,,,,,1.0,1.0,1.0",
                  "$GLGSA,A,3,70,,,,,,,,,,,,1.0,1.0,1.0"});
    EXPECT_EQ(SkyText(parser.Sky()), "G5 10/100 30 used; R70 40/100 40 used; ");
    // One more GPS round: GLONASS may just come less often.
    Feed(parser, {gps, "$GPGSA,A,3,05,,,,,,,,,,,,1.0,1.0,1.0"});
    EXPECT_EQ(SkyText(parser.Sky()), "G5 10/100 30 used; R70 40/100 40 used; ");
    // A second without it: gone, and so is its use.
    Feed(parser, {gps, "$GPGSA,A,3,05,,,,,,,,,,,,1.0,1.0,1.0"});
    EXPECT_EQ(SkyText(parser.Sky()), "G5 10/100 30 used; ");
    // GLONASS comes back unused, because its used set went with it; it takes a new GSA to mark R70
    // again.
    Feed(parser, {"$GLGSV,1,1,01,70,40,100,40"});
    EXPECT_EQ(SkyText(parser.Sky()), "G5 10/100 30 used; R70 40/100 40; ");
}

// Both GSA lines have the same talker and no system id, so the numbers decide: 15 and 17 are GPS,
// 73 is GLONASS. The second line must therefore leave the GPS set alone instead of replacing it.
TEST(MultiSystemSky, CombinedGsaWithoutSystemIdsKeepsOneSetPerSystem) {
    NmeaParser parser;
    parser.SetTalkers(Talkers::All);
    Feed(parser,
         {"$GPGSV,1,1,02,15,29,271,37,17,81,131,33", "$GLGSV,1,1,02,73,47,322,36,82,55,053,29",
          "$GNGSA,A,3,15,17,,,,,,,,,,,1.8,0.9,1.5", "$GNGSA,A,3,73,,,,,,,,,,,,1.8,0.9,1.5"});
    EXPECT_EQ(SkyText(parser.Sky()),
              "G15 29/271 37 used; G17 81/131 33 used; R73 47/322 36 used; R82 55/53 29; ");
}

TEST(MultiSystemSky, LiveStatusCountsTheUsedOfEverySystem) {
    test::ViewFieldRecorder ui;
    LiveStatus status(&ui);
    status.SetTalkers(Talkers::All);
    for (const std::string body :
         {"$GNGGA,003956.00,4552.65403,S,17030.00668,E,1,05,0.64,14.2,M,1.8,M,,",
          "$GPGSA,A,3,10,13,15,,,,,,,,,,1.05,0.64,0.83",
          "$GLGSA,A,3,82,66,,,,,,,,,,,1.05,0.64,0.83",
          "$GPGSV,1,1,04,05,06,110,19,10,24,284,34,13,37,124,29,15,63,083,11",
          "$GLGSV,1,1,03,82,13,214,33,66,58,305,32,70,10,010,20"}) {
        ASSERT_TRUE(FeedSentence(status, WithChecksum(body)));
        status.CopyWorkingToSnapshot();
    }
    status.UpdateTtff();
    status.CopySnapshotToDisplay();
    status.ShowStatusTexts(ui);
    // Four GPS and three GLONASS satellites are in view. The two GSA lines name 10, 13, 15, 82 and
    // 66, so G5 and R70 are the ones left out of the used count.
    EXPECT_EQ(status.DisplaySky().count, 7);
    EXPECT_EQ(status.UsedSatellites(), 5);
    EXPECT_NE(ui.fields[ViewField::Status].find("Satellites used: 5."), std::string::npos)
        << ui.fields[ViewField::Status];
}

// Elevation and azimuth are the same for each satellite, so differences in the drawing come from
// system, ratio and use. With position false the 45 and 90 are still filled in.
SystemSatellite At(SatelliteSystem system, uint16_t number, uint16_t snr, bool used,
                   bool position = true) {
    return {system, number, 45, 90, snr, position, used};
}

// The colour depends on use and ratio, not on the system: used with ratio 30 or 35 is blue, used
// with 15 is green, and used with 0 or not used at all is red.
TEST(SkyViewLayoutSystems, EverySystemKeepsTheColourRuleAndGetsItsLetter) {
    using enum SatelliteSystem;
    const SystemSatellite satellites[] = {
        At(Gps, 5, 30, true),     At(Sbas, 46, 30, false),  At(Glonass, 70, 15, true),
        At(Galileo, 12, 0, true), At(BeiDou, 8, 40, false), At(Qzss, 2, 35, true, false),
    };
    SkyTable sky;
    for (const SystemSatellite& s : satellites) {
        sky.entries[sky.count++] = s;
    }
    GgaRecord gga;
    gga.fixQuality = '1';
    const SkyViewLayout layout = LayoutSkyView(sky, gga);
    // An ASSERT, because the loops below index six entries.
    ASSERT_EQ(layout.satellites.size(), 6u);
    // G, R, E and J are used. Galileo counts although its ratio of 0 makes its ball red.
    EXPECT_EQ(layout.usedCount, 4);
    const struct {
        char letter;
        BallColour ball;
        bool onSky;
    } expected[] = {
        {'G', BallColour::Blue, true}, {'S', BallColour::Red, true}, {'R', BallColour::Green, true},
        {'E', BallColour::Red, true},  {'C', BallColour::Red, true}, {'J', BallColour::Blue, false},
    };
    for (int i = 0; i < 6; ++i) {
        const SatelliteDrawing& d = layout.satellites[i];
        EXPECT_EQ(d.systemLetter, expected[i].letter) << i;
        EXPECT_EQ(d.ball, expected[i].ball) << i;
        // The QZSS satellite has no known position, so it is kept off the sky but still gets a
        // bar.
        EXPECT_EQ(d.onSky, expected[i].onSky) << i;
        EXPECT_EQ(d.slot, i);
        EXPECT_TRUE(d.hasBar);
        EXPECT_EQ(d.systemColour, SystemColour(satellites[i].system)) << i;
        // Elevation 45 at azimuth 90: halfway to the east.
        EXPECT_EQ(d.skyBall, (PixelPoint{116, 80})) << i;
    }
    // Each system its own colour.
    for (int i = 0; i < 6; ++i) {
        // Starting at i + 1 compares each of the 15 pairs once and no satellite with itself.
        for (int j = i + 1; j < 6; ++j) {
            EXPECT_NE(layout.satellites[i].systemColour, layout.satellites[j].systemColour);
        }
    }
    // Without a GPS fix nothing is blue or green.
    gga.fixQuality = '0';
    // The loop may run over a member of the returned temporary, since binding the range to that
    // member keeps the whole layout alive until the loop ends.
    for (const SatelliteDrawing& d : LayoutSkyView(sky, gga).satellites) {
        EXPECT_EQ(d.ball, BallColour::Red) << d.satellite;
    }
}

TEST(SkyViewLayoutSystems, BarsForTheFirstThirtySixTheSkyForAll) {
    SkyTable sky;
    for (uint16_t i = 0; i < 40; ++i) {
        // Gives GPS 1 to 32, then GLONASS 65 to 72: index 32 becomes 32 + 33 = 65.
        sky.entries[sky.count++] = At(i < 32 ? SatelliteSystem::Gps : SatelliteSystem::Glonass,
                                      static_cast<uint16_t>(i < 32 ? i + 1 : i + 33), 30, false);
    }
    const SkyViewLayout layout = LayoutSkyView(sky, GgaRecord{});
    ASSERT_EQ(layout.satellites.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        // Indexes 0 to 35 get a bar; 36 to 39 get none and are drawn on the sky only.
        EXPECT_EQ(layout.satellites[i].hasBar, i < kBarSlotCount) << i;
        EXPECT_TRUE(layout.satellites[i].onSky);
    }
    EXPECT_EQ(layout.satellites[35].barBall, BarSlot(35));
    // The system's strip under the bar ball: below its ball, above the next row's frames.
    EXPECT_EQ(layout.satellites[0].barMark, (PixelRect{15, 256, 30, 259}));
    // Slot 18 has the same left and right edges as slot 0 and lies 70 pixels lower, so it begins
    // the second row: 18 bars to a row.
    EXPECT_EQ(layout.satellites[18].barMark, (PixelRect{15, 326, 30, 329}));
}

}  // namespace
}  // namespace orbilux
