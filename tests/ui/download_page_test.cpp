/*
 * Drives the Download page of the main window: its first look, one full update, and the refusal
 * when an input file is absent. The tests find widgets by object name and press the page's real
 * button, then judge the result from three sides: what the page showed, what `CommandEnded`
 * reported, and what the simulated receiver took in. A window has to be open before the input
 * files are written, because writing them also sets the window's download directory.
 */
#include <gmock/gmock.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "firmware/download_sequences.h"
#include "firmware_window_fixture.h"
#include "ui/dialog_units.h"
#include "ui/download_page.h"
#include "ui/report_list.h"

namespace orbilux::ui::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using DownloadPageTest = FirmwareWindowTest;

TEST_F(DownloadPageTest, IsTheSecondPageWithItsNoteListAndFirstStatus) {
    OpenWindow();
    QTabWidget& sheet = window->Sheet();
    ASSERT_EQ(sheet.count(), 3);
    EXPECT_EQ(sheet.tabText(1), QStringLiteral("Download"));
    EXPECT_EQ(sheet.widget(1), &window->DownloadPage());
    EXPECT_EQ(Find<QLabel>("downloadNote")->text(),
              QStringLiteral("         Please put the \"flash.srec\" and \"prom.bin\" under the "
                             "same directory with the Orbilux.exe, thanks!"));
    EXPECT_EQ(Find<QPushButton>("downloadStart")->text(), QStringLiteral("Download"));
    EXPECT_EQ(Find<QLineEdit>("downloadStatus")->text(), QStringLiteral("Progress: 0 %"));
    EXPECT_TRUE(Find<QLineEdit>("downloadStatus")->isReadOnly());
    auto* bar = Find<QProgressBar>("downloadProgress");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    auto* list = Find<ReportList>("downloadMessages");
    ASSERT_EQ(list->Header().count(), 1);
    EXPECT_EQ(list->Header().model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Message"));
    // The width is laid out in dialog units, so the expected pixels come from the same conversion
    // instead of a fixed number.
    EXPECT_EQ(list->Header().sectionSize(0), DluX(200));
    // Nothing overlaps and everything lies on the page.
    const QRect page = window->DownloadPage().rect();
    const QList<QWidget*> controls = {Find<QWidget>("downloadNote"), Find<QWidget>("downloadStart"),
                                      list, Find<QWidget>("downloadStatus"), bar};
    // `j` starts after `i`, so five controls give ten pairs and none is compared with itself,
    // which would count as an overlap. geometry() is relative to the parent widget, so these
    // checks hold only while the controls are direct children of the page.
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(page.contains(controls[i]->geometry()))
            << qPrintable(controls[i]->objectName());
        for (int j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << qPrintable(controls[i]->objectName() + " / " + controls[j]->objectName());
        }
    }
}

TEST_F(DownloadPageTest, DownloadRunsThePagesUpdateIntoItsOwnListAndBar) {
    OpenConnected();
    // 20000 bytes cover two whole 8192-byte steps of the pattern and 3616 bytes of a third, so a
    // swapped or repeated step would change the image compared below.
    const std::vector<uint8_t> image = PutDownloadFiles(20000);
    auto* list = Find<QListWidget>("downloadMessages");
    auto* status = Find<QLineEdit>("downloadStatus");
    std::vector<QString> texts;
    // Both recorders are connected before the click; the widgets' final state alone could not tell
    // which texts and values came in between.
    QObject::connect(status, &QLineEdit::textChanged,
                     [&texts](const QString& text) { texts.push_back(text); });
    std::vector<int> percents;
    QObject::connect(Find<QProgressBar>("downloadProgress"), &QProgressBar::valueChanged,
                     [&percents](int value) { percents.push_back(value); });
    // The spy has to exist before the click, because WaitForEnd sees only the signals recorded by
    // it.
    QSignalSpy ended(&window->Firmware(), &FirmwareCommands::CommandEnded);

    Find<QPushButton>("downloadStart")->click();
    ASSERT_EQ(WaitForEnd(ended), std::optional<bool>(true))
        << (messages.empty() ? std::string() : messages[0].toStdString());
    EXPECT_THAT(Rows(*list), ElementsAre("Start to Download", "Rom Writing is OK!",
                                         "Software Image Download Successful"));
    EXPECT_EQ(receiver.LastImage(), image);
    EXPECT_EQ(receiver.LastLoader().name, "flash115200.srec");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), QStringLiteral("$LOADER DOWNLOAD"));
    EXPECT_EQ(texts.back(), QStringLiteral("The total bytes transferred = 20000"));
    // Searched for anywhere in the list, since the byte total replaces the percentage as the last
    // text.
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Progress: 100 %")),
              texts.end());
    ASSERT_FALSE(percents.empty());
    // valueChanged comes only when the value differs from the last one, so a bar that jumped from
    // 0 to 100 would leave a single entry here.
    EXPECT_GE(percents.size(), 50u) << "the bar hardly moved";
    EXPECT_EQ(percents.back(), 100);
    // The other front ends saw nothing of it.
    EXPECT_EQ(Find<QProgressBar>("progress")->value(), 0);
    EXPECT_TRUE(Find<QLabel>("statusText")->text().isEmpty());
    // The update borrows the link; afterwards the reader has to be running again in NMEA mode.
    EXPECT_EQ(window->Link().readerMode(), ModeNmea);
    EXPECT_TRUE(window->Link().ReaderRunning());
    EXPECT_TRUE(messages.empty());
}

TEST_F(DownloadPageTest, AMissingFileIsNamedAndNothingIsSent) {
    OpenConnected();
    for (const char* missing : {"prom.bin", "flash.srec"}) {
        SCOPED_TRACE(missing);
        messages.clear();
        // Both files are written anew in each pass, which puts back the one removed before, so
        // exactly one is absent at the click.
        PutDownloadFiles(300);
        const auto path = window->Firmware().DownloadDirectory() / missing;
        std::filesystem::remove(path);
        QSignalSpy ended(&window->Firmware(), &FirmwareCommands::CommandEnded);
        Find<QPushButton>("downloadStart")->click();
        // There is no wait: the message has to be there when click() returns.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(QString::fromStdString(path.string())))
            << qPrintable(messages[0]);
        EXPECT_THAT(Rows(*Find<QListWidget>("downloadMessages")), IsEmpty());
        EXPECT_TRUE(window->Link().ReaderRunning());
        EXPECT_FALSE(window->Link().CommandRunning());
        // A refused download counts as not started, so it reports no end either.
        EXPECT_TRUE(ended.isEmpty());
    }
    EXPECT_TRUE(receiver.ReceivedFrames().empty());
    EXPECT_EQ(receiver.LastLoader().wireBytes, 0);
}

}  // namespace
}  // namespace orbilux::ui::test
