/*
 * Checks the restart command from both ends: the bytes the receiver hears after the hot, warm and
 * cold start buttons, and the dialog that a warm start opens first. The tests that connect fix the
 * window's clock to one known moment, so a whole frame can be compared byte for byte. The plain
 * tests build the dialog alone, with a recording user interface and a start handler in place of
 * the window. There the typed values reach the handler as RestartParameters, and
 * SystemRestartPayload turns them into bytes.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <ctime>
#include <sstream>
#include <thread>

#include "protocol/system_restart.h"
#include "support/recording_user_interface.h"
#include "ui/restart_dialog.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using Bytes = std::vector<uint8_t>;

// 2009-05-06 07:08:09 UTC.
std::time_t May6th2009() {
    // The tm fields count years from 1900 and months from 0, so month 4 is May. timegm takes them
    // as UTC, while mktime would apply the machine's time zone and could change the hour the
    // frames are expected to carry.
    std::tm utc{};
    utc.tm_year = 2009 - 1900;
    utc.tm_mon = 4;
    utc.tm_mday = 6;
    utc.tm_hour = 7;
    utc.tm_min = 8;
    utc.tm_sec = 9;
    return timegm(&utc);
}

class RestartTest : public WindowTest {
protected:
    void ConnectWithClock(sim::SimOptions options = FastReceiver()) {
        StartSimulator(options);
        OpenWindow();
        // The clock is handed over as a function, before the connection is made, so a restart sent
        // later carries this moment and not the real time.
        window->View().SetClock(May6th2009);
        ConnectToSimulator();
    }
    // The restart frames the receiver heard, waiting until `count` arrived.
    std::vector<Bytes> RestartFrames(size_t count) {
        std::vector<Bytes> frames;
        // The caller compares the count.
        (void)QTest::qWaitFor(
            [&] {
                // Each poll rebuilds the list from the frames heard so far, and without the clear
                // a frame would be counted once per poll. Frames of other commands are left out by
                // their first byte, the message id. If five seconds pass without enough frames,
                // the shorter list is returned.
                frames.clear();
                for (const Bytes& frame : receiver.ReceivedFrames()) {
                    if (frame.at(0) == 0x01) {
                        frames.push_back(frame);
                    }
                }
                return frames.size() >= count;
            },
            5000);
        return frames;
    }
    bool ReaderBack() {
        return QTest::qWaitFor([&] { return window->Link().ReaderRunning(); }, 5000);
    }
};

TEST_F(RestartTest, HotAndColdStartSendTheClockAndTheFixedPosition) {
    const struct {
        const char* button;
        uint8_t mode;
    } cases[] = {{"hotStart", 0x01}, {"coldStart", 0x03}};
    // No fix for the whole test, so the time-to-first-fix counter runs until a restart.
    sim::SimOptions searching = FastReceiver();
    searching.noFixSeconds = 600;
    searching.ttffHotSeconds = searching.ttffColdSeconds = 600;
    ConnectWithClock(searching);
    size_t sent = 0;
    for (const auto& c : cases) {
        // The counter has to be above 0 before the click, or the check for 0 after it would pass
        // without any reset.
        ASSERT_TRUE(TickUntil([&] { return window->Status().Ttff() > 0; })) << c.button;
        Find<QPushButton>(c.button)->click();
        EXPECT_EQ(window->Status().Ttff(), 0) << c.button;
        // The receiver keeps the frame of the first round, so the second round waits for two
        // frames and compares the last one.
        const std::vector<Bytes> frames = RestartFrames(++sent);
        ASSERT_EQ(frames.size(), sent) << c.button;
        // After the id and the mode comes the year, high byte first: 0x07D9 is 2009. Month, day,
        // hour, minute and second take a byte each. 0x0960 is 2400 and 0x2F44 is 12100, which is
        // latitude 24 and longitude 121 in hundredths of a degree. The last two bytes are the
        // altitude, 100.
        const Bytes expected = {0x01, c.mode, 0x07, 0xD9, 0x05, 0x06, 0x07, 0x08,
                                0x09, 0x09,   0x60, 0x2F, 0x44, 0x00, 0x64};
        EXPECT_EQ(frames.back(), expected) << c.button;
        EXPECT_TRUE(ReaderBack()) << c.button;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(RestartTest, StartButtonsWithoutALinkOnlyAskForOne) {
    OpenWindow();
    for (const char* button : {"hotStart", "warmStart", "coldStart"}) {
        Find<QPushButton>(button)->click();
    }
    EXPECT_EQ(messages, (std::vector<QString>(3, QStringLiteral("Please connect to Norvane GPS"))));
    // The warm start also stops at the missing link, before its dialog opens.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(RestartTest, WarmStartOpensTheDialogFixedToWarmAndSendsWhatIsSet) {
    ConnectWithClock();
    bool seen = false;
    // The handler must be in place before the click below, because the click returns only after
    // the dialog has closed.
    WhenModalOpens<CSysRestartDlg>([&seen](CSysRestartDlg& dialog) {
        // The expectations in this handler would be skipped without a trace if no dialog opened,
        // so the flag turns that case into a failure.
        seen = true;
        auto* mode = dialog.findChild<QComboBox*>("startMode");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("System Restart"));
        EXPECT_FALSE(mode->isEnabled());
        EXPECT_EQ(mode->currentText(), QStringLiteral("System Restart,Warm start"));
        // The selected entries come from the fixed clock. Months and days start at 1 and the time
        // lists at 0, so May is at index 4 while hour 7 is at index 7.
        const struct {
            const char* list;
            int count;
            const char* first;
            const char* selected;
        } lists[] = {{"month", 12, "1", "5"},
                     {"day", 31, "1", "6"},
                     {"hour", 24, "0", "7"},
                     {"minute", 60, "0", "8"},
                     {"second", 60, "0", "9"}};
        for (const auto& l : lists) {
            auto* list = dialog.findChild<QComboBox*>(l.list);
            EXPECT_TRUE(list->isEnabled()) << l.list;
            EXPECT_EQ(list->count(), l.count) << l.list;
            EXPECT_EQ(list->itemText(0), QLatin1String(l.first)) << l.list;
            EXPECT_EQ(list->currentText(), QLatin1String(l.selected)) << l.list;
        }
        // The dialog starts from latitude 25 and longitude 124, not from the 24 and 121 that the
        // hot and cold start buttons send.
        const struct {
            const char* edit;
            const char* text;
        } edits[] = {
            {"year", "2009"}, {"latitude", "25"}, {"longitude", "124"}, {"altitude", "100"}};
        for (const auto& e : edits) {
            auto* edit = dialog.findChild<QLineEdit*>(e.edit);
            EXPECT_TRUE(edit->isEnabled()) << e.edit;
            EXPECT_EQ(edit->text(), QLatin1String(e.text)) << e.edit;
        }
        // Just the latitude is changed, so the rest of the frame shows that untouched fields are
        // sent as they were preset.
        dialog.findChild<QLineEdit*>("latitude")->setText(QStringLiteral("-33"));
        dialog.findChild<QPushButton*>("set")->click();
    });
    Find<QPushButton>("warmStart")->click();
    ASSERT_TRUE(seen);
    const std::vector<Bytes> frames = RestartFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    // Latitude -33 becomes -3300, which is 0xF31C as a 16-bit two's complement number. 0x3070 is
    // 12400, the preset longitude of 124. Mode 0x02 is the warm start.
    const Bytes expected = {0x01, 0x02, 0x07, 0xD9, 0x05, 0x06, 0x07, 0x08,
                            0x09, 0xF3, 0x1C, 0x30, 0x70, 0x00, 0x64};
    EXPECT_EQ(frames[0], expected);
    EXPECT_TRUE(ReaderBack());
    EXPECT_TRUE(messages.empty());
}

TEST_F(RestartTest, CancelRestartsTheReaderClearsTheStatusAndSendsNothing) {
    ConnectWithClock();
    // Waits until the page shows a fix. On a page that is still empty, the comparison with empty
    // records after the cancel would prove nothing.
    ASSERT_TRUE(TickUntil([&] { return window->Status().Display().gga.fixQuality != 0; }));
    WhenModalOpens<CSysRestartDlg>(
        [](CSysRestartDlg& dialog) { dialog.findChild<QPushButton*>("cancel")->click(); });
    Find<QPushButton>("warmStart")->click();
    // These values are read straight after the click without any waiting, so the restart of the
    // reader and the clearing must both be done when the click returns.
    EXPECT_TRUE(window->Link().ReaderRunning());
    EXPECT_EQ(window->Link().readerMode(), ModeNmea);
    EXPECT_EQ(window->Status().Display(), StatusRecords{});
    EXPECT_EQ(window->Status().DisplaySatellites(), SatelliteTable{});
    EXPECT_EQ(window->Status().Ttff(), 0);
    // The link carries on: new data reaches the page again.
    EXPECT_TRUE(TickUntil([&] { return window->Status().Display().gga.fixQuality != 0; }));
    EXPECT_EQ(receiver.FramesReceived(0x01), 0);
    EXPECT_TRUE(messages.empty());
}

TEST(SysRestartDlg, FreeChoiceGreysTheFieldsUntilARestartModeIsChosen) {
    orbilux::test::RecordingUserInterface ui;
    CSysRestartDlg dialog(ui, kPresetFreeChoice, May6th2009());
    auto* mode = dialog.findChild<QComboBox*>("startMode");
    auto* latitude = dialog.findChild<QLineEdit*>("latitude");
    auto* hour = dialog.findChild<QComboBox*>("hour");
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_EQ(mode->currentIndex(), 0);
    ASSERT_EQ(mode->count(), 5);
    EXPECT_EQ(mode->itemText(0), QStringLiteral("System Reset,Mode No Change"));
    EXPECT_EQ(mode->itemText(4), QStringLiteral("Test mode"));
    EXPECT_FALSE(latitude->isEnabled());
    EXPECT_FALSE(hour->isEnabled());

    // In Qt, setCurrentIndex does not emit activated, which stands for a choice made by the user.
    // The test therefore sets the index and emits the signal itself.
    mode->setCurrentIndex(3);
    emit mode->activated(3);
    EXPECT_TRUE(latitude->isEnabled());
    EXPECT_TRUE(hour->isEnabled());
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    EXPECT_FALSE(latitude->isEnabled());
    EXPECT_FALSE(hour->isEnabled());
}

TEST(SysRestartDlg, SetValidatesInOrderAndAcceptsTheLimits) {
    // The fields are checked in the order year, latitude, longitude, altitude, and the first
    // refusal ends the check. Year 1979 with latitude 91 therefore tells just the year. A value is
    // written to the diagnostics before it is checked, so a refused value is the last line and
    // later fields are missing. 1980, 90, -180 and -1000 lie on the limits and are accepted.
    const struct {
        const char* name;
        const char* year;
        const char* latitude;
        const char* longitude;
        const char* altitude;
        const char* refusal;  // nullptr: accepted
        const char* diagnostics;
    } cases[] = {
        {"year 1979 first", "1979", "91", "124", "100", "UTC Year must be greater than 1980",
         "UTC Year: 1979\n"},
        {"year 1980", "1980", "25", "124", "100", nullptr,
         "UTC Year: 1980\nLatitude :25\nLongitude: 124\nAltitude: 100\n"},
        {"latitude 91", "2009", "91", "181", "100", "Latitude must be between -90 ~ 90",
         "UTC Year: 2009\nLatitude :91\n"},
        {"latitude -91", "2009", "-91", "124", "100", "Latitude must be between -90 ~ 90",
         "UTC Year: 2009\nLatitude :-91\n"},
        {"latitude 90", "2009", "90", "124", "100", nullptr,
         "UTC Year: 2009\nLatitude :90\nLongitude: 124\nAltitude: 100\n"},
        {"longitude 181", "2009", "25", "181", "99999", "Longitude must be between -180 ~ 180",
         "UTC Year: 2009\nLatitude :25\nLongitude: 181\n"},
        {"longitude -180", "2009", "25", "-180", "100", nullptr,
         "UTC Year: 2009\nLatitude :25\nLongitude: -180\nAltitude: 100\n"},
        {"altitude 18301", "2009", "25", "124", "18301", "Altitude must be between -1000 ~ 18300",
         "UTC Year: 2009\nLatitude :25\nLongitude: 124\nAltitude: 18301\n"},
        {"altitude -1000", "2009", "25", "124", "-1000", nullptr,
         "UTC Year: 2009\nLatitude :25\nLongitude: 124\nAltitude: -1000\n"},
    };
    for (const auto& c : cases) {
        // A new interface and dialog for each case keep messages and edited fields from carrying
        // over to the next one.
        orbilux::test::RecordingUserInterface ui;
        CSysRestartDlg dialog(ui, kPresetWarmStart, May6th2009());
        std::ostringstream diagnostics;
        dialog.SetDiagnostics(diagnostics);
        std::vector<RestartParameters> started;
        dialog.SetStartHandler([&started](const RestartParameters& p) { started.push_back(p); });
        dialog.findChild<QLineEdit*>("year")->setText(QLatin1String(c.year));
        dialog.findChild<QLineEdit*>("latitude")->setText(QLatin1String(c.latitude));
        dialog.findChild<QLineEdit*>("longitude")->setText(QLatin1String(c.longitude));
        dialog.findChild<QLineEdit*>("altitude")->setText(QLatin1String(c.altitude));
        // The dialog has to be showing before the click, since the refusal cases check that it is
        // still visible afterwards.
        dialog.show();
        dialog.findChild<QPushButton*>("set")->click();

        EXPECT_EQ(diagnostics.str(), c.diagnostics) << c.name;
        if (c.refusal) {
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.refusal}) << c.name;
            EXPECT_TRUE(dialog.isVisible()) << c.name << ": the dialog closed on a refusal";
            EXPECT_TRUE(started.empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(ui.Messages().empty()) << c.name;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        ASSERT_EQ(started.size(), 1u) << c.name;
        // The mode and the time come from the same preset and clock as the dialog's, and the four
        // typed fields then replace their defaults. Latitude and longitude are held in hundredths
        // of a degree, so -180 becomes -18000, which still fits int16_t. The altitude is not
        // scaled.
        RestartParameters expected = StartButtonParameters(StartWarm, May6th2009());
        expected.year = static_cast<uint16_t>(std::atoi(c.year));
        expected.latitude = static_cast<int16_t>(std::atoi(c.latitude) * 100);
        expected.longitude = static_cast<int16_t>(std::atoi(c.longitude) * 100);
        expected.altitude = static_cast<int16_t>(std::atoi(c.altitude));
        EXPECT_EQ(SystemRestartPayload(started[0]), SystemRestartPayload(expected)) << c.name;
    }
}

TEST(SysRestartDlg, LatitudeNinetyIsSentAsNineThousand) {
    orbilux::test::RecordingUserInterface ui;
    CSysRestartDlg dialog(ui, kPresetWarmStart, May6th2009());
    std::ostringstream diagnostics;
    dialog.SetDiagnostics(diagnostics);
    RestartParameters sent;
    dialog.SetStartHandler([&sent](const RestartParameters& p) { sent = p; });
    dialog.findChild<QLineEdit*>("latitude")->setText(QStringLiteral("90"));
    dialog.findChild<QPushButton*>("set")->click();
    // 90 times 100 is 9000, or 0x2328. The id, mode, year, month, day and time fill bytes 0 to 8,
    // so the latitude starts at byte 9 with its high byte.
    const Bytes payload = SystemRestartPayload(sent);
    EXPECT_EQ(payload.at(9), 0x23);
    EXPECT_EQ(payload.at(10), 0x28);
}

}  // namespace
}  // namespace orbilux::ui::test
