/*
 * Checks the main window as a whole: its first state with and without saved settings, the port
 * list, the About dialog, the keys that must not end it, how it closes and when its timer
 * refreshes the View page. Saved settings and port assignments are put in place before OpenWindow,
 * because the widgets are read right after it. Widgets are found by object name, so renaming one
 * in the window breaks these tests. Tests with a link start the simulator first, then open the
 * window, then connect.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "link/port_map.h"
#include "ui/about_dialog.h"
#include "ui/sky_view_widget.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using GpsDlgTest = WindowTest;

TEST_F(GpsDlgTest, StartsOnTheViewPageWithDefaultsWhenNothingIsSaved) {
    CGPSDlg& dlg = OpenWindow();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Orbilux 0.1.6"));
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()) << "the window is not fixed-size";
    ASSERT_EQ(dlg.Sheet().count(), 10);
    EXPECT_EQ(dlg.Sheet().tabText(0), QStringLiteral("View"));
    EXPECT_EQ(dlg.Sheet().tabText(1), QStringLiteral("Connect"));
    EXPECT_EQ(dlg.Sheet().tabText(2), QStringLiteral("Binary"));
    EXPECT_EQ(dlg.Sheet().tabText(3), QStringLiteral("Binary Output"));
    EXPECT_EQ(dlg.Sheet().tabText(4), QStringLiteral("Download"));
    EXPECT_EQ(dlg.Sheet().tabText(5), QStringLiteral("Register"));
    EXPECT_EQ(dlg.Sheet().tabText(6), QStringLiteral("Scatter"));
    EXPECT_EQ(dlg.Sheet().tabText(7), QStringLiteral("Tool"));
    EXPECT_EQ(dlg.Sheet().tabText(8), QStringLiteral("Convert to KML"));
    EXPECT_EQ(dlg.Sheet().tabText(9), QStringLiteral("Console"));
    EXPECT_EQ(dlg.Sheet().currentIndex(), 0);

    EXPECT_EQ(Find<QComboBox>("portList")->currentIndex(), 0);
    EXPECT_TRUE(Find<QComboBox>("portList")->currentText().startsWith(QStringLiteral("COM1 (")));
    EXPECT_EQ(Find<QComboBox>("baudList")->currentText(), QStringLiteral("4800"));
    // The default firmware path follows the directory the process runs in, so the expected text is
    // built at run time.
    const QString defaultPath = QDir::currentPath() + QStringLiteral("/prom.bin");
    EXPECT_EQ(Find<QLabel>("firmwarePath")->text(), defaultPath);
    EXPECT_TRUE(std::filesystem::exists(SettingsPath())) << "the settings file was not created";
    // Connect and close take turns: with no link only connect is visible.
    EXPECT_TRUE(Find<QPushButton>("connect")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("close")->isVisible());
    EXPECT_TRUE(messages.empty());
}

TEST_F(GpsDlgTest, StartsWithTheSavedPortRateAndFirmware) {
    // Both numbers are positions counted from zero. comport=2 is the third port, COM3, and
    // baudrate=3 is the fourth rate after 4800, 9600 and 19200, which is 38400.
    WriteSettings("[General]\ncomport=2\nbaudrate=3\nfirmware=/opt/receiver/prom-2.bin\n");
    OpenWindow();
    EXPECT_EQ(Find<QComboBox>("portList")->currentIndex(), 2);
    EXPECT_TRUE(Find<QComboBox>("portList")->currentText().startsWith(QStringLiteral("COM3 (")));
    EXPECT_EQ(Find<QComboBox>("baudList")->currentText(), QStringLiteral("38400"));
    EXPECT_EQ(Find<QLabel>("firmwarePath")->text(), QStringLiteral("/opt/receiver/prom-2.bin"));
}

TEST_F(GpsDlgTest, PortListShowsThePortMap) {
    // The map counts ports from one and the list counts rows from zero, so port 5 is read back
    // from row 4 below.
    GlobalPortMap().Assign(5, "/dev/null");
    OpenWindow();
    auto* ports = Find<QComboBox>("portList");
    ASSERT_EQ(ports->count(), 100);
    EXPECT_EQ(ports->itemText(4), QStringLiteral("COM5 (/dev/null) *"));
    EXPECT_EQ(ports->itemText(99), QStringLiteral("COM100 (unassigned)"));
    // The order matters as well as the values, since the settings file stores a rate as its
    // position in this list.
    const QStringList rates = {"4800", "9600", "19200", "38400", "57600", "115200"};
    auto* baud = Find<QComboBox>("baudList");
    ASSERT_EQ(baud->count(), rates.size());
    for (int i = 0; i < baud->count(); ++i) {
        EXPECT_EQ(baud->itemText(i), rates[i]);
    }
}

TEST_F(GpsDlgTest, PortListShowsTheSavedDeviceOfAPortNamedByPath) {
    // What `orbilux-cli --port /dev/null ...` leaves behind.
    WriteSettings("[General]\ncomport=52\n\n[ports]\nCOM53=/dev/null\n");
    OpenWindow();
    auto* ports = Find<QComboBox>("portList");
    // The saved comport counts from zero while the [ports] key carries the port's own number, so
    // comport=52 and COM53 mean the same port.
    EXPECT_EQ(ports->currentIndex(), 52);
    EXPECT_EQ(ports->currentText(), QStringLiteral("COM53 (/dev/null) *"));
}

TEST_F(GpsDlgTest, AboutOpensFromTheMenuAndClosesWithOk) {
    CGPSDlg& dlg = OpenWindow();
    EXPECT_EQ(dlg.AboutAction().text(), QStringLiteral("&About GPS..."));
    bool seen = false;
    // The handler has to be installed before the action is triggered, and it has to press OK
    // itself. The checks after trigger() expect the dialog to have been opened and closed by then.
    WhenModalOpens<CAboutDlg>([&seen](CAboutDlg& about) {
        seen = true;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About GPS"));
        EXPECT_EQ(about.findChild<QLabel*>("version")->text(), QStringLiteral("GPS Version 0.1.3"));
        const QString licence = about.findChild<QLabel*>("licence")->text();
        EXPECT_TRUE(licence.contains(QStringLiteral("MIT"))) << qPrintable(licence);
        // Only the shape of a date is matched, four digits, two and two, so the licence text can
        // carry a new date without a change here.
        EXPECT_TRUE(licence.contains(QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"))))
            << qPrintable(licence);
        about.findChild<QPushButton*>("ok")->click();
    });
    dlg.AboutAction().trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(GpsDlgTest, EnterDoesNotEndTheWindow) {
    StartSimulator();
    CGPSDlg& dlg = OpenWindow();
    ConnectToSimulator();
    // Return and the keypad's Enter are separate keys in Qt, and a QDialog by default answers
    // either by pressing its default button. The focus on "close" is the sharpest case, because a
    // press there would drop the link.
    for (const char* focus : {"close", "hotStart", "date"}) {
        QWidget* target = Find<QWidget>(focus);
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
        EXPECT_TRUE(dlg.isVisible()) << focus;
        EXPECT_TRUE(dlg.Link().IsConnected()) << focus;
    }
    // The last key goes to the dialog itself, with no child widget to take it first.
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(messages.empty());
}

TEST_F(GpsDlgTest, EveryWayOfClosingClosesThePortFirst) {
    const struct {
        const char* name;
        std::function<void(CGPSDlg&)> close;
    } ways[] = {
        {"close box", [](CGPSDlg& dlg) { dlg.close(); }},
        {"escape", [](CGPSDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); }},
        {"cancel", [](CGPSDlg& dlg) { dlg.reject(); }},
        {"ok", [](CGPSDlg& dlg) { dlg.accept(); }},
    };
    StartSimulator();
    const std::string device = receiver.DevicePath();
    // The count is compared with this baseline because the device may already be open elsewhere in
    // the process. If it is 1 here, it must be 2 while connected and 1 again after closing.
    const int before = DescriptorsOpenOn(device);
    for (const auto& way : ways) {
        CGPSDlg& dlg = OpenWindow();
        ConnectToSimulator();
        ASSERT_EQ(DescriptorsOpenOn(device), before + 1) << way.name;
        way.close(dlg);
        EXPECT_FALSE(dlg.isVisible()) << way.name;
        EXPECT_EQ(dlg.Link().Port(), nullptr) << way.name;
        EXPECT_TRUE(dlg.Link().LinkClosed()) << way.name;
        EXPECT_FALSE(dlg.Link().ReaderRunning()) << way.name;
        EXPECT_EQ(DescriptorsOpenOn(device), before) << way.name << ": the port is still open";
        // The window is destroyed only after the checks, so the port must have been released by
        // the closing itself and not by the destructor. The next pass then starts from a new
        // window.
        window.reset();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(GpsDlgTest, TimerRefreshesTheViewOnlyWhileItIsTheActivePage) {
    StartSimulator();
    CGPSDlg& dlg = OpenWindow();
    // An empty extra page takes the front so that View is hidden while data comes in. The tab
    // widget becomes its owner.
    auto* other = new QWidget;
    dlg.Sheet().addTab(other, QStringLiteral("Other"));
    dlg.Sheet().setCurrentWidget(other);
    ConnectToSimulator();
    auto* statusLine = Find<QLabel>("statusLine");
    auto* hdop = Find<QLineEdit>("hdop");
    // Data arrives and the timer copies it, but the hidden View page is left alone.
    ASSERT_TRUE(TickUntil([&] { return dlg.Status().Display().gga.fixQuality == '1'; }));
    // The wait above has shown that the timer copied a fix, so empty widgets here mean the refresh
    // was skipped and not that data was missing.
    EXPECT_TRUE(statusLine->text().isEmpty());
    EXPECT_TRUE(hdop->text().isEmpty());
    EXPECT_TRUE(dlg.View().SkyView().Shown().satellites.empty());

    // Nothing but the page changes here; the following ticks must fill the widgets.
    dlg.Sheet().setCurrentIndex(0);
    // The first GSV cycle may still be on the line at the first tick; the plot follows by the next.
    EXPECT_TRUE(TickUntil([&] {
        return !statusLine->text().isEmpty() && !dlg.View().SkyView().Shown().satellites.empty();
    }));
    EXPECT_FALSE(hdop->text().isEmpty());
}

}  // namespace
}  // namespace orbilux::ui::test
