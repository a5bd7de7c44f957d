/*
 * Drives the receiver page through its real widgets, looked up by object name, and checks what the
 * user would see along with the link state, the settings file and the collected messages. Tests
 * that need live data start the simulator, open the window and connect, in that order, then tick
 * until the awaited state appears. The others need just an open window and call the view or the
 * core's user interface directly.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/port_map.h"
#include "support/file_text.h"
#include "ui/sky_view_widget.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using GpsViewTest = WindowTest;

TEST_F(GpsViewTest, ConnectLocksTheListsAndCloseReleasesThem) {
    StartSimulator();
    OpenWindow();
    ConnectToSimulator();
    auto* connect = Find<QPushButton>("connect");
    auto* close = Find<QPushButton>("close");
    EXPECT_FALSE(connect->isVisible());
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(Find<QComboBox>("portList")->isEnabled());
    EXPECT_FALSE(Find<QComboBox>("baudList")->isEnabled());
    // Read while the connection is still open, so the port and baud rate must have been saved by
    // connecting, not by closing.
    const std::string saved = FileText(SettingsPath());
    EXPECT_NE(saved.find("comport=76\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("baudrate=1\n"), std::string::npos) << saved;

    close->click();
    EXPECT_TRUE(connect->isVisible());
    EXPECT_FALSE(close->isVisible());
    EXPECT_TRUE(Find<QComboBox>("portList")->isEnabled());
    EXPECT_TRUE(Find<QComboBox>("baudList")->isEnabled());
    EXPECT_TRUE(window->Link().LinkClosed());
    EXPECT_EQ(window->Link().Port(), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GpsViewTest, ConnectFailureSaysSoAndKeepsConnect) {
    OpenWindow();
    window->View().SelectPort(53);  // unassigned
    Find<QPushButton>("connect")->click();
    // Must be fatal, because the next check indexes the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Failed to open port 53!")))
        << qPrintable(messages[0]);
    // A failed connect leaves the page as it was before the click, so another port can be chosen
    // and tried at once.
    EXPECT_TRUE(Find<QPushButton>("connect")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("close")->isVisible());
    EXPECT_TRUE(Find<QComboBox>("portList")->isEnabled());
    EXPECT_TRUE(Find<QComboBox>("baudList")->isEnabled());
    EXPECT_FALSE(window->Link().IsConnected());
}

TEST_F(GpsViewTest, TimerFillsTheFieldsAndStatusLineFromTheReceiver) {
    StartSimulator();
    OpenWindow();
    ConnectToSimulator();
    // The wait below needs all its conditions true in the same tick. Waiting for the fix text
    // alone could let the later checks read a date, time or sky view that is still empty.
    auto* statusLine = Find<QLabel>("statusLine");
    // A whole epoch (GGA to ZDA, all GSV messages) has been shown.
    ASSERT_TRUE(TickUntil([&] {
        return statusLine->text().startsWith(QStringLiteral("Position fix 3D.")) &&
               !Find<QLineEdit>("date")->text().isEmpty() &&
               // The time comes from the reader thread through the event queue, not the timer.
               !Find<QLineEdit>("time")->text().isEmpty() &&
               !window->View().SkyView().Shown().satellites.empty();
    })) << qPrintable(statusLine->text());

    // Exactly two decimals: "-12.50" matches and "12.5" does not. Speed and direction therefore
    // need the extra alternative "0.0", which has just one.
    const QString number = QStringLiteral("-?\\d+\\.\\d\\d");
    const QString coordinate = QStringLiteral("\\d+ \\d+' \\d+\\.\\d\\d'' ");
    const struct {
        const char* field;
        QString pattern;
    } fields[] = {
        {"date", QStringLiteral("\\d{4}/\\d{1,2}/\\d{1,2}")},
        {"time", QStringLiteral("\\d{1,2}:\\d{1,2}:\\d{1,2}")},
        {"longitude", coordinate + QStringLiteral("[EW]")},
        {"latitude", coordinate + QStringLiteral("[NS]")},
        {"hdop", number},
        {"speed", number + QStringLiteral("|0\\.0")},
        {"altitude", number},
        {"direction", number + QStringLiteral("|0\\.0")},
    };
    for (const auto& f : fields) {
        const QString text = Find<QLineEdit>(f.field)->text();
        // anchoredPattern groups the whole expression before anchoring it. Plain ^ and $ would
        // each bind to one side of the "|", and a text such as "abc0.0" would pass for speed.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(f.pattern));
        EXPECT_TRUE(pattern.match(text).hasMatch()) << f.field << ": " << qPrintable(text);
    }
    EXPECT_NE(Find<QLineEdit>("longitude")->text(), QStringLiteral("0 0' 0''"));

    // The status line counts the same used satellites as the sky view.
    const QRegularExpression line(
        QStringLiteral("^Position fix 3D\\.   Satellites used: (\\d+)\\.   TTFF: (\\d+) Sec\\.$"));
    const auto match = line.match(statusLine->text());
    ASSERT_TRUE(match.hasMatch()) << qPrintable(statusLine->text());
    const SkyViewLayout& shown = window->View().SkyView().Shown();
    EXPECT_FALSE(shown.satellites.empty());
    // Rules out a trivial pass of the two comparisons below, where every count is 0.
    EXPECT_GT(window->View().UsedCount(), 0);
    EXPECT_EQ(match.captured(1).toInt(), window->View().UsedCount());
    EXPECT_EQ(shown.usedCount, window->View().UsedCount());
    EXPECT_TRUE(messages.empty());
}

// With the "talkers" setting at all and a receiver that sends GPS and GLONASS, the sky view
// marks each system's satellites and the status line counts the used of both.
TEST_F(GpsViewTest, EverySystemReachesTheSkyViewWithTalkersAll) {
    // Written before the window opens, so the setting is already in place when the page starts.
    WriteSettings("[General]\ntalkers=all\n");
    sim::SimOptions options = FastReceiver();
    options.gpsAndGlonass = true;
    StartSimulator(options);
    OpenWindow();
    ConnectToSimulator();
    auto* statusLine = Find<QLabel>("statusLine");
    // Fetches the layout anew on each call, because the drawn satellites change between ticks.
    auto shows = [&](char letter) {
        const auto& drawn = window->View().SkyView().Shown().satellites;
        return std::any_of(drawn.begin(), drawn.end(), [letter](const SatelliteDrawing& d) {
            return d.systemLetter == letter;
        });
    };
    // Waits for both systems in one tick. With satellites of one system alone, the loop below
    // could pass without testing the other.
    ASSERT_TRUE(TickUntil([&] {
        return statusLine->text().startsWith(QStringLiteral("Position fix 3D.")) && shows('G') &&
               shows('R');
    })) << qPrintable(statusLine->text());
    for (const SatelliteDrawing& d : window->View().SkyView().Shown().satellites) {
        // Comparing the two conditions checks both directions: satellite 70 marked 'G' fails, and
        // so does satellite 12 marked 'R'. Satellite 12 with an unknown letter would pass, since
        // both sides are false, so the next check limits the letters.
        EXPECT_EQ(d.systemLetter == 'R', d.satellite >= 65 && d.satellite <= 88) << d.satellite;
        EXPECT_TRUE(d.systemLetter == 'G' || d.systemLetter == 'R') << d.satellite;
    }
    const QRegularExpression line(QStringLiteral("Satellites used: (\\d+)\\."));
    const auto match = line.match(statusLine->text());
    ASSERT_TRUE(match.hasMatch()) << qPrintable(statusLine->text());
    EXPECT_EQ(match.captured(1).toInt(), window->View().UsedCount());
    EXPECT_TRUE(messages.empty());
}

TEST_F(GpsViewTest, DownloadWaitsForTheFirmwareUpdateHook) {
    OpenWindow();
    CGPSView& view = window->View();
    auto* download = Find<QPushButton>("download");
    // The window wires it to the firmware update; without a hook it is off.
    EXPECT_TRUE(download->isEnabled());
    // An empty handler counts as no hook and switches the button off at once.
    view.SetDownloadHandler({});
    EXPECT_FALSE(download->isEnabled());
    int runs = 0;
    view.SetDownloadHandler([&runs] { ++runs; });
    // Fatal, because clicking a disabled button does nothing and the run count would then fail for
    // a misleading reason.
    ASSERT_TRUE(download->isEnabled());
    download->click();
    EXPECT_EQ(runs, 1);

    view.SetCommandButtonsEnabled(false);
    for (const char* name : {"close", "hotStart", "warmStart", "coldStart", "download"}) {
        EXPECT_FALSE(Find<QPushButton>(name)->isEnabled()) << name;
    }
    // The download hook set above is still in place, so that button comes back with the others.
    view.SetCommandButtonsEnabled(true);
    for (const char* name : {"close", "hotStart", "warmStart", "coldStart", "download"}) {
        EXPECT_TRUE(Find<QPushButton>(name)->isEnabled()) << name;
    }
}

TEST_F(GpsViewTest, ProgressAndStatusTextReachThePageFromTheCore) {
    OpenWindow();
    IUserInterface& ui = window->Ui();
    ui.SetProgress(ProgressSink::View, 42);
    ui.SetStatusText(ProgressSink::View, "Erasing flash");
    // Sent last on purpose: if the page ignored the sink, this text would replace "Erasing flash"
    // and the label check would fail.
    ui.SetStatusText(ProgressSink::Download, "for another page");
    EXPECT_EQ(Find<QProgressBar>("progress")->value(), 42);
    EXPECT_EQ(Find<QLabel>("statusText")->text(), QStringLiteral("Erasing flash"));
}

TEST_F(GpsViewTest, ChosenFirmwareIsShownAndStoredOnlyIntoAnExistingSettingsFile) {
    // The slash plus 254 letters makes 255 characters, and substr(1) drops the slash to give 254.
    // The two cases sit on either side of the storage limit; the longer path is still shown and
    // used by the view, but not saved.
    const std::string longPath = "/" + std::string(254, 'f');
    const struct {
        const char* name;
        bool settingsFileExists;
        std::string chosen;
        bool stored;
    } cases[] = {
        {"settings file exists", true, "/srv/images/prom-7.bin", true},
        {"no settings file", false, "/srv/images/prom-7.bin", false},
        {"254 characters", true, longPath.substr(1), true},
        {"255 characters", true, longPath, false},
    };
    for (const auto& c : cases) {
        OpenWindow();
        if (!c.settingsFileExists) {
            // Has to follow OpenWindow, which leaves a settings file behind even after the
            // previous case deleted it.
            std::filesystem::remove(SettingsPath());
        }
        // Stands in for the file dialog. It holds a reference to the current case, so the window
        // must be destroyed before the loop moves on.
        window->View().SetFileChooser([&c] { return QString::fromStdString(c.chosen); });
        Find<QPushButton>("browse")->click();
        EXPECT_EQ(Find<QLabel>("firmwarePath")->text().toStdString(), c.chosen) << c.name;
        EXPECT_EQ(window->View().FirmwarePath(), c.chosen) << c.name;
        const std::string saved = FileText(SettingsPath());
        // The newline in the search text makes the whole value count, so a path saved with extra
        // characters at its end would not match.
        EXPECT_EQ(saved.find("firmware=" + c.chosen + "\n") != std::string::npos, c.stored)
            << c.name;
        // Choosing a file must not create the settings file when it is absent.
        EXPECT_EQ(std::filesystem::exists(SettingsPath()), c.settingsFileExists) << c.name;
        window.reset();
        std::filesystem::remove(SettingsPath());
    }
}

TEST_F(GpsViewTest, CancelledFileChoiceChangesNothing) {
    OpenWindow();
    const QString before = Find<QLabel>("firmwarePath")->text();
    // A null string is how the chooser reports a cancelled dialog.
    window->View().SetFileChooser([] { return QString(); });
    Find<QPushButton>("browse")->click();
    EXPECT_EQ(Find<QLabel>("firmwarePath")->text(), before);
    // Not even an empty firmware entry may be written.
    EXPECT_EQ(FileText(SettingsPath()).find("firmware="), std::string::npos);
}

}  // namespace
}  // namespace orbilux::ui::test
