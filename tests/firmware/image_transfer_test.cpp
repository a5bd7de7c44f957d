/*
 * Sends images to a loader already running on the simulated receiver and checks the block
 * handshake, the header and what the user sees in the different forms of the transfer.
 * StartWithLoaderRunning has to come first, since it uploads the loader and leaves the link
 * stopped for a command. Transfer then writes the image file and hands it to TransferImage with an
 * UpdateStatus bound to the form's sink. Faults are injected into `sim` between these two steps,
 * and the outcome is read from Ui() and from the bytes `sim` kept.
 */
#include "firmware/image_transfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "firmware_fixture.h"

namespace orbilux::test {
namespace {

using sim::LoaderFault;
using sim::LoaderStep;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr TransferForm kForms[] = {TransferForm::ViewPage, TransferForm::DownloadPage,
                                   TransferForm::ProgressDialog};

ProgressSink SinkOf(TransferForm form) {
    switch (form) {
        case TransferForm::ViewPage:
            return ProgressSink::View;
        case TransferForm::DownloadPage:
            return ProgressSink::Download;
        // The progress dialog lands here, and so would a form added later, which therefore needs a
        // case of its own.
        default:
            return ProgressSink::ProgressWindow;
    }
}

const char* NameOf(TransferForm form) {
    static const char* const kNames[] = {"View page", "Download page", "progress dialog"};
    // Relies on the forms being numbered from 0 in the order of these names; another order would
    // mislabel the traces, and a fourth form would read past the array.
    return kNames[static_cast<int>(form)];
}

class ImageTransferTest : public FirmwareFixture {
protected:
    // Sends `image` in `form` to a running loader; `closed` tells whether the window was closed.
    bool Transfer(TransferForm form, const std::vector<uint8_t>& image, bool* closed = nullptr) {
        // The name is the same each time, so a later transfer in one test overwrites the earlier
        // image.
        const auto path = WriteFile("prom.bin", image);
        UpdateStatus status(Ui(), SinkOf(form));
        // The callback runs when the transfer asks for its window to be closed; a null `closed`
        // means the test does not care.
        return TransferImage(*link, form, path, status, [closed] {
            if (closed) {
                *closed = true;
            }
        });
    }
};

// A silent "OK" after a block shows whether the host waits for it: where the rule says it
// waits, the transfer times out; where it says it does not, the transfer still succeeds.
TEST_F(ImageTransferTest, OkIsAwaitedExactlyWhereTheBlockRuleSays) {
    struct Case {
        uint32_t size;
        int silentBlock;  // 0: every block answered
        bool succeeds;
    };
    // Blocks hold 8192 bytes. 12288 leaves a last block of 4096, whose "OK" is awaited, while
    // 10000 leaves 1808, whose "OK" is not. So silence on block 2 fails the first and not the
    // second, and silence on the full block 1 of 10000 fails again. Size 0 has no block at all and
    // still succeeds.
    const Case cases[] = {
        {16384, 0, true}, {16384, 2, false}, {12288, 2, false},
        {10000, 2, true}, {10000, 1, false}, {0, 0, true},
    };
    for (const TransferForm form : kForms) {
        for (const auto& c : cases) {
            // The dialog form shares its waits with the Download page form: two cases suffice.
            if (form == TransferForm::ProgressDialog && !(c.silentBlock == 2 && c.size != 16384)) {
                // What remains for the dialog is block 2 silent with 12288 and with 10000 bytes,
                // one failure and one success, so the close callback is checked both ways.
                continue;
            }
            SCOPED_TRACE(std::string(NameOf(form)) + ", " + std::to_string(c.size) +
                         " bytes, silent block " + std::to_string(c.silentBlock));
            StartWithLoaderRunning();
            if (c.silentBlock) {
                // Blocks count from 1, which is why 0 can stand for no fault.
                sim.InjectLoaderFault(LoaderStep::Block, LoaderFault::Silence, c.silentBlock);
            }
            const auto image = Pattern(c.size);
            bool closed = false;
            EXPECT_EQ(Transfer(form, image, &closed), c.succeeds);
            // A host that waits in vain sends nothing after the silent block.
            const size_t sent =
                c.succeeds ? c.size : std::min<size_t>(c.size, c.silentBlock * kImageBlockSize);
            // With 10000 bytes and block 1 silent, min(10000, 8192) gives 8192. With 12288 and
            // block 2 silent, min(12288, 16384) gives 12288: the whole image arrived, yet the
            // transfer fails for want of the "OK".
            EXPECT_EQ(sim.LastImage(), std::vector<uint8_t>(image.begin(), image.begin() + sent));
            EXPECT_EQ(Ui().Messages(), c.succeeds ? std::vector<std::string>{}
                                                  : std::vector<std::string>{kTimeoutMessage});
            // The window is closed for the user only when the dialog's transfer fails; after a
            // success it stays open.
            EXPECT_EQ(closed, !c.succeeds && form == TransferForm::ProgressDialog);
        }
    }
}

TEST_F(ImageTransferTest, EachFormShowsItsOwnTexts) {
    struct Case {
        TransferForm form;
        std::vector<std::string> texts;
        // Whole percents, rounded down: after the first block 8192 of 10000 bytes is 81.92, shown
        // as 81. The View page also sets 0 at the start, and a further 100 and a 0 at the end.
        std::vector<int> percents;
        std::vector<std::string> rows;
    };
    // 10000 bytes: the second block's "OK" is not awaited, so the END wait passes over it.
    const Case cases[] = {
        {TransferForm::ViewPage,
         {"Firmware rom download start.", "Firmware download successful."},
         {0, 81, 100, 100, 0},
         {}},
        {TransferForm::DownloadPage,
         {"Waiting for Rom Writing", "Progress: 81 %", "Progress: 100 %", "Waiting END...0 sec.",
          "The total bytes transferred = 10000"},
         {81, 100},
         {"Rom Writing is OK!"}},
        {TransferForm::ProgressDialog,
         {"Waiting for First Link ACK...\r\n", "Waiting for Rom Writing...",
          "Waiting END... 0 sec.", "Rom Writing is OK!"},
         {81, 100},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NameOf(c.form));
        StartWithLoaderRunning();
        const auto image = Pattern(10000);
        ASSERT_TRUE(Transfer(c.form, image));
        // The lists are compared whole, so an extra, missing or reordered text fails the test too.
        EXPECT_EQ(Ui().statusTexts[SinkOf(c.form)], c.texts);
        EXPECT_EQ(Ui().progress[SinkOf(c.form)], c.percents);
        EXPECT_EQ(Ui().Rows(LogList::Download), c.rows);
        EXPECT_EQ(sim.LastImage(), image);
        EXPECT_THAT(Ui().Messages(), IsEmpty());
    }
}

TEST_F(ImageTransferTest, TheHeaderCarriesTheSumTheLoaderChecks) {
    struct Case {
        std::vector<uint8_t> image;
        std::string header;
    };
    // The sum keeps only its low byte. 256 bytes of 0x01 add up to 256, which leaves 0; 300 bytes
    // of 0xFF add up to 76500, which is 298 * 256 + 212 and leaves 212. The space at the end
    // belongs to the header.
    const Case cases[] = {
        {std::vector<uint8_t>(256, 0x01), "BINSIZE = 256 Checksum = 0 Loopnumber = 1 "},
        {std::vector<uint8_t>(300, 0xFF), "BINSIZE = 300 Checksum = 212 Loopnumber = 1 "},
    };
    for (const auto& c : cases) {
        StartWithLoaderRunning();
        EXPECT_TRUE(Transfer(TransferForm::ViewPage, c.image));
        EXPECT_EQ(sim.LastImageHeader(), c.header);
        EXPECT_EQ(sim.LastImage(), c.image);
    }
}

TEST_F(ImageTransferTest, LoaderErrorsEndTheTransferWithTheirMessage) {
    struct Case {
        LoaderStep step;
        LoaderFault fault;
        std::vector<std::string> viewMessages;
        std::vector<std::string> ownMessages;
    };
    // The View page gives no message for an error the loader names and shows only its failure
    // text, while the Download page shows the error's own message. A timeout is reported in both.
    const Case cases[] = {
        {LoaderStep::Header, LoaderFault::Error1, {}, {"Flash Wrong"}},
        {LoaderStep::Header, LoaderFault::Error4, {}, {"Flash Test Failed!"}},
        {LoaderStep::Verdict, LoaderFault::Error2, {}, {"Checksum Wrong!"}},
        // "Error3" (header not understood) has no text of its own: the wait runs out.
        {LoaderStep::Header, LoaderFault::Error3, {kTimeoutMessage}, {kTimeoutMessage}},
    };
    for (const TransferForm form : {TransferForm::ViewPage, TransferForm::DownloadPage}) {
        for (const auto& c : cases) {
            // Takes the first entry of `ownMessages` as the label, so a case must list at least
            // one.
            SCOPED_TRACE(std::string(NameOf(form)) + ", " + c.ownMessages[0]);
            StartWithLoaderRunning();
            sim.InjectLoaderFault(c.step, c.fault);
            EXPECT_FALSE(Transfer(form, std::vector<uint8_t>(300, 0xFF)));
            const auto& texts = Ui().statusTexts[SinkOf(form)];
            if (form == TransferForm::ViewPage) {
                EXPECT_EQ(Ui().Messages(), c.viewMessages);
                // Calling back() on an empty vector is undefined, so the test has to stop here if
                // no text was shown.
                ASSERT_FALSE(texts.empty());
                EXPECT_EQ(texts.back(), "Firmware download fail.");
            } else {
                EXPECT_EQ(Ui().Messages(), c.ownMessages);
                EXPECT_THAT(Ui().Rows(LogList::Download), IsEmpty());
            }
        }
    }
}

// Truncates the image once the first block is reported sent.
class ShrinkingImageUi : public RecordingUserInterface {
public:
    ShrinkingImageUi(std::filesystem::path path, uintmax_t size) : m_path(path), m_size(size) {}
    void SetProgress(ProgressSink sink, int percent) override {
        RecordingUserInterface::SetProgress(sink, percent);
        // The View page reports 0 before any block is sent, and that must not trigger the cut. The
        // flag limits it to one cut, as progress is reported again later.
        if (percent > 0 && !m_shrunk) {
            std::filesystem::resize_file(m_path, m_size);
            m_shrunk = true;
        }
    }

private:
    std::filesystem::path m_path;
    uintmax_t m_size;
    bool m_shrunk = false;
};

TEST_F(ImageTransferTest, AnImageThatShrinksWhileSentFailsAtOnce) {
    for (const TransferForm form : {TransferForm::ViewPage, TransferForm::DownloadPage}) {
        SCOPED_TRACE(NameOf(form));
        StartWithLoaderRunning();
        const auto image = Pattern(20000);
        const auto path = WriteFile("prom.bin", image);
        // 20000 bytes make blocks of 8192, 8192 and 3616. After the first, at 40 percent, the file
        // is cut to 10000, so the second read finds 1808 bytes where 8192 were due.
        ShrinkingImageUi shrinking(path, 10000);
        UpdateStatus status(shrinking, SinkOf(form));
        EXPECT_FALSE(TransferImage(*link, form, path, status));
        ASSERT_FALSE(shrinking.statusTexts[SinkOf(form)].empty());
        EXPECT_EQ(shrinking.statusTexts[SinkOf(form)].back(), "Firmware download fail.");
        // It ended on the short read, not by waiting out a time limit.
        EXPECT_THAT(Ui().Messages(), IsEmpty());
        // The short second block must not go out in part: the loader holds exactly the first one.
        EXPECT_EQ(sim.LastImage(), std::vector<uint8_t>(image.begin(), image.begin() + 8192));
    }
}

TEST_F(ImageTransferTest, AMissingImageSendsNothing) {
    StartWithLoaderRunning();
    const auto missing = m_dir / "prom.bin";
    UpdateStatus view(Ui(), ProgressSink::View);
    EXPECT_FALSE(TransferImage(*link, TransferForm::ViewPage, missing, view));
    // The View page reports the missing file by its status text alone; the Download page below
    // does the opposite, with one message and no status text.
    EXPECT_THAT(Ui().statusTexts[ProgressSink::View], ElementsAre("Firmware download fail."));
    EXPECT_THAT(Ui().Messages(), IsEmpty());

    UpdateStatus page(Ui(), ProgressSink::Download);
    EXPECT_FALSE(TransferImage(*link, TransferForm::DownloadPage, missing, page));
    ASSERT_EQ(Ui().Messages().size(), 1u);
    EXPECT_THAT(Ui().Messages()[0], HasSubstr("No such file or directory"));
    EXPECT_THAT(Ui().statusTexts[ProgressSink::Download], IsEmpty());
    // Checked after both attempts, so it shows that neither form sent a header.
    EXPECT_THAT(sim.LastImageHeader(), IsEmpty());
}

}  // namespace
}  // namespace orbilux::test
