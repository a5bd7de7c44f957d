/*
 * Sends the flash loader to a receiver as S-record lines and checks both ends: what the receiver
 * took in, and which texts, percents and messages the user saw. The first fixture runs whole
 * uploads against the simulated receiver, which keeps the last loader it was sent, so one run
 * covers command, records and start. The second scripts the raw replies and compares raw bytes,
 * for rules that must hold to the byte. Each status object is tied to one progress sink, and the
 * checks read that same sink back.
 */
#include "firmware/loader_upload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "firmware/download_sequences.h"
#include "firmware_fixture.h"
#include "link/link_fixture.h"

namespace orbilux::test {
namespace {

using sim::LoaderFault;
using sim::LoaderStep;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class LoaderUploadTest : public FirmwareFixture {};

TEST_F(LoaderUploadTest, TheBuiltInLoaderGoesOutAs298LinesAndStarts) {
    StartAt(115200);
    ASSERT_TRUE(link->BeginCommand());
    UpdateStatus status(Ui(), ProgressSink::View);
    ASSERT_TRUE(UploadEmbeddedLoader(*link, EmbeddedLoaderImage(kUpdateLoaderId), status));

    const sim::LoaderProgram program = sim.LastLoader();
    EXPECT_EQ(program.records, 298);
    // Every line ends in LF and NUL on the wire instead of CR LF, so this equals the size of the
    // text: 13962 bytes counted with LF alone, plus 298.
    EXPECT_EQ(program.wireBytes, 14260);
    EXPECT_EQ(program.badRecords, 0);
    EXPECT_EQ(program.name, "flash115200.srec");
    EXPECT_EQ(program.memory.size(), 4732u);
    // The loader image carries its rate as a baud index; 5 is also what the port reports at
    // 115200, the rate this test starts at.
    EXPECT_EQ(program.Bytes(kLoaderRateByteAddress, 1)[0], 5);
    EXPECT_TRUE(program.started);
    EXPECT_EQ(program.startAddress, kLoaderBaseAddress);
    EXPECT_TRUE(sim.InLoader());

    EXPECT_THAT(Ui().statusTexts[ProgressSink::View],
                ElementsAre("Firmware srec download start.", "Firmware srec ok."));
    const auto& percents = Ui().progress[ProgressSink::View];
    ASSERT_EQ(percents.size(), 299u);  // one per line, then the closing 100
    // Equal neighbours are fine and must occur, since 298 lines share the whole percents up to
    // 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents[297], 100);
    EXPECT_EQ(percents.back(), 100);
}

// An error reply and a silence both end the upload at the command, with the same status text. Only
// the silence adds a message, because only there does the wait run out.
TEST_F(LoaderUploadTest, ARefusedOrUnansweredCommandSendsNoRecords) {
    struct Case {
        LoaderFault fault;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {LoaderFault::Error1, {}},
        {LoaderFault::Error4, {}},
        {LoaderFault::Silence, {kTimeoutMessage}},
    };
    for (const auto& c : cases) {
        StartAt(115200);
        sim.InjectLoaderFault(LoaderStep::Command, c.fault);
        ASSERT_TRUE(link->BeginCommand());
        UpdateStatus status(Ui(), ProgressSink::View);
        EXPECT_FALSE(UploadEmbeddedLoader(*link, EmbeddedLoaderImage(kUpdateLoaderId), status));
        EXPECT_THAT(Ui().statusTexts[ProgressSink::View], ElementsAre("Firmware download fail."));
        EXPECT_EQ(Ui().Messages(), c.messages);
        EXPECT_EQ(sim.LastLoader().wireBytes, 0);
        EXPECT_FALSE(sim.InLoader());
    }
}

TEST_F(LoaderUploadTest, TheLoaderFileReportsByStyle) {
    struct Case {
        LoaderFileStyle style;
        // False when the receiver was put into download mode beforehand; the upload then begins
        // with the records.
        bool sendCommand;
        ProgressSink sink;
        std::vector<std::string> firstTexts;
        std::vector<std::string> lastTexts;
        // Catches a lost or extra text in the middle, where the contents are not compared. The
        // download page has 2 opening texts, one per line and 3 closing ones, 303 in all;
        // "Progress: 0 %" and "Progress: 97 %" belong to the first and last lines.
        size_t textCount;
        // The last value given to the progress bar, which can differ from the last text: the
        // download page announces 100 as text only, so its bar stays at 97, while the dialog's bar
        // reaches 100.
        int lastPercent;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // The file's size counts the CRs that text reading drops, so its last line reports 97.
        {LoaderFileStyle::DownloadPage,
         true,
         ProgressSink::Download,
         {"$LOADER DOWNLOAD", "Waiting for Flash Loading\r\n", "Progress: 0 %"},
         {"Progress: 97 %", "Progress: 100 %", "The total bytes transferred = 13962",
          "Flash loading is OK!"},
         2 + 298 + 3,
         97,
         {"Start to Download"}},
        {LoaderFileStyle::ProgressDialog,
         false,
         ProgressSink::ProgressWindow,
         {},
         {"Waiting for Flash Loading...\r\n", "Flash loading is OK!"},
         2,
         100,
         {}},
    };
    // The same text as the built-in loader, so the record and byte counts must match those of the
    // embedded upload.
    const auto loader = WriteText("flash.srec", EmbeddedLoaderImage(kUpdateLoaderId));
    for (const auto& c : cases) {
        StartAt(115200);
        ASSERT_TRUE(link->BeginCommand());
        if (!c.sendCommand) {
            // The binary request has put the receiver into download mode.
            const auto request = SoftwareImageDownloadFrame();
            ASSERT_TRUE(link->SendAndWaitAck(request.data(), static_cast<int>(request.size())));
        }
        UpdateStatus status(Ui(), c.sink);
        ASSERT_TRUE(UploadLoaderFile(*link, loader, c.sendCommand, c.style, status));

        const auto& texts = Ui().statusTexts[c.sink];
        // Has to stop the test on a mismatch: the ranges below are stepped off from begin() and
        // end() and would run outside a shorter list.
        ASSERT_EQ(texts.size(), c.textCount);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + c.firstTexts.size()),
                  c.firstTexts);
        EXPECT_EQ(std::vector<std::string>(texts.end() - c.lastTexts.size(), texts.end()),
                  c.lastTexts);
        ASSERT_FALSE(Ui().progress[c.sink].empty());
        EXPECT_EQ(Ui().progress[c.sink].back(), c.lastPercent);
        EXPECT_EQ(Ui().Rows(LogList::Download), c.rows);

        const sim::LoaderProgram program = sim.LastLoader();
        EXPECT_EQ(program.records, 298);
        EXPECT_EQ(program.wireBytes, 14260);
        EXPECT_TRUE(program.started);
        // The host follows the loader to 115200.
        EXPECT_EQ(link->Port()->BaudIndex(), 5);
        EXPECT_EQ(Ui().selectedBaud[LinkPage::Connect], 5);
    }
}

// Exact bytes: the reply to the loader-mode command must be "OK" and its NUL, nothing more.
class LoaderCommandReplyTest : public LinkFixture {
protected:
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    void SetUp() override {
        LinkFixture::SetUp();
        m_dir = std::filesystem::temp_directory_path() /
                ("orbilux-loader-reply-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        m_loader = m_dir / "flash.srec";
        // A header and a start record make the shortest upload worth comparing byte by byte. The
        // temporary stream closes at the end of this statement, so the file is complete before a
        // test opens it.
        std::ofstream(m_loader, std::ios::binary) << "S00600004844521B\r\nS70550000000AA\r\n";
    }
    void TearDown() override {
        std::filesystem::remove_all(m_dir);
        LinkFixture::TearDown();
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_loader;
};

TEST_F(LoaderCommandReplyTest, OkFollowedByMoreBytesIsNoOk) {
    OpenPort();
    UpdateStatus status(ui, ProgressSink::Download);

    // Four bytes arrive where three are expected. The "!" stands where the NUL should be, so the
    // upload gives up and sends nothing after the command.
    receiver.Script({std::string("OK!") + '\0'});
    EXPECT_FALSE(UploadLoaderFile(*link, m_loader, true, LoaderFileStyle::DownloadPage, status));
    EXPECT_THAT(ui.Messages(), ElementsAre("Target doesn't reply, please power cycle the target!"));
    EXPECT_THAT(ui.statusTexts[ProgressSink::Download],
                ::testing::Contains("Waiting ACK...0 sec."));
    const std::string command = std::string("$LOADER DOWNLOAD") + '\0';
    const auto sent = receiver.Received();
    EXPECT_EQ(std::string(sent.begin(), sent.end()), command);

    receiver.Script({std::string("OK") + '\0'});
    EXPECT_TRUE(UploadLoaderFile(*link, m_loader, true, LoaderFileStyle::DownloadPage, status));
    // The receiver's record still includes the failed attempt, which is why the command is
    // expected twice before the two lines.
    const auto all = receiver.Received();
    EXPECT_EQ(std::string(all.begin(), all.end()),
              command + command + "S00600004844521B\n" + '\0' + "S70550000000AA\n" + '\0');
    // This is the message of the first attempt; the successful one adds none.
    EXPECT_EQ(ui.Messages().size(), 1u);
}

// The command is requested, yet not even that goes out: an unreadable file must fail the upload
// before the receiver is switched into download mode.
TEST_F(LoaderCommandReplyTest, AMissingLoaderFileSendsNothing) {
    OpenPort();
    UpdateStatus status(ui, ProgressSink::Download);
    const auto missing = m_dir / "none.srec";
    EXPECT_FALSE(UploadLoaderFile(*link, missing, true, LoaderFileStyle::DownloadPage, status));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_THAT(ui.Messages()[0], HasSubstr(missing.string()));
    EXPECT_THAT(ui.Messages()[0], HasSubstr("No such file or directory"));
    EXPECT_THAT(receiver.Received(), IsEmpty());
}

}  // namespace
}  // namespace orbilux::test
