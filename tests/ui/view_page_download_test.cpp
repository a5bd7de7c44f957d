/*
 * Downloads firmware from the view page to a simulated receiver and compares what the page showed
 * with what the receiver got. The click on Download starts the update and the CommandEnded signal
 * marks its end; in between, status texts, bar values and button states are recorded as they
 * change. The recorders and spies are therefore set up before the click. The second test changes
 * the loader through the settings file and checks that an unusable one stops the update before
 * anything is sent.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "firmware/image_transfer.h"
#include "firmware/loader_images.h"
#include "firmware/srecord.h"
#include "firmware/update_status.h"
#include "firmware_window_fixture.h"

namespace orbilux::ui::test {
namespace {

using ::testing::ElementsAre;

constexpr const char* kCommandButtons[] = {"close", "hotStart", "warmStart", "coldStart",
                                           "download"};

// The bar's values cut where they fall: one rising run per stage of the update.
std::vector<std::vector<int>> RisingRuns(const std::vector<int>& values) {
    // A drop starts a new run and an equal value stays in the current one: 1, 50, 100, 0, 40, 0
    // gives {1, 50, 100}, {0, 40} and {0}. No values give no runs.
    std::vector<std::vector<int>> runs;
    for (size_t i = 0; i < values.size(); ++i) {
        // The test for 0 comes first: it keeps values[i - 1] in range and creates the run that
        // back() needs.
        if (i == 0 || values[i] < values[i - 1]) {
            runs.emplace_back();
        }
        runs.back().push_back(values[i]);
    }
    return runs;
}

class ViewDownloadTest : public FirmwareWindowTest {
protected:
    // Not the opposite of AllCommandButtonsEnabled: with some buttons on and some off this is true
    // and that is false, so a test can demand all off or all on.
    bool AnyCommandButtonEnabled() {
        for (const char* name : kCommandButtons) {
            if (Find<QPushButton>(name)->isEnabled()) {
                return true;
            }
        }
        return false;
    }
    bool AllCommandButtonsEnabled() {
        for (const char* name : kCommandButtons) {
            if (!Find<QPushButton>(name)->isEnabled()) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(ViewDownloadTest, WritesTheImageThePageShowsAndTheLinkComesBack) {
    OpenConnected();
    const std::vector<uint8_t> image = Pattern(20000);
    const std::string path = Write("images", "chosen.bin", image);
    // Without a settings file "..." changes the page's path only, not the link's.
    std::filesystem::remove(SettingsPath());
    // Supplies the path in place of a user's choice. It holds path by reference, which is still
    // alive at the click.
    window->View().SetFileChooser([&path] { return QString::fromStdString(path); });
    Find<QPushButton>("browse")->click();
    // The two paths must differ, or the image check below could not tell which one was used.
    ASSERT_NE(window->Link().FirmwarePath(), path);

    auto* bar = Find<QProgressBar>("progress");
    auto* statusText = Find<QLabel>("statusText");
    ShownValues texts(window->Ui(), [statusText] { return statusText->text(); });
    std::vector<int> percents;
    bool buttonsOnDuringTransfer = false;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        percents.push_back(value);
        // Once a button was on at some step of the bar this stays true, even if the button goes
        // off again.
        buttonsOnDuringTransfer = buttonsOnDuringTransfer || AnyCommandButtonEnabled();
    });
    QSignalSpy ended(&window->Firmware(), &FirmwareCommands::CommandEnded);

    Find<QPushButton>("download")->click();
    EXPECT_FALSE(AnyCommandButtonEnabled()) << "the buttons stay on after Download";
    ASSERT_EQ(WaitForEnd(ended), std::optional<bool>(true))
        << (messages.empty() ? std::string() : messages[0].toStdString());

    EXPECT_EQ(receiver.LastImage(), image);
    EXPECT_EQ(receiver.LastLoader().name, "flash115200.srec");
    EXPECT_THAT(texts.Values(),
                ElementsAre("", "Firmware srec download start.", "Firmware srec ok.",
                            "Firmware rom download start.", "Firmware download successful."));
    // The loader's records, then the image's blocks, then the bar back at 0.
    const auto runs = RisingRuns(percents);
    ASSERT_EQ(runs.size(), 3u) << ::testing::PrintToString(percents);
    EXPECT_GE(runs[0].size(), 50u) << "the bar hardly moved during the loader";
    EXPECT_EQ(runs[0].back(), 100);
    // The bar falls from 100 to 0 before the first block, so the run begins with 0. valueChanged
    // is not emitted for an unchanged value, so the lists agree only while each block raises the
    // percentage.
    std::vector<int> blocks = {0};
    uint64_t sent = 0;
    for (const ImageBlock& block : ImageBlocks(image.size())) {
        sent += block.size;
        blocks.push_back(PercentOf(sent, image.size()));
    }
    EXPECT_EQ(runs[1], blocks);
    EXPECT_THAT(runs[2], ElementsAre(0));
    EXPECT_FALSE(buttonsOnDuringTransfer);
    EXPECT_TRUE(AllCommandButtonsEnabled());

    // Live NMEA again, at the saved rate.
    EXPECT_EQ(window->Link().readerMode(), ModeNmea);
    EXPECT_TRUE(window->Link().ReaderRunning());
    EXPECT_EQ(Find<QComboBox>("baudList")->currentText(), QStringLiteral("9600"));
    auto* date = Find<QLineEdit>("date");
    // Emptied so that only a sentence arriving after the download can fill it.
    date->clear();
    EXPECT_TRUE(TickUntil([date] { return !date->text().isEmpty(); })) << "no NMEA after it";
    EXPECT_TRUE(messages.empty()) << qPrintable(messages[0]);
}

TEST_F(ViewDownloadTest, TheLoaderSettingReplacesTheBuiltInLoader) {
    const std::string builtIn(EmbeddedLoaderImage(kUpdateLoaderId));
    // Swaps only the first record for one that carries the name mine.srec. substr starts at that
    // record's line end, so the remaining records stay as built in.
    const std::string mine =
        FormatSRecord({'0', 0, {'m', 'i', 'n', 'e', '.', 's', 'r', 'e', 'c'}}) +
        builtIn.substr(builtIn.find("\r\n"));
    const std::string loader = Write("loaders", "mine.srec", {mine.begin(), mine.end()});
    const std::string notALoader = Write("loaders", "prom.srec", {'B', 'I', 'N', 0x01});
    const std::vector<uint8_t> image = Pattern(3000);
    const std::string imagePath = Write("images", "prom.bin", image);
    const struct {
        const char* name;
        std::string loader;
        bool runs;
    } cases[] = {
        // First, while the receiver has heard nothing yet.
        {"not a loader", notALoader, false},
        {"a loader file", loader, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings("[General]\nfirmware=" + imagePath + "\nloader=" + c.loader + "\n");
        receiver.Stop();
        messages.clear();
        OpenConnected();
        QSignalSpy ended(&window->Firmware(), &FirmwareCommands::CommandEnded);
        Find<QPushButton>("download")->click();
        if (c.runs) {
            ASSERT_EQ(WaitForEnd(ended), std::optional<bool>(true));
            EXPECT_EQ(receiver.LastLoader().name, "mine.srec");
            EXPECT_EQ(receiver.LastImage(), image);
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("is not an S-record file")))
                << qPrintable(messages[0]);
            // The refusal comes within click() and no command has begun, so there is no end to
            // wait for.
            EXPECT_TRUE(ended.isEmpty());
            EXPECT_TRUE(receiver.ReceivedFrames().empty());
            EXPECT_EQ(receiver.LastLoader().wireBytes, 0);
            EXPECT_TRUE(window->Link().ReaderRunning());
        }
        EXPECT_TRUE(AllCommandButtonsEnabled());
        // Closes this case's window before the next case rewrites the settings file.
        window.reset();
    }
}

}  // namespace
}  // namespace orbilux::ui::test
