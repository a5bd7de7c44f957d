/*
 * Runs whole firmware updates against the simulated receiver and checks what the page, the host
 * port and the receiver are left with. A test typically brings the link up with StartAt, writes an
 * image into the fixture's folder and calls Update, which waits for the background command before
 * it returns. The command's callbacks fill `buttons` and `result`, while the texts are read from
 * Ui() and the bytes sent from `sim`. Refused updates are checked the other way round: no button
 * change, and no sign that the link was stopped.
 */
#include "firmware/firmware_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>

#include "firmware/srecord.h"
#include "firmware_fixture.h"

namespace orbilux::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class FirmwareUpdateTest : public FirmwareFixture {
protected:
    // Runs the View page's update to its end; false when it did not start.
    bool Update(const std::string& image, const std::string& loader = {}) {
        const bool started = RunFirmwareUpdate(
            *link, {image, loader},
            [this](bool enabled) {
                std::lock_guard lock(m_buttonsMutex);
                buttons.push_back(enabled);
            },
            [this](bool succeeded) { result = succeeded ? 1 : 0; });
        // RunFirmwareUpdate only tells whether the update began; `buttons` and `result` are final
        // once this wait is over, so tests read them after Update returns.
        link->WaitForCommand();
        return started;
    }

    // Covers the push in the callback; the tests read and clear `buttons` without it, outside
    // Update, relying on WaitForCommand having returned.
    std::mutex m_buttonsMutex;
    std::vector<bool> buttons;
    // -1 until an update reports its end, then 1 for success or 0 for failure.
    std::atomic<int> result{-1};
};

TEST_F(FirmwareUpdateTest, EachSavedRateTakesItsPlanAndComesBack) {
    struct Case {
        int rate;
        // Payloads of the serial-port configurations sent.
        std::vector<std::vector<uint8_t>> configurations;
        // The rate of the command and the records.
        int recordsRate;
    };
    // Only 9600 expects a configuration frame: the link is raised to 115200 first, so the records
    // go out at that rate. 38400 stays as it is and carries the records itself.
    const Case cases[] = {
        {115200, {}, 115200},
        {38400, {}, 38400},
        {9600, {{0x05, 0x00, 0x05, 0x02}}, 115200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        StartAt(c.rate);
        buttons.clear();
        const auto image = Pattern(10000);
        ASSERT_TRUE(Update(WriteFile("prom.bin", image)));

        EXPECT_EQ(result, 1);
        EXPECT_EQ(buttons, (std::vector<bool>{false, true}));
        EXPECT_EQ(sim.LastImage(), image);
        EXPECT_EQ(FramesWithId(0x05), c.configurations);
        EXPECT_EQ(sim.LastLoader().recordsLineRate, c.recordsRate);
        EXPECT_EQ(sim.LastLoader().name, "flash115200.srec");
        EXPECT_THAT(Ui().statusTexts[ProgressSink::View],
                    ElementsAre("Firmware srec download start.", "Firmware srec ok.",
                                "Firmware rom download start.", "Firmware download successful."));
        EXPECT_THAT(Ui().Messages(), IsEmpty());

        // The host is back at the saved rate, and so is the restarted receiver.
        const int index = BaudIndexOf(c.rate);
        EXPECT_EQ(link->BaudIndex(), index);
        EXPECT_EQ(link->Port()->BaudIndex(), index);
        // The page's rate choice is set again for both slower rates, including 38400, where no
        // rate change was sent.
        EXPECT_EQ(Ui().selectedBaud.count(LinkPage::View), c.rate == 115200 ? 0u : 1u);
        if (c.rate != 115200) {
            EXPECT_EQ(Ui().selectedBaud[LinkPage::View], index);
        }
        EXPECT_TRUE(link->ReaderRunning());
        // Two lines beyond those already counted prove that the reader is receiving now, not that
        // it did before the update.
        const int heard = nmea.lines;
        EXPECT_TRUE(Eventually([&] { return nmea.lines >= heard + 2; }))
            << "no NMEA after the update";
        EXPECT_EQ(sim.LineRate(), c.rate);
    }
}

TEST_F(FirmwareUpdateTest, AnImageThatCannotBeSentIsRefusedBeforeTheLinkStops) {
    // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so the
    // refusal has to come without such a wait.
    const auto fifo = m_dir / "fifo.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path image;
        const char* reason;
    };
    const Case cases[] = {
        {m_dir / "gone.bin", "No such file or directory"},
        {fifo, "not a regular file"},
        {m_dir, "Is a directory"},
    };
    StartAt(9600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        ASSERT_FALSE(Update(c.image.string()));
        EXPECT_THAT(Ui().Messages(),
                    Contains("Cannot open " + c.image.string() + ": " + c.reason + "."));
        EXPECT_THAT(buttons, IsEmpty());
        EXPECT_TRUE(link->ReaderRunning());
    }
    // The link was started once for all three cases, so a zero here covers every refusal above.
    EXPECT_EQ(sim.BytesReceived(), 0);
    EXPECT_THAT(Ui().statusTexts[ProgressSink::View], IsEmpty());
}

TEST_F(FirmwareUpdateTest, AUsersLoaderFileReplacesTheBuiltInOne) {
    // The built-in loader under another name.
    std::string mine = FormatSRecord({'0', 0, {'m', 'i', 'n', 'e', '.', 's', 'r', 'e', 'c'}});
    const std::string builtIn(EmbeddedLoaderImage(kUpdateLoaderId));
    // The cut starts at the first line end and keeps it, so only the name record in front is
    // exchanged and the program records stay the same.
    mine += builtIn.substr(builtIn.find("\r\n"));
    const auto loader = WriteText("mine.srec", mine);
    const auto notALoader = WriteText("prom.srec", "BINARY\x01\x02");
    const auto image = WriteFile("prom.bin", Pattern(300));

    StartAt(115200);
    ASSERT_FALSE(Update(image, notALoader.string()));
    ASSERT_EQ(Ui().Messages().size(), 1u);
    EXPECT_THAT(Ui().Messages()[0], HasSubstr("is not an S-record file"));
    EXPECT_THAT(buttons, IsEmpty());
    EXPECT_TRUE(link->ReaderRunning());
    EXPECT_EQ(sim.LastLoader().wireBytes, 0);

    ASSERT_TRUE(Update(image, loader.string()));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(sim.LastLoader().name, "mine.srec");
    // The count equals the file's size, line ends included, so the text went over the wire whole
    // and once.
    EXPECT_EQ(sim.LastLoader().wireBytes, static_cast<int>(mine.size()));
}

TEST_F(FirmwareUpdateTest, TheLoaderSettingNamesTheUsersLoader) {
    EXPECT_EQ(LoaderSetting(settings), "");
    settings.Set("loader", "/opt/receiver/flash.srec");
    EXPECT_EQ(LoaderSetting(settings), "/opt/receiver/flash.srec");
}

TEST_F(FirmwareUpdateTest, WithoutALinkTheUpdateIsRefused) {
    // A controller that was never connected takes the place of the fixture's.
    link = std::make_unique<LinkController>(Ui(), settings);
    EXPECT_FALSE(Update(WriteFile("prom.bin", Pattern(10)).string()));
    EXPECT_THAT(Ui().Messages(), ElementsAre("Please connect to Norvane GPS"));
    EXPECT_THAT(buttons, IsEmpty());
}

}  // namespace
}  // namespace orbilux::test
