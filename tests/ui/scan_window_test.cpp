/*
 * Runs the search for a receiver and checks its progress window, its result and what remains after
 * it is stopped. The fixture points the searched slots at missing devices, so a test decides what
 * can be found by mapping a slot after SetUp. ScanWith hooks the scan window, clicks a search
 * button and comes back when the search is over; the hook fills the members that a test reads
 * afterwards. The dialog's bar is tested alone, by calling Tick directly.
 */
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <thread>

#include "link/clock.h"
#include "link/port_map.h"
#include "link/port_scan.h"
#include "support/file_text.h"
#include "ui/connect_page.h"
#include "ui/demo_mode.h"
#include "ui/scan_commands.h"
#include "ui/scan_dialog.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

constexpr uint8_t kProbeId = 0x09;

// COM1-COM20 name devices that do not exist, so a search meets only the receivers a test puts
// there.
class ScanWindowTest : public WindowTest {
protected:
    void SetUp() override {
        for (int slot = 1; slot <= kScanPortCount; ++slot) {
            GlobalPortMap().Assign(slot,
                                   dir.filePath(QStringLiteral("none%1").arg(slot)).toStdString());
        }
    }
    void TearDown() override {
        // The base class cleans up while the clock is still valid. The pointer to m_fast is
        // dropped after that, before the fixture and its clock are destroyed.
        WindowTest::TearDown();
        SetClock(nullptr);
    }

    // Clicks `button` on the Connect page; `whileUp` runs every 10 ms while the scan window
    // shows. Returns once the search has ended.
    void ScanWith(const char* button, std::function<void(CScanGPSDlg&)> whileUp = {}) {
        // isVisible is true only if the parents of a widget are showing too, so the Connect page
        // must be in front for the button's state to be read in the watcher.
        window->Sheet().setCurrentWidget(&window->ConnectPage());
        window->Scans().SetWindowWatcher([this, whileUp](CScanGPSDlg& dialog) {
            ++m_windowsShown;
            m_firstStatus = dialog.StatusText();
            m_listsEnabledAtStart = Find<QPushButton>("connectOpen")->isVisible();
            if (!whileUp) {
                return;
            }
            // As a child of the dialog the timer is deleted with it, so whileUp cannot be called
            // for a dialog that is gone.
            auto* poll = new QTimer(&dialog);
            QObject::connect(poll, &QTimer::timeout, &dialog,
                             [&dialog, whileUp] { whileUp(dialog); });
            poll->start(10);
        });
        Find<QPushButton>(button)->click();
    }

    ScaledClock m_fast{10.0};
    int m_windowsShown = 0;
    QString m_firstStatus;
    bool m_listsEnabledAtStart = false;
};

TEST(ScanGpsDlg, BarCyclesInStepsOfFiveUntilTheSearchEnds) {
    bool finished = false;
    CScanGPSDlg dialog([&] { return finished; });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Scan GPS"));
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("Start to Scan GPS"));
    EXPECT_EQ(dialog.Position(), 0);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->text(),
              QStringLiteral("Cancel"));
    std::vector<int> positions;
    // Nineteen ticks lead from 5 to 95, the twentieth goes back to 0 instead of showing 100, and
    // the twenty-first starts the next round at 5.
    for (int tick = 0; tick < 21; ++tick) {
        dialog.Tick();
        positions.push_back(dialog.Position());
    }
    std::vector<int> expected;
    for (int position = 5; position <= 95; position += 5) {
        expected.push_back(position);
    }
    expected.push_back(0);
    expected.push_back(5);
    EXPECT_EQ(positions, expected);

    dialog.show();
    // The dialog's callback reads this variable by reference, so the next Tick sees the change and
    // closes the dialog as accepted.
    finished = true;
    dialog.Tick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ScanWindowTest, AutoScanClosesTheDemoLinkAndFindsTheDemoReceiver) {
    SetClock(&m_fast);
    DemoMode demo;
    OpenWindow();
    std::string error;
    ASSERT_TRUE(demo.Start(*window, error)) << error;
    ASSERT_TRUE(window->Link().IsConnected());
    ASSERT_EQ(demo.Slot(), 1);

    ScanWith("autoScan");
    EXPECT_EQ(m_windowsShown, 1);
    EXPECT_EQ(m_firstStatus, QStringLiteral("Start to Scan GPS"));
    EXPECT_TRUE(m_listsEnabledAtStart) << "the link was not closed before the search";
    ASSERT_TRUE(window->Link().IsConnected());
    EXPECT_EQ(window->Link().PortNumber(), 1);
    // Index 1 is 9600, as the text of the baud list below confirms.
    EXPECT_EQ(window->Link().BaudIndex(), 1);
    // The row for the found device reaches the list through the event loop, so pending events are
    // handled before counting.
    QCoreApplication::processEvents();
    auto* rows = Find<QListWidget>("connectMessages");
    ASSERT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->text(), QStringLiteral("Find Norvane GPS Device"));
    EXPECT_TRUE(Find<QPushButton>("connectClose")->isVisible());
    // The View page (not showing) follows too.
    EXPECT_FALSE(Find<QPushButton>("close")->isHidden());
    EXPECT_TRUE(Find<QPushButton>("connect")->isHidden());
    EXPECT_EQ(Find<QComboBox>("connectBaudList")->currentText(), QStringLiteral("9600"));
    EXPECT_TRUE(messages.empty());
    // Closed while demo still exists: the local object is destroyed at the end of the test body,
    // before TearDown runs.
    window->close();
}

TEST_F(ScanWindowTest, ASearchThatFindsNothingSaysSo) {
    OpenWindow();
    window->ConnectPage().SelectPort(5);  // its device does not exist
    ScanWith("scanBaudrate");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("Sorry! Not find Norvane GPS Device."));
    EXPECT_FALSE(window->Link().IsConnected());
}

TEST_F(ScanWindowTest, EveryWayOfStoppingEndsTheProbeAndLeavesNothing) {
    // Real time: the probe waits its full two seconds unless it is stopped.
    const struct {
        const char* name;
        std::function<void(CScanGPSDlg&)> stop;
    } ways[] = {
        {"Cancel", [](CScanGPSDlg& d) { d.findChild<QPushButton*>("cancel")->click(); }},
        {"the scan window's close box", [](CScanGPSDlg& d) { d.close(); }},
        {"the main window closes", [this](CScanGPSDlg&) { window->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // The fixture has already been set up once, so each round first tears down what is there.
        // SetUp then points the slots at missing devices again, which is why slot 1 is assigned
        // after it.
        TearDown();
        messages.clear();
        SetUp();
        // At the first rate tried, so the first probe is heard and left unanswered.
        sim::SimOptions options = FastReceiver();
        options.lineRate = 4800;
        ASSERT_TRUE(receiver.Start(options));
        // A silent receiver still counts the frames it hears, which holds the search at its first
        // probe.
        receiver.SetSilent(true);
        GlobalPortMap().Assign(1, receiver.DevicePath());
        OpenWindow();
        const std::string before = FileText(SettingsPath());

        bool stopped = false;
        ScanWith("autoScan", [&](CScanGPSDlg& dialog) {
            // The poll repeats while the window is up, so the flag makes sure that the search is
            // stopped just once. The stop waits until the probe has been heard and the window
            // names its port and rate.
            if (!stopped && receiver.FramesReceived(kProbeId) == 1 &&
                dialog.StatusText() == QStringLiteral("Scanning COM1 Baudrate 4800")) {
                stopped = true;
                way.stop(dialog);
            }
        });
        ASSERT_TRUE(stopped);
        // Longer than the rest of the search would need to send its next probe.
        QTest::qWait(300);
        EXPECT_EQ(receiver.FramesReceived(kProbeId), 1);
        EXPECT_FALSE(window->Link().IsConnected());
        EXPECT_EQ(window->Link().Port(), nullptr);
        // A stopped search must not store a port or a rate, so the settings file has to match its
        // earlier text exactly.
        EXPECT_EQ(FileText(SettingsPath()), before);
        EXPECT_TRUE(messages.empty());
    }
}

}  // namespace
}  // namespace orbilux::ui::test
