/*
 * Takes LoaderMode through a firmware upload as a host would and checks its replies and states. An
 * upload runs from the download command through the loader's records to a header, the image in
 * blocks and a verdict; success ends in State::Off with a restart, an error in State::Failed.
 * Bytes and times are passed in and the results come back as LoaderActions, which Describe turns
 * into short texts to compare. RunningLoader gives the later tests a mode that already waits for
 * the header.
 */
#include "sim/loader_mode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/loader_images.h"
#include "firmware/loader_upload.h"
#include "host_end.h"
#include "link/baud_rates.h"

namespace orbilux::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = LoaderAction::Kind;
using Clock = LoaderMode::Clock;
using State = LoaderMode::State;
using testing::Bytes;

// What the receiver did, as "OK", "END", "rate 115200", "restart".
std::vector<std::string> Describe(const std::vector<LoaderAction>& actions) {
    std::vector<std::string> described;
    for (const auto& action : actions) {
        switch (action.kind) {
            case Kind::Reply:
                described.push_back(action.text);
                break;
            case Kind::SwitchRate:
                described.push_back("rate " + std::to_string(action.lineRate));
                break;
            case Kind::Restart:
                described.push_back("restart");
                break;
        }
    }
    return described;
}

// Only the stall test passes a time of its own; the other callers take the current one.
std::vector<std::string> Feed(LoaderMode& mode, const std::string& bytes,
                              Clock::time_point now = Clock::now()) {
    std::vector<LoaderAction> actions;
    mode.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, actions);
    return Describe(actions);
}

// An image as the host sends it: each line's characters, LF and NUL.
std::string WireForm(std::string_view image) {
    std::string wire;
    // Each line, the last one too, must end with LF: the next start is end + 1, and for a line
    // without LF npos + 1 would wrap to 0 and begin the image again.
    for (size_t start = 0, end; start < image.size(); start = end + 1) {
        end = image.find('\n', start);
        wire += Bytes(RecordWireForm(image.substr(start, end - start + 1)));
    }
    return wire;
}

// Download mode that has taken the built-in loader: the loader waits for a header.
LoaderMode RunningLoader() {
    // The rate switch that the records cause is dropped here; another test checks it for each
    // loader.
    LoaderMode mode;
    mode.Enter(9600);
    Feed(mode, WireForm(EmbeddedLoaderImage(kUpdateLoaderId)));
    return mode;
}

// The NUL at the end belongs to the header. For Image(3), the bytes 0, 7 and 14 with the sum 21,
// the text is "BINSIZE = 3 Checksum = 21 Loopnumber = 1 " and the NUL.
std::string Header(size_t size, unsigned sum) {
    return "BINSIZE = " + std::to_string(size) + " Checksum = " + std::to_string(sum) +
           " Loopnumber = 1 " + '\0';
}

// 7 has no common factor with 256, so the pattern runs through all 256 byte values before it
// repeats. NUL, CR and LF are among them and must pass as plain data.
std::string Image(size_t size) {
    std::string image(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<char>(i * 7);
    }
    return image;
}

// Keeps the low eight bits of the sum of the bytes; Image(10000) gives 200.
unsigned Sum(const std::string& image) {
    unsigned sum = 0;
    for (char c : image) {
        sum += static_cast<uint8_t>(c);
    }
    return sum & 0xFF;
}

TEST(LoaderModeTest, TheCommandIsSpottedOnlyWholeAndWithItsNul) {
    struct Case {
        std::string bytes;
        bool spotted;
    };
    // In the third case the match breaks at the second '$', which must itself count as a new
    // start. In the fourth an X stands where the NUL is due, and in the fifth CR LF can't take the
    // NUL's place.
    const Case cases[] = {
        {std::string("$LOADER DOWNLOAD") + '\0', true},
        {std::string("\r\n$GP$LOADER DOWNLOAD") + '\0', true},
        {std::string("$LOADER $LOADER DOWNLOAD") + '\0', true},
        {std::string("$LOADER DOWNLOADX") + '\0', false},
        {"$LOADER DOWNLOAD\r\n", false},
        {std::string("$loader download") + '\0', false},
    };
    for (const auto& c : cases) {
        LoaderMode mode;
        bool spotted = false;
        for (char byte : c.bytes) {
            // The call stands left of || so that it runs for each byte; the other way round it
            // would be skipped after a match.
            spotted = mode.WatchForCommand(static_cast<uint8_t>(byte)) || spotted;
        }
        EXPECT_EQ(spotted, c.spotted) << c.bytes;
    }
}

TEST(LoaderModeTest, TheCommandIsAnsweredOkOrWithAnInjectedFault) {
    LoaderMode mode;
    std::vector<LoaderAction> actions;
    mode.InjectFault(LoaderStep::Command, LoaderFault::Error1);
    mode.AnswerCommand(38400, actions);
    EXPECT_THAT(Describe(actions), ElementsAre("Error1"));
    EXPECT_FALSE(mode.Active());

    actions.clear();
    mode.InjectFault(LoaderStep::Command, LoaderFault::Silence);
    mode.AnswerCommand(38400, actions);
    EXPECT_THAT(actions, IsEmpty());
    EXPECT_FALSE(mode.Active());

    // Each fault was used up by one answer, so this command is accepted.
    mode.AnswerCommand(38400, actions);
    EXPECT_THAT(Describe(actions), ElementsAre("OK"));
    EXPECT_EQ(mode.CurrentState(), State::Records);
    EXPECT_EQ(mode.Program().recordsLineRate, 38400);
}

TEST(LoaderModeTest, EachLoaderTalksAtTheRateItCarries) {
    for (const LoaderImageEntry& entry : kLoaderImages) {
        SCOPED_TRACE(entry.name);
        LoaderMode mode;
        mode.Enter(9600);
        EXPECT_THAT(Feed(mode, WireForm(EmbeddedLoaderImage(entry.id))),
                    ElementsAre("rate " + std::to_string(kBaudRates[entry.baudIndex])));
        const LoaderProgram& program = mode.Program();
        EXPECT_EQ(program.name, entry.name);
        EXPECT_EQ(program.records, 298);
        EXPECT_EQ(program.wireBytes, entry.size);
        // Counted from 0x50000000, 4732 bytes without a gap end at 0x5000127B, as 0x127B is 4731.
        EXPECT_EQ(program.memory.size(), 4732u);
        EXPECT_EQ(program.memory.begin()->first, kLoaderBaseAddress);
        EXPECT_EQ(program.memory.rbegin()->first, 0x5000127Bu);
        EXPECT_TRUE(program.started);
        EXPECT_EQ(mode.CurrentState(), State::Header);
    }
}

TEST(LoaderModeTest, ABrokenRecordKeepsTheLoaderFromStarting) {
    LoaderMode mode;
    mode.Enter(115200);
    // An S315 record starts with 4 characters of type and length and 8 of address, so offset 20
    // falls into its data.
    std::string wire = WireForm(EmbeddedLoaderImage(kUpdateLoaderId));
    // One hex digit of the second record's data changed: its checksum no longer fits.
    wire[wire.find("S315") + 20] ^= 0x01;
    EXPECT_THAT(Feed(mode, wire), IsEmpty());
    EXPECT_EQ(mode.Program().badRecords, 1);
    EXPECT_FALSE(mode.Program().started);
    EXPECT_EQ(mode.CurrentState(), State::Failed);
}

TEST(LoaderModeTest, TheLoaderAnswersHeaderBlocksAndVerdict) {
    struct Case {
        const char* name;
        std::string header;
        std::string image;
        std::vector<std::string> actions;
        State after;
    };
    const std::string small = Image(3);
    const std::string blocks = Image(10000);
    // The first OK answers the header and one more follows for each block, so 10000 bytes in two
    // blocks give three. An empty image goes from the header straight to the verdict. After an
    // error the image bytes that still arrive get no reply.
    const Case cases[] = {
        {"three bytes",
         Header(3, Sum(small)),
         small,
         {"OK", "OK", "END", "END", "restart"},
         State::Off},
        {"wrong sum", Header(3, Sum(small) + 1), small, {"OK", "OK", "Error2"}, State::Failed},
        {"two blocks",
         Header(10000, Sum(blocks)),
         blocks,
         {"OK", "OK", "OK", "END", "END", "restart"},
         State::Off},
        {"empty", Header(0, 0), "", {"OK", "END", "END", "restart"}, State::Off},
        {"not BIN", std::string("BONSIZE = 3") + '\0', small, {"Error3"}, State::Failed},
        {"no numbers", std::string("BINSIZE = many") + '\0', small, {"Error3"}, State::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderMode mode = RunningLoader();
        std::vector<std::string> actions = Feed(mode, c.header);
        const auto rest = Feed(mode, c.image);
        actions.insert(actions.end(), rest.begin(), rest.end());
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(mode.CurrentState(), c.after);
        if (c.after == State::Off) {
            EXPECT_EQ(Bytes(mode.Image()), c.image);
            // HeaderText leaves out the closing NUL, so it is put back for the comparison.
            EXPECT_EQ(mode.HeaderText() + '\0', c.header);
        }
    }
}

TEST(LoaderModeTest, InjectedFaultsReplaceOneReply) {
    struct Case {
        LoaderStep step;
        LoaderFault fault;
        int block;
        std::vector<std::string> actions;
        State after;
    };
    // Without a fault this image gives three OKs, END twice and a restart. A silenced header or
    // block loses just its own OK and the upload goes on, but silence at the verdict leaves the
    // mode failed. Blocks count from 1: an Error5 at block 2 comes after the OKs for the header
    // and block 1.
    const Case cases[] = {
        {LoaderStep::Header, LoaderFault::Error1, 1, {"Error1"}, State::Failed},
        {LoaderStep::Header, LoaderFault::Error4, 1, {"Error4"}, State::Failed},
        {LoaderStep::Header,
         LoaderFault::Silence,
         1,
         {"OK", "OK", "END", "END", "restart"},
         State::Off},
        {LoaderStep::Block,
         LoaderFault::Silence,
         1,
         {"OK", "OK", "END", "END", "restart"},
         State::Off},
        {LoaderStep::Block, LoaderFault::Error5, 2, {"OK", "OK", "Error5"}, State::Failed},
        {LoaderStep::Verdict, LoaderFault::Error2, 1, {"OK", "OK", "OK", "Error2"}, State::Failed},
        {LoaderStep::Verdict, LoaderFault::Silence, 1, {"OK", "OK", "OK"}, State::Failed},
    };
    const std::string image = Image(10000);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step) * 10 + static_cast<int>(c.fault));
        LoaderMode mode = RunningLoader();
        mode.InjectFault(c.step, c.fault, c.block);
        std::vector<std::string> actions = Feed(mode, Header(image.size(), Sum(image)));
        const auto rest = Feed(mode, image);
        actions.insert(actions.end(), rest.begin(), rest.end());
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(mode.CurrentState(), c.after);
    }
}

TEST(LoaderModeTest, ABlockThatStopsArrivingIsAnError5) {
    LoaderMode mode = RunningLoader();
    // All times are reckoned from this one, so the test needs no sleep. The sum of 0 in the header
    // plays no part, because only 100 of the 10000 bytes arrive.
    const auto start = Clock::now();
    EXPECT_THAT(Feed(mode, Header(10000, 0), start), ElementsAre("OK"));
    EXPECT_THAT(Feed(mode, Image(100), start), IsEmpty());
    std::vector<LoaderAction> actions;
    mode.Tick(start + LoaderMode::kBlockStall / 2, actions);
    EXPECT_THAT(actions, IsEmpty());
    mode.Tick(start + LoaderMode::kBlockStall * 2, actions);
    EXPECT_THAT(Describe(actions), ElementsAre("Error5"));
    EXPECT_EQ(mode.CurrentState(), State::Failed);
}

}  // namespace
}  // namespace orbilux::sim
