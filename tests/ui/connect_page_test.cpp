/*
 * Tests the Connect page and its ties to the rest of the window: it shares the port and rate
 * selection with the View page, and its buttons follow the state of the link. The tests act on one
 * page, on the link or on the user interface object and then check that the Connect page, or both
 * pages, show the result. Widgets are found by object name, and the page is made current wherever
 * a test checks what is visible.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <vector>

#include "ui/connect_page.h"
#include "ui/report_list.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using ConnectPageTest = WindowTest;

TEST_F(ConnectPageTest, FollowsTheViewPageWithItsControls) {
    CGPSDlg& dlg = OpenWindow();
    QTabWidget& sheet = dlg.Sheet();
    EXPECT_EQ(sheet.tabText(1), QStringLiteral("Connect"));
    EXPECT_EQ(sheet.widget(1), &dlg.ConnectPage());
    // Widgets on a tab that is not current report themselves as not visible, so the visibility
    // checks below depend on this.
    sheet.setCurrentIndex(1);

    const std::vector<std::pair<const char*, QString>> buttons = {
        {"save", "Save"},
        {"connectOpen", "Connect"},
        {"connectClose", "Close"},
        {"autoScan", "Auto Scan"},
        {"scanPort", "Scan Port"},
        {"scanBaudrate", "Scan Baudrate"},
        {"connectHotStart", "Hot Start"},
        {"connectWarmStart", "Warm Start"},
        {"connectColdStart", "Cold Start"},
    };
    for (const auto& [name, text] : buttons) {
        auto* button = Find<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), text) << name;
    }
    // Connect and Close are shown in turn; without a link only Connect is there.
    EXPECT_TRUE(Find<QPushButton>("connectOpen")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("connectClose")->isVisible());
    EXPECT_TRUE(Find<QLineEdit>("recordPath")->isReadOnly());
    EXPECT_EQ(Find<QCheckBox>("reconnect")->text(),
              QStringLiteral("Reconnect when the receiver comes back"));
    // The accessor has to return the very widget that is on the page, hence the comparison of
    // addresses.
    EXPECT_EQ(&dlg.ConnectPage().ReconnectBox(), Find<QCheckBox>("reconnect"));
    auto* list = Find<ReportList>("connectMessages");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Header().model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Message"));
    EXPECT_EQ(Find<QComboBox>("connectPortList")->count(), 100);
    EXPECT_EQ(Find<QComboBox>("connectBaudList")->count(), 6);

    // The link's Connect rows land in the page's list, also from another thread.
    std::thread([&] { dlg.Ui().AddListRow(LogList::Connect, "Find Norvane GPS Device"); }).join();
    // The thread has ended by now, but its row reaches the list through the event loop, so the
    // test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }, 2000));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Find Norvane GPS Device"));
}

TEST_F(ConnectPageTest, SaveAndScanButtonsRunTheirHandlersOnceSet) {
    CGPSDlg& dlg = OpenWindow();
    dlg.Sheet().setCurrentWidget(&dlg.ConnectPage());
    auto* save = Find<QPushButton>("save");
    // The window hands Save to the NMEA recording; another handler replaces that one.
    EXPECT_TRUE(save->isEnabled());
    int saves = 0;
    // The counter replaces the recording handler, so the click below starts no recording.
    dlg.ConnectPage().SetSaveHandler([&] { ++saves; });
    ASSERT_TRUE(save->isEnabled());
    save->click();
    EXPECT_EQ(saves, 1);

    std::vector<ScanKind> scans;
    dlg.ConnectPage().SetScanHandler([&](ScanKind kind) { scans.push_back(kind); });
    Find<QPushButton>("autoScan")->click();
    Find<QPushButton>("scanPort")->click();
    Find<QPushButton>("scanBaudrate")->click();
    // Comparing the whole sequence shows that each button passes its own kind and fires just once.
    EXPECT_EQ(scans, (std::vector<ScanKind>{ScanKind::Auto, ScanKind::Ports, ScanKind::Rates}));

    // While a firmware update holds the link, nothing here may close it or send on it.
    const char* held[] = {"connectClose", "connectHotStart", "connectWarmStart", "connectColdStart",
                          "autoScan",     "scanPort",        "scanBaudrate"};
    // Disabled first and enabled second, so the loop also proves that the buttons come back.
    for (const bool enabled : {false, true}) {
        // The call goes to the View page, yet it has to reach the buttons of this page too.
        dlg.View().SetCommandButtonsEnabled(enabled);
        for (const char* name : held) {
            EXPECT_EQ(Find<QPushButton>(name)->isEnabled(), enabled) << name;
        }
        // Save stays usable in both passes.
        EXPECT_TRUE(save->isEnabled());
    }
}

TEST_F(ConnectPageTest, BothPagesShowOneSelectionStartingWithTheSavedOne) {
    // Written before the window opens, so that the saved selection is there at startup. Both
    // values are list indexes from 0: rate 3 is 38400.
    WriteSettings("[General]\ncomport=4\nbaudrate=3\n");
    OpenWindow();
    auto* viewPorts = Find<QComboBox>("portList");
    auto* viewRates = Find<QComboBox>("baudList");
    auto* pagePorts = Find<QComboBox>("connectPortList");
    auto* pageRates = Find<QComboBox>("connectBaudList");
    EXPECT_EQ(pagePorts->currentIndex(), 4);
    EXPECT_EQ(pageRates->currentText(), QStringLiteral("38400"));

    // Changed first on this page and then on the other, which covers both directions of the
    // coupling.
    pagePorts->setCurrentIndex(11);
    pageRates->setCurrentIndex(5);
    EXPECT_EQ(viewPorts->currentIndex(), 11);
    EXPECT_EQ(viewRates->currentText(), QStringLiteral("115200"));
    viewPorts->setCurrentIndex(2);
    viewRates->setCurrentIndex(0);
    EXPECT_EQ(pagePorts->currentIndex(), 2);
    EXPECT_EQ(pageRates->currentText(), QStringLiteral("4800"));

    // What the link selects for either page shows on both.
    window->Ui().SelectPort(LinkPage::Connect, 7);
    window->Ui().SelectBaud(LinkPage::Connect, 2);
    // SelectPort takes a port number counted from 1, so port 7 is entry 6. SelectBaud takes the
    // index itself, so 2 is 19200.
    EXPECT_EQ(viewPorts->currentIndex(), 6);
    EXPECT_EQ(pageRates->currentText(), QStringLiteral("19200"));
}

TEST_F(ConnectPageTest, ButtonsFollowTheLinkNotTheClick) {
    StartSimulator();
    CGPSDlg& dlg = OpenWindow();
    dlg.Sheet().setCurrentWidget(&dlg.ConnectPage());
    auto* open = Find<QPushButton>("connectOpen");
    auto* close = Find<QPushButton>("connectClose");
    auto* ports = Find<QComboBox>("connectPortList");

    // A port that cannot be opened leaves Connect in place.
    ports->setCurrentIndex(52);  // COM53, unassigned
    open->click();
    // Asserted before the first message is read, since an empty list has no element 0. The text
    // names port 53 for index 52.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Failed to open port 53!")))
        << qPrintable(messages[0]);
    EXPECT_TRUE(open->isVisible());
    EXPECT_FALSE(close->isVisible());
    EXPECT_TRUE(ports->isEnabled());
    EXPECT_FALSE(dlg.Link().IsConnected());

    // The page's Connect opens what both pages show.
    ports->setCurrentIndex(kSimSlot - 1);
    // The port list above is set to kSimSlot - 1 because the constant is a port number, while the
    // list counts from 0.
    Find<QComboBox>("connectBaudList")->setCurrentIndex(kSimBaudIndex);
    open->click();
    ASSERT_TRUE(dlg.Link().IsConnected());
    EXPECT_EQ(dlg.Link().PortNumber(), kSimSlot);
    EXPECT_FALSE(open->isVisible());
    EXPECT_TRUE(close->isVisible());
    // The selection is locked while the link is open, so the lists keep showing the port and rate
    // in use.
    EXPECT_FALSE(ports->isEnabled());
    EXPECT_FALSE(Find<QComboBox>("connectBaudList")->isEnabled());

    // Closed on the View page: this page shows Connect again.
    Find<QPushButton>("close")->click();
    // The click was on the View page's button; the checks that follow read this page's widgets.
    EXPECT_FALSE(dlg.Link().IsConnected());
    EXPECT_TRUE(open->isVisible());
    EXPECT_FALSE(close->isVisible());
    EXPECT_TRUE(ports->isEnabled());

    // The link's own word counts: a link dropped under the window shows Connect here too.
    open->click();
    ASSERT_TRUE(dlg.Link().IsConnected());
    // No button is clicked here: the notice alone has to switch the page back to Connect.
    dlg.Ui().LinkStateChanged(false);
    EXPECT_TRUE(open->isVisible());
    EXPECT_FALSE(close->isVisible());
}

}  // namespace
}  // namespace orbilux::ui::test
