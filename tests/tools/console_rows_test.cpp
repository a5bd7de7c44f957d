/*
 * Checks how link traffic becomes console rows, from single rows up to a live link. The first
 * tests feed bytes to MakeConsoleRow and compare the kind and text, then cover the formatted line
 * and the stored row limit. The store tests push numbered rows through a bounded ring and follow a
 * reader's cursor across dropped rows, shrinking and clearing. The last test attaches a store to a
 * link with the simulated receiver and checks the order of sentences, command and ACK.
 */
#include "tools/console_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/frame.h"
#include "protocol/system_restart.h"
#include "support/eventually.h"
#include "support/sim_link_fixture.h"

namespace orbilux::test {
namespace {

std::vector<uint8_t> BytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// The direction defaults to the receiver's side, as most cases need; the leading 0 does not matter
// to tests that compare just kind and text.
ConsoleRow RowOf(const std::vector<uint8_t>& bytes,
                 TrafficDirection direction = TrafficDirection::FromReceiver) {
    return MakeConsoleRow(0, direction, bytes.data(), static_cast<int>(bytes.size()));
}

TEST(ConsoleRowTest, KindAndTextOfEachSortOfTraffic) {
    const std::vector<uint8_t> block(8192, 0x11);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string kind;
        std::string text;
    };
    // The complete frames read A0 A1, a two-byte length, the payload and a checksum that is the
    // XOR of the payload: 83 ^ 01 = 82. For 81 8B the checksum is 0A, the same byte as a line
    // feed, so stripping the line end must not take it away. The frame cut short announces 0x10
    // payload bytes and holds two, yet is still named by its id.
    const Case cases[] = {
        {"sentence with its line end", BytesOf("$GPGGA,123519,4807.038,N*47\r\n"), "GPGGA",
         "$GPGGA,123519,4807.038,N*47"},
        {"sentence cut short", BytesOf("$GPGSV,3,1"), "GPGSV", "$GPGSV,3,1"},
        {"proprietary sentence", BytesOf("$PSRF100,1*0C\r"), "PSRF100", "$PSRF100,1*0C"},
        // The ACK as a line read keeps its CR; the frame shows through its checksum either way.
        {"ACK read as a line",
         {0xA0, 0xA1, 0x00, 0x02, 0x83, 0x01, 0x82, 0x0D},
         "ACK 0x83",
         "A0 A1 00 02 83 01 82"},
        {"NACK with its line end", BuildFrame({0x84, 0x02}), "NACK 0x84", "A0 A1 00 02 84 02 86"},
        {"request written", BuildFrame({0x01, 0x00}), "MsgSystemRestart 0x01",
         "A0 A1 00 02 01 00 01"},
        {"reply whose checksum is a line feed", BuildFrame({0x81, 0x8B}), "MsgSoftwareCrc 0x81",
         "A0 A1 00 02 81 8B 0A"},
        {"id nobody knows", BuildFrame({0x7E}), "Msg 0x7E", "A0 A1 00 01 7E 7E"},
        {"frame cut short",
         {0xA0, 0xA1, 0x00, 0x10, 0x95, 0x01},
         "MsgLogData 0x95",
         "A0 A1 00 10 95 01"},
        {"loader command", BytesOf("$LOADER DOWNLOAD\r\n"), "loader", "$LOADER DOWNLOAD"},
        {"loader reply", BytesOf("OK"), "loader", "OK"},
        {"S-record", BytesOf("S00600004844521B\r\n"), "loader", "S00600004844521B"},
        {"noise", {0x00, 0xFF, 0x41}, "data", "00 FF 41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConsoleRow row = RowOf(c.bytes);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.text, c.text);
    }
    // A whole image block shows its first bytes and its length, so a row stays small.
    const ConsoleRow big = RowOf(block, TrafficDirection::ToReceiver);
    EXPECT_EQ(big.kind, "data");
    // Each byte takes two digits and a space, less the space after the last one: two bytes give
    // "11 11", 2 * 3 - 1 = 5 characters. The length in brackets is that of the whole block, not of
    // the part shown.
    EXPECT_EQ(big.text.size(), kConsoleRowBytes * 3 - 1 + std::string(" ... (8192 bytes)").size());
    EXPECT_TRUE(big.text.ends_with("11 11 ... (8192 bytes)")) << big.text;
}

// Short times and kinds are padded so the columns line up, while a long kind is printed whole and
// pushes the text to the right. The time 4000000000 is past the signed 32-bit range, so it must be
// formatted as unsigned.
TEST(ConsoleRowTest, FormatLinesUpTimeDirectionKindAndText) {
    ConsoleRow row{1, 1234, TrafficDirection::FromReceiver, "GPGGA", "$GPGGA,1"};
    EXPECT_EQ(FormatConsoleRow(row), "     1234 < GPGGA        $GPGGA,1");
    row = {2, 4000000000u, TrafficDirection::ToReceiver, "MsgSystemRestart 0x01", "A0 A1"};
    EXPECT_EQ(FormatConsoleRow(row), "4000000000 > MsgSystemRestart 0x01 A0 A1");
}

TEST(ConsoleRowsSettingTest, StoredValuesAndWhatIsUsed) {
    struct Case {
        const char* stored;  // nullptr: not stored
        size_t used;
        bool warned;
    };
    // A missing or empty value gives the default of 10000 without a warning. A bad one gives the
    // same default with a warning and is not clamped to the nearest limit: 1000001 becomes 10000,
    // not 1000000.
    const Case cases[] = {
        {nullptr, 10000, false},     {"", 10000, false},   {"500", 500, false},
        {"1000000", 1000000, false}, {"99", 10000, true},  {"1000001", 10000, true},
        {"lots", 10000, true},       {"50x", 10000, true}, {"-5", 10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        MemorySettingsStore settings;
        if (c.stored) {
            settings.Set(kConsoleRowsKey, c.stored);
        }
        EXPECT_EQ(ConsoleRowsSetting(settings), c.used);
        // An ASSERT, because the check below indexes the first warning and must not run on an
        // empty list.
        ASSERT_EQ(settings.Warnings().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_NE(settings.Warnings()[0].find("consoleRows"), std::string::npos);
        }
    }
}

TEST(ConsoleStoreTest, AHundredThousandLinesLeaveTheNewestTenThousand) {
    ConsoleStore store;
    for (int i = 1; i <= 100000; ++i) {
        const std::string line = "$GPGGA," + std::to_string(i) + "*00\r\n";
        store.OnTraffic(static_cast<uint32_t>(i), TrafficDirection::FromReceiver,
                        reinterpret_cast<const uint8_t*>(line.data()),
                        static_cast<int>(line.size()));
    }
    ASSERT_EQ(store.Size(), 10000u);
    const auto rows = store.Rows();
    // Sequence numbers start at 1, so after 100000 lines with 10000 kept, rows 1 to 90000 are gone
    // and 90001 is the oldest.
    EXPECT_EQ(rows.front().sequence, 90001u);
    EXPECT_EQ(rows.front().text, "$GPGGA,90001*00");
    EXPECT_EQ(rows.back().sequence, 100000u);
    EXPECT_EQ(rows.back().ms, 100000u);
    // A reader that took nothing yet hears how many it missed and gets the rest in order.
    uint64_t cursor = 0;
    std::vector<ConsoleRow> taken;
    // A cursor of 0 means nothing was taken yet. The return value is the number of rows lost
    // before the reader got to them, not the number delivered.
    EXPECT_EQ(store.TakeNew(cursor, taken), 90000u);
    ASSERT_EQ(taken.size(), 10000u);
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end(), [](const auto& a, const auto& b) {
        return a.sequence < b.sequence;
    }));
    EXPECT_EQ(cursor, 100000u);
}

TEST(ConsoleStoreTest, TakeNewResumesAfterItsCursorAndCapacityShrinks) {
    ConsoleStore store(4);
    const auto push = [&store](const std::string& text) {
        // The sequence given here is a placeholder 0; the store assigns its own numbers, as the
        // check on "h" at the end shows.
        store.Push({0, 0, TrafficDirection::FromReceiver, "loader", text});
    };
    push("a");
    push("b");
    uint64_t cursor = 0;
    std::vector<ConsoleRow> taken;
    EXPECT_EQ(store.TakeNew(cursor, taken), 0u);
    push("c");
    push("d");
    push("e");
    push("f");
    push("g");
    // c dropped out of the ring of four before it was taken.
    EXPECT_EQ(store.TakeNew(cursor, taken), 1u);
    std::vector<std::string> texts;
    for (const auto& row : taken) {
        texts.push_back(row.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "d", "e", "f", "g"}));
    EXPECT_EQ(store.TakeNew(cursor, taken), 0u);
    EXPECT_EQ(taken.size(), 6u);
    // Shrinking drops the oldest rows at once, leaving f and g.
    store.SetCapacity(2);
    ASSERT_EQ(store.Size(), 2u);
    EXPECT_EQ(store.Rows().front().text, "f");
    // Returns 7, the number of the last row pushed, although just two rows were left to clear.
    EXPECT_EQ(store.Clear(), 7u);
    EXPECT_EQ(store.Size(), 0u);
    push("h");
    taken.clear();
    // Numbering goes on after Clear, so the cursor at 7 stays valid: "h" becomes number 8 and the
    // cleared rows do not count as missed.
    EXPECT_EQ(store.TakeNew(cursor, taken), 0u);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].text, "h");
    EXPECT_EQ(taken[0].sequence, 8u);
}

// The link reports what the reader hands on, what a command writes and what it reads back, in
// the order it happened.
class LinkTrafficTest : public SimLinkFixture {
protected:
    // The link holds a pointer to `store`, and members of this class are destroyed before those of
    // the base, so the link has to go while the store still exists.
    void TearDown() override {
        link.reset();
        SimLinkFixture::TearDown();
    }
    ConsoleStore store;
};

TEST_F(LinkTrafficTest, HotStartShowsBetweenSentencesWithItsAck) {
    sim::SimOptions options;
    options.nmeaPeriodMs = 50;
    StartAt(9600, options);
    // Set after StartAt, which creates a new link each time and so would lose an observer set
    // earlier.
    link->SetTrafficObserver(&store);
    // Waits for some rows first, so that there are sentences ahead of the command to find later.
    ASSERT_TRUE(Eventually([&] { return store.Size() >= 3; }));
    ASSERT_TRUE(link->BeginCommand());
    RestartParameters hot;
    hot.startMode = StartHot;
    const auto frame = SystemRestartFrame(hot);
    ASSERT_EQ(link->SendCommandAndResume(frame), kRetryAck);
    const size_t afterCommand = store.Size();
    // At least three rows must follow the command, which shows that reading has resumed.
    ASSERT_TRUE(Eventually([&] { return store.Size() > afterCommand + 2; }));
    link->Disconnect();

    const auto rows = store.Rows();
    const auto sent = std::find_if(rows.begin(), rows.end(), [](const ConsoleRow& row) {
        return row.direction == TrafficDirection::ToReceiver;
    });
    ASSERT_NE(sent, rows.end());
    EXPECT_EQ(sent->kind, "MsgSystemRestart 0x01");
    // RowOf uses the other direction here, which is fine because the text is expected to depend on
    // the bytes alone.
    EXPECT_EQ(sent->text, RowOf(frame).text);
    // Exactly one row was written by the host, so the command went out once, without a retry.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const ConsoleRow& row) {
                                return row.direction == TrafficDirection::ToReceiver;
                            }),
              1);
    // Sentences came before it; the first frame after it is its ACK; sentences follow again.
    EXPECT_TRUE(std::any_of(rows.begin(), sent, [](const ConsoleRow& row) {
        return row.kind.starts_with("GP") && row.text.starts_with("$GP");
    }));
    // The search starts after the command and stops at the first frame, so any other frame ahead
    // of the ACK would fail the checks below.
    const auto answer = std::find_if(
        sent + 1, rows.end(), [](const ConsoleRow& row) { return row.text.starts_with("A0 A1"); });
    ASSERT_NE(answer, rows.end());
    EXPECT_EQ(answer->direction, TrafficDirection::FromReceiver);
    EXPECT_EQ(answer->kind, "ACK 0x83");
    EXPECT_EQ(answer->text, "A0 A1 00 02 83 01 82");
    EXPECT_TRUE(std::any_of(answer + 1, rows.end(), [](const ConsoleRow& row) {
        return row.kind.starts_with("GP") && row.direction == TrafficDirection::FromReceiver;
    }));
    // Rows sharing a millisecond pass, since the comparison is strict; just a step back in time
    // fails.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const auto& a, const auto& b) { return a.ms < b.ms; }));
}

}  // namespace
}  // namespace orbilux::test
