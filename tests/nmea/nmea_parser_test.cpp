/*
 * Feeds single lines and sequences of lines to the parser and checks what state they leave behind.
 * A line is first identified by its prefix and checksum, then a GP sentence with enough fields
 * fills its own record, and a GSV also writes into the satellite table. The parser keeps state
 * from line to line: the records, the table with its write index, and a count of lines in windows
 * of 30 that decides how long a GSV record lives. The tests on this state therefore depend on the
 * exact number and order of the lines they feed.
 */
#include "nmea/nmea_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nmea_test_support.h"
#include "record_printers.h"

namespace orbilux {
namespace {

using test::FeedSentence;
using test::WithChecksum;

const std::string kGga = "$GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69";
const std::string kRmc = "$GPRMC,123519.00,A,4807.038,N,01131.000,E,0.5,54.7,150309,,,A*6C";
// Two satellites and two empty blocks, so the sentence has its full 19 fields.
const std::string kGsv = "$GPGSV,1,1,02,13,00,000,39,15,76,248,44,,,,,,,,*78";

// Parse fails just for BadChecksum. Unknown lines return true, so true does not mean that a record
// was filled. A lower-case c counts as 0: *6c reads as 60 and does not match 6C.
TEST(NmeaParserIdentify, ChecksumAndPrefix) {
    const struct {
        const char* name;
        std::string line;  // without the CR, which the feed adds
        SentenceType type;
        // What Parse returns for the same line in a fresh parser.
        bool parseResult;
    } cases[] = {
        {"rmc", kRmc, SentenceType::Rmc, true},
        {"lower-case hex", kRmc.substr(0, kRmc.size() - 1) + "c", SentenceType::BadChecksum, false},
        {"lower-case a", "$GPRMC,205150.00,V,,,,,,,,,,,V*4a", SentenceType::BadChecksum, false},
        {"gga", kGga, SentenceType::Gga, true},
        {"swapped digits", kGga.substr(0, kGga.size() - 2) + "96", SentenceType::BadChecksum,
         false},
        // 0x40: any character that is no hex digit stands for the 0.
        {"zero written 0", "$GPZDA,005949.00,08,07,2010,+00,00*40", SentenceType::Zda, true},
        {"zero written x", "$GPZDA,005949.00,08,07,2010,+00,00*4x", SentenceType::Zda, true},
        {"vtg", "$GPVTG,303.60,T,,M,0.14,N,0.26,K,A*3A", SentenceType::Vtg, true},
        {"gll", "$GPGLL,5050.4122,N,00420.8266,E,105153.71,A,A*65", SentenceType::Gll, true},
        {"gsa", "$GPGSA,A,3,15,17,24,28,,,,,,,,,4.00,2.25,3.25*09", SentenceType::Gsa, true},
        {"gsv", kGsv, SentenceType::Gsv, true},
        {"cut without checksum", "$GPGSV,3,2,11,25,32,097", SentenceType::BadChecksum, false},
        {"another talker, no checksum test", "$GLGSV,3,1,09,65,20,079,,*00", SentenceType::Unknown,
         true},
        {"gn talker", "$GNGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*77",
         SentenceType::Unknown, true},
        {"proprietary", "$PLCS,1,2*0F", SentenceType::Unknown, true},
        {"shorter than a prefix", "$GPGG", SentenceType::Unknown, true},
        {"binary", std::string("\xA0\xA1\x00\x02\x83\x01", 6), SentenceType::Unknown, true},
    };
    for (const auto& c : cases) {
        // Identify gets the CR within its count, as Parse does through FeedSentence.
        const std::string line = c.line + "\r";
        EXPECT_EQ(NmeaParser::Identify(reinterpret_cast<const uint8_t*>(line.data()),
                                       static_cast<int>(line.size())),
                  c.type)
            << c.name;
        NmeaParser parser;
        EXPECT_EQ(FeedSentence(parser, c.line), c.parseResult) << c.name;
    }
}

// Stricter than Identify: the dollar, the star, the CR and the checksum must be right whoever the
// talker is. The body may not be empty, so $*00 is refused although the checksum of no characters
// is 00.
TEST(NmeaParserIsSentence, AnyTalkersWellFormedLineWithARightChecksum) {
    const struct {
        const char* name;
        std::string line;  // as the reader hands it: the CR counted
        bool sentence;
    } cases[] = {
        {"gga", kGga + "\r", true},
        {"gn talker",
         WithChecksum("$GNGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,,M,,M,,") + "\r", true},
        {"proprietary", WithChecksum("$PLCS,1,2") + "\r", true},
        {"shortest", WithChecksum("$X") + "\r", true},
        {"swapped digits", kGga.substr(0, kGga.size() - 2) + "96\r", false},
        {"no star", kGga.substr(0, kGga.size() - 3) + "+69\r", false},
        {"no dollar", "!" + kGga.substr(1) + "\r", false},
        {"no CR", kGga, false},
        {"cut", "$GPGSV,3,2,11,25,32,097\r", false},
        {"nothing but the tail", "$*00\r", false},
        {"noise", std::string("\x9A\x1F$\xE3*\x00\x13\r", 8), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NmeaParser::IsSentence(reinterpret_cast<const uint8_t*>(c.line.data()),
                                         static_cast<int>(c.line.size())),
                  c.sentence)
            << c.name;
    }
}

// The two places before the last CR then hold '9' and the first CR, not '6' and '9'.
TEST(NmeaParser, DoubleCarriageReturnFailsTheChecksum) {
    // Some modules end lines in CR CR LF; the checksum then sits one place early.
    NmeaParser parser;
    EXPECT_FALSE(FeedSentence(parser, kGga + "\r"));
    EXPECT_EQ(parser.Records(), StatusRecords{});
}

TEST(NmeaParser, BadChecksumLeavesTheRecord) {
    NmeaParser parser;
    ASSERT_TRUE(FeedSentence(parser, kRmc));
    // A copy, so the next line cannot change what it is compared with.
    const StatusRecords before = parser.Records();
    // Its zero time and status V differ from the 12:35:19 and A of the first line, so the
    // comparison would show it if the line were read.
    const std::string other = "$GPRMC,000000.00,V,,,,,,,,,,N*6c";
    EXPECT_FALSE(FeedSentence(parser, other));
    EXPECT_EQ(parser.Records(), before);
}

// A sentence with fewer fields than its record needs, or with a separator past position 500, is
// ignored and its record keeps what the first line gave.
TEST(NmeaParser, SentencesTooShortOrTooLongAreIgnored) {
    // This field is 487 characters long and starts at position 7, so its closing comma is at 494
    // and the one after the latitude at 503, past the bound.
    const std::string longTime = "123519." + std::string(480, '1');
    const struct {
        const char* name;
        std::string first;
        // The checksums here are right, so it is the field count or the length that stops the
        // line. One field makes the difference for GGA, which is read with 14 and ignored with 13.
        std::string second;
    } cases[] = {
        {"gga 13 fields", kGga,
         WithChecksum("$GPGGA,000001.00,1111.111,S,02222.222,W,1,08,0.9,545.4,M,46.9,M,")},
        {"gga past 500", kGga,
         WithChecksum("$GPGGA," + longTime + ",1111.111,S,02222.222,W,1,08,0.9,545.4,M,46.9,M,,")},
        {"gsa 16 fields", "$GPGSA,A,3,15,17,24,28,,,,,,,,,4.00,2.25,3.25*09",
         WithChecksum("$GPGSA,M,2,01,02,03,,,,,,,,,,4.00,2.25")},
        {"gsv 2 fields", kGsv, WithChecksum("$GPGSV,3,1")},
        {"rmc 10 fields", kRmc,
         WithChecksum("$GPRMC,000001.00,V,1111.111,S,02222.222,W,1.5,4.7,010101,")},
        {"gll 5 fields", "$GPGLL,5050.4122,N,00420.8266,E,105153.71,A,A*65",
         WithChecksum("$GPGLL,1111.111,S,02222.222,W,000001.00")},
        {"vtg 8 fields", "$GPVTG,303.60,T,,M,0.14,N,0.26,K,A*3A",
         WithChecksum("$GPVTG,1.0,T,,M,2.0,N,3.0,K")},
        {"zda 5 fields", "$GPZDA,005948.00,08,07,2010,+00,00*41",
         WithChecksum("$GPZDA,010101.00,01,01,2001,+00")},
    };
    for (const auto& c : cases) {
        NmeaParser parser;
        ASSERT_TRUE(FeedSentence(parser, c.first)) << c.name;
        const StatusRecords before = parser.Records();
        // Without this, a first line that was itself ignored would let the final comparison pass
        // for nothing.
        ASSERT_NE(before, StatusRecords{}) << c.name;
        // An ignored sentence still returns true; false is kept for a bad checksum.
        EXPECT_TRUE(FeedSentence(parser, c.second)) << c.name;
        EXPECT_EQ(parser.Records(), before) << c.name;
    }
}

TEST(NmeaParser, GgaJustInsideTheSeparatorBoundIsRead) {
    // The same long time field, short enough for every separator to stay within 500.
    NmeaParser parser;
    // With 427 characters the time ends at position 434 and the star falls on 483.
    const std::string time = "123519." + std::string(420, '0');
    ASSERT_TRUE(FeedSentence(
        parser,
        WithChecksum("$GPGGA," + time + ",1111.111,S,02222.222,W,1,08,0.9,545.4,M,46.9,M,,")));
    EXPECT_EQ(parser.Records().gga.hour, 12);
    EXPECT_EQ(parser.Records().gga.northSouth, 'S');
}

// The sentence types are known ones, but the prefix takes in the talker, so neither a record nor
// the table is touched.
TEST(NmeaParser, OtherTalkersChangeNothing) {
    NmeaParser parser;
    const char* lines[] = {
        "$GLGSV,3,1,09,65,20,079,,66,57,028,,67,38,315,,73,08,117,*6F",
        "$GNGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*77",
        "$GARMC,123519.00,A,4807.038,N,01131.000,E,0.5,54.7,150309,,,A*7D",
        "$INZDA,194111,07,04,2019,,*5C",
    };
    for (const char* line : lines) {
        EXPECT_TRUE(FeedSentence(parser, line)) << line;
    }
    EXPECT_EQ(parser.Records(), StatusRecords{});
    EXPECT_EQ(parser.Satellites(), SatelliteTable{});
}

// The text has no leading zeros and drops the fraction: 090807.99 becomes 9:8:7. An empty GGA time
// gives no text, nor does the all-zero RMC line, and GLL and ZDA give none although they carry a
// time.
TEST(NmeaParser, TimeTextAfterGgaAndRmc) {
    const struct {
        std::string line;
        std::vector<std::string> texts;
    } cases[] = {
        {kGga, {"12:35:19"}},
        {kRmc, {"12:35:19"}},
        {WithChecksum("$GPGGA,090807.99,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         {"9:8:7"}},
        {WithChecksum("$GPGGA,,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), {}},
        {WithChecksum("$GPRMC,000000.00,V,,,,,,,,,,N"), {}},
        {"$GPGLL,5050.4122,N,00420.8266,E,105153.71,A,A*65", {}},
        {"$GPZDA,005948.00,08,07,2010,+00,00*41", {}},
    };
    for (const auto& c : cases) {
        NmeaParser parser;
        std::vector<std::string> texts;
        // Set before the line is fed, because the text is handed over during Parse.
        parser.SetTimeTextHandler([&texts](const std::string& text) { texts.push_back(text); });
        FeedSentence(parser, c.line);
        EXPECT_EQ(texts, c.texts) << c.line;
    }
}

// The three lines are a good one, one of another talker and one with a bad checksum, so the hook
// runs whatever becomes of the line.
TEST(NmeaParser, RecordingHookSeesEveryLine) {
    NmeaParser parser;
    std::vector<std::string> recorded;
    parser.SetRecordingHook([&recorded](const uint8_t* line, int count) {
        // Copied by count, since the pointer leads into a buffer that FeedSentence drops when it
        // returns.
        recorded.emplace_back(reinterpret_cast<const char*>(line), static_cast<size_t>(count));
    });
    const std::string lines[] = {kGga, "$GLGSV,1,1,00*65", kRmc.substr(0, kRmc.size() - 1) + "c"};
    for (const std::string& line : lines) {
        FeedSentence(parser, line);
    }
    // The loop below indexes three entries, so a wrong size has to end the test here.
    ASSERT_EQ(recorded.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The hook's count takes in the CR but not the LF behind it.
        EXPECT_EQ(recorded[i], lines[i] + "\r");
    }
}

// A cycle ends with the message whose number equals the message count; the write index then
// returns to 0, so the next cycle starts at the top of the table.
TEST(NmeaParser, GsvCycleFillsTheTableFromItsTop) {
    NmeaParser parser;
    const std::string cycle[] = {
        WithChecksum("$GPGSV,3,1,10,01,10,100,30,02,20,200,31,03,30,300,32,04,40,040,33"),
        WithChecksum("$GPGSV,3,2,10,05,50,050,34,06,60,060,35,07,70,070,36,08,80,080,37"),
        WithChecksum("$GPGSV,3,3,10,09,15,150,38,10,25,250,39,,,,,,,,"),
    };
    for (const std::string& line : cycle) {
        ASSERT_TRUE(FeedSentence(parser, line));
    }
    // A reference, so the checks after the second cycle see the table as it is by then.
    const SatelliteTable& table = parser.Satellites();
    EXPECT_EQ(table.writeIndex, 0);
    for (int i = 0; i < kSatelliteTableSize; ++i) {
        // Ten satellites were sent; the two empty blocks of the third message take no entry.
        EXPECT_EQ(table.entries[i].satellite, i < 10 ? i + 1 : 0) << i;
    }
    EXPECT_EQ(table.entries[9], (SatelliteEntry{10, 25, 250, 39}));

    // A shorter cycle overwrites from the top; the rest keeps the earlier satellites.
    ASSERT_TRUE(FeedSentence(parser, WithChecksum("$GPGSV,1,1,02,21,11,111,41,22,12,122,42,,,,,"
                                                  ",,,")));
    EXPECT_EQ(table.entries[0], (SatelliteEntry{21, 11, 111, 41}));
    EXPECT_EQ(table.entries[1], (SatelliteEntry{22, 12, 122, 42}));
    // The second cycle also had two empty blocks, and entry 2 shows that they overwrite nothing.
    EXPECT_EQ(table.entries[2].satellite, 3);
    EXPECT_EQ(table.entries[9].satellite, 10);
    EXPECT_EQ(table.writeIndex, 0);
}

// The cycle is announced as six messages but stops at the fifth, so nothing resets the index and
// only the wrap at the table's 16 entries shows.
TEST(NmeaParser, GsvWriteIndexWrapsWithinACycle) {
    NmeaParser parser;
    // Five messages of four satellites without reaching the cycle's end: 20 writes wrap to 4.
    for (int message = 1; message <= 5; ++message) {
        // Message 2 gives base 4 and so satellites 5 to 8.
        const int base = 4 * (message - 1);
        char body[128];
        // The text is 65 characters long, well within the buffer.
        std::snprintf(body, sizeof body,
                      "$GPGSV,6,%d,24,%02d,10,100,30,%02d,10,100,30,%02d,10,"
                      "100,30,%02d,10,100,30",
                      message, base + 1, base + 2, base + 3, base + 4);
        ASSERT_TRUE(FeedSentence(parser, WithChecksum(body)));
    }
    EXPECT_EQ(parser.Satellites().writeIndex, 4);
    // Satellites 17 to 20 of the fifth message land on entries 0 to 3; entry 4 still holds
    // satellite 5 from the second.
    EXPECT_EQ(parser.Satellites().entries[0].satellite, 17);
    EXPECT_EQ(parser.Satellites().entries[4].satellite, 5);
}

// The record is overwritten block by block and not emptied between messages, so after a short last
// message it mixes two messages. Whoever reads the blocks has to reckon with this.
TEST(NmeaParser, GsvBlocksNotSentKeepTheirValues) {
    NmeaParser parser;
    ASSERT_TRUE(FeedSentence(
        parser, "$GPGSV,2,1,06,13,00,000,39,15,76,248,44,17,25,106,36,19,00,000,34*73"));
    ASSERT_TRUE(FeedSentence(parser, "$GPGSV,2,2,06,24,42,269,35,28,40,055,47*79"));
    const GsvRecord& gsv = parser.Records().gsv;
    EXPECT_EQ(gsv.messageNumber, 2);
    EXPECT_EQ(gsv.blocks[0], (SatelliteEntry{24, 42, 269, 35}));
    EXPECT_EQ(gsv.blocks[1], (SatelliteEntry{28, 40, 55, 47}));
    // Blocks 2 and 3 still come from the first message.
    EXPECT_EQ(gsv.blocks[2], (SatelliteEntry{17, 25, 106, 36}));
    EXPECT_EQ(gsv.blocks[3], (SatelliteEntry{19, 0, 0, 34}));
}

// GsvSeen tells whether the last finished window of 30 lines held a GSV. While it is false the
// record is emptied on each line before that line is read, which is why a GSV still shows right
// after it arrives.
TEST(NmeaParser, GsvRecordEmptiesAfterThirtyLinesWithoutGsv) {
    NmeaParser parser;
    // The first window of 30 lines holds a GSV: its record stays.
    ASSERT_TRUE(FeedSentence(parser, kGsv));
    const GsvRecord sent = parser.Records().gsv;
    for (int line = 2; line <= 30; ++line) {
        FeedSentence(parser, kGga);
    }
    EXPECT_TRUE(parser.GsvSeen());
    EXPECT_EQ(parser.Records().gsv, sent);

    // The second window has none: the record empties on its last line, not before.
    for (int line = 31; line <= 59; ++line) {
        // Lines of another talker count towards the 30, but their GSV does not count as one.
        FeedSentence(parser, "$GLGSV,1,1,00*65");
    }
    EXPECT_EQ(parser.Records().gsv, sent);
    FeedSentence(parser, kGga);
    EXPECT_FALSE(parser.GsvSeen());
    EXPECT_EQ(parser.Records().gsv, GsvRecord{});

    // Until a window with a GSV ends, a new GSV lasts only for its own line.
    FeedSentence(parser, kGsv);
    EXPECT_EQ(parser.Records().gsv, sent);
    FeedSentence(parser, kGga);
    EXPECT_EQ(parser.Records().gsv, GsvRecord{});
    for (int line = 63; line <= 90; ++line) {
        FeedSentence(parser, kGga);
    }
    EXPECT_TRUE(parser.GsvSeen());
    FeedSentence(parser, kGsv);
    FeedSentence(parser, kGga);
    EXPECT_EQ(parser.Records().gsv, sent);
}

TEST(NmeaParser, ClearHistoryForgetsAGsvButNotThePlaceInTheWindow) {
    NmeaParser parser;
    FeedSentence(parser, kGsv);
    for (int line = 2; line <= 20; ++line) {
        FeedSentence(parser, kGga);
    }
    parser.ClearHistory();
    // The window of 30 that has lost its GSV closes on line 30.
    for (int line = 21; line <= 29; ++line) {
        FeedSentence(parser, kGga);
    }
    // No window has closed yet, and until then GsvSeen reads true.
    EXPECT_TRUE(parser.GsvSeen());
    FeedSentence(parser, kGga);
    EXPECT_FALSE(parser.GsvSeen());
}

// The line is message 1 of 2, so its four satellites leave the index at 4 in mid-cycle.
TEST(NmeaParser, ClearRecordsKeepsTheWriteIndex) {
    NmeaParser parser;
    FeedSentence(parser, WithChecksum("$GPGSV,2,1,06,13,00,000,39,15,76,248,44,17,25,106,36,19,"
                                      "00,000,34"));
    ASSERT_EQ(parser.Satellites().writeIndex, 4);
    parser.ClearRecords();
    EXPECT_EQ(parser.Records(), StatusRecords{});
    // Just the entries are compared, because the index differs from that of a fresh table.
    EXPECT_EQ(parser.Satellites().entries, SatelliteTable{}.entries);
    EXPECT_EQ(parser.Satellites().writeIndex, 4);
}

// Every cut of a real sentence, in a buffer of exactly its count bytes: the sanitizer build
// catches any read past the line, and Parse fails exactly when Identify finds a bad checksum.
TEST(NmeaParser, CutLinesStayInsideTheirBytes) {
    const std::string sentences[] = {
        kGga + "\r",
        kRmc + "\r",
        "$GPGSA,A,3,15,17,24,28,,,,,,,,,4.00,2.25,3.25*09\r",
        "$GPGSV,2,1,06,13,00,000,39,15,76,248,44,17,25,106,36,19,00,000,34*73\r",
        "$GPVTG,303.60,T,,M,0.14,N,0.26,K,A*3A\r",
        "$GPGLL,5050.4122,N,00420.8266,E,105153.71,A,A*65\r",
        "$GPZDA,005948.00,08,07,2010,+00,00*41\r",
        "$GPGGA,,,,,,,,,,,,,,*56\r",
    };
    for (const std::string& sentence : sentences) {
        // Starts at 1, so an empty line is not covered here.
        for (size_t count = 1; count <= sentence.size(); ++count) {
            // A heap buffer with nothing behind its last byte, so a read one past the end is an
            // error the sanitizer can see.
            std::vector<uint8_t> buffer(sentence.begin(), sentence.begin() + count);
            NmeaParser parser;
            // Called directly, because FeedSentence would add a CR and LF to the cut line.
            const bool parsed = parser.Parse(buffer.data(), static_cast<int>(count));
            // Cuts too short to show a prefix are Unknown, and for those Parse returns true.
            EXPECT_EQ(parsed, NmeaParser::Identify(buffer.data(), static_cast<int>(count)) !=
                                  SentenceType::BadChecksum)
                << sentence.substr(0, count);
        }
    }
}

}  // namespace
}  // namespace orbilux
