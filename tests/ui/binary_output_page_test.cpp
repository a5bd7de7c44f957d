/*
 * Drives the real window to check two displays: the Binary Output page, which stays empty on NMEA
 * and fills once the simulated receiver is switched to binary, and the bounded Connect list, which
 * rows reach from a worker thread. Both tests wait through the event loop, because received data
 * and rows from other threads show up only when it runs.
 */
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <thread>

#include "protocol/configuration_commands.h"
#include "protocol/configuration_messages.h"
#include "ui/binary_output_page.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using BinaryOutputPageTest = WindowTest;

TEST_F(BinaryOutputPageTest, FillsOnceTheOutputTypeIsBinary) {
    StartSimulator();
    CGPSDlg& dlg = OpenWindow();
    // The tab is looked up by its page, so its position may change without breaking the test.
    const int tab = dlg.Sheet().indexOf(Find<CBinaryOutput>("binaryOutputPage"));
    ASSERT_GE(tab, 0);
    EXPECT_EQ(dlg.Sheet().tabText(tab), QStringLiteral("Binary Output"));
    const QStringList titles = {"User ECEF PVT", "User Geodetic PVT", "User Satellite Information",
                                "User Measurment Information"};
    // Object names count from 1 while the titles count from 0; the summary, field and channel
    // widgets use the same suffixes.
    for (int i = 0; i < titles.size(); ++i) {
        const auto name = "binaryOutput" + std::to_string(i + 1);
        ASSERT_NE(Find<QGroupBox>(name.c_str()), nullptr) << name;
        EXPECT_EQ(Find<QGroupBox>(name.c_str())->title(), titles[i]);
    }
    ConnectToSimulator();
    // NMEA output fills nothing.
    TickUntil([] { return false; }, 500);
    // The condition above is never true, so the wait runs its full time and gives a wrong fill the
    // chance to appear.
    EXPECT_EQ(Find<QLabel>("binaryOutputSummary2")->text(), QStringLiteral("No message yet"));

    ASSERT_TRUE(RunConfigureMessageType(dlg.Link(), Chosen(MessageTypeConfig{OutputBinary, 0})));
    // Waits for two boxes, since each fills from its own message and one may be ready before the
    // other.
    ASSERT_TRUE(TickUntil([&] {
        return Find<QLabel>("binaryOutputSummary2")->text().startsWith(QStringLiteral("Count: ")) &&
               Find<QTableWidget>("binaryOutputChannels4")->item(0, 0) != nullptr;
    }));
    const QString geodetic = Find<QLabel>("binaryOutputSummary2")->text();
    EXPECT_TRUE(geodetic.contains(QStringLiteral("Latitude: 24.78"))) << qPrintable(geodetic);
    EXPECT_TRUE(geodetic.contains(QStringLiteral("Longitude: 121.0"))) << qPrintable(geodetic);
    auto* satellites = Find<QTableWidget>("binaryOutputChannels3");
    EXPECT_EQ(satellites->rowCount(), 12);
    // A cell has no item until something fills it, so this must hold before the text is read.
    ASSERT_NE(satellites->item(0, 0), nullptr);
    EXPECT_GT(satellites->item(0, 0)->text().toInt(), 0) << "a PRN in channel 1";
    EXPECT_FALSE(Find<QLabel>("binaryOutputFields1")->text().isEmpty());
}

TEST_F(BinaryOutputPageTest, TheConnectListKeepsTheNewestRows) {
    OpenWindow();
    QListWidget list;
    window->Ui().AttachList(LogList::Connect, &list);
    std::thread worker([this] {
        for (int i = 0; i < kConnectListRows + 5; ++i) {
            window->Ui().AddListRow(LogList::Connect, std::to_string(i));
        }
    });
    // Joining ensures that every row has been handed over; processing the events then delivers
    // them to the list on this thread.
    worker.join();
    QApplication::processEvents();
    ASSERT_EQ(list.count(), kConnectListRows);
    // Rows 0 to kConnectListRows + 4 were added, five more than fit, so 0 to 4 were dropped from
    // the top.
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("5"));
    EXPECT_EQ(list.item(kConnectListRows - 1)->text(), QString::number(kConnectListRows + 4));
}

}  // namespace
}  // namespace orbilux::ui::test
