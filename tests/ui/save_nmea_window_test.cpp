/*
 * Follows a recording from the Save button to the file on disk, through the separate window that
 * pauses, resumes and ends it. The fixture puts a fixed path in place of the file dialog, and the
 * tests compare the window's texts with the recorder's state and the real size of the file. A test
 * connects, chooses a path and saves, in that order, before it uses RecordingWindow or Button. The
 * last two tests use the same fixture for reconnecting: the stored setting, and the messages when
 * a receiver is unplugged and comes back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "link/port_map.h"
#include "support/file_text.h"
#include "ui/recording_commands.h"
#include "ui/save_nmea_window.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class RecordingWindowTest : public WindowTest {
protected:
    // Connected to the simulator, with Save choosing `name` in the test's folder.
    void OpenConnected() {
        StartSimulator();
        OpenWindow();
        ConnectToSimulator();
    }
    void ChooseOnSave(const QString& path) {
        // The path is captured by value, so the chooser stays valid after this call returns and
        // gives the same answer until another one replaces it.
        window->Recording().SetFileChooser([path] { return path; });
    }
    QString InDir(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void Save() { Find<QPushButton>("save")->click(); }
    CSavenmea* RecordingWindow() { return window->Recording().Window(); }
    // Searches inside the recording window, because button names repeat: Find with "close" gives
    // the link's Close, while this gives the one that ends the recording. A recording window must
    // be open.
    QPushButton* Button(const char* name) {
        return RecordingWindow()->findChild<QPushButton*>(QLatin1String(name));
    }
    // The window's size text once it equals the file's size, more than 0.
    bool ShowsTheFileSize(const QString& path) {
        return TickUntil([&] {
            // The size is read again on each poll because the file keeps growing. It must be above
            // 0, or the "0 Bytes" of a recording that has just begun would match an empty file.
            // file_size throws when the file does not exist, so this belongs after a successful
            // Save.
            const auto size = std::filesystem::file_size(path.toStdString());
            return size > 0 && RecordingWindow()->SizeText() == QString::number(size) + " Bytes";
        });
    }
};

TEST_F(RecordingWindowTest, SaveRecordsAndTheWindowPausesResumesAndEndsIt) {
    OpenConnected();
    const QString path = InDir("NMEA.txt");
    ChooseOnSave(path);
    Save();
    CSavenmea* recording = RecordingWindow();
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->windowTitle(), "Save nmea file");
    EXPECT_FALSE(recording->isModal());
    EXPECT_TRUE(recording->isVisible());
    EXPECT_EQ(recording->FileText(), "NMEA.txt");
    EXPECT_EQ(Find<QLineEdit>("recordPath")->text(), path);
    EXPECT_TRUE(Button("stop")->isEnabled());
    EXPECT_FALSE(Button("continue")->isEnabled());
    ASSERT_TRUE(ShowsTheFileSize(path));

    Button("stop")->click();
    EXPECT_FALSE(window->Recording().Recorder().IsRecording());
    EXPECT_TRUE(Button("continue")->isEnabled());
    EXPECT_FALSE(Button("stop")->isEnabled());
    const auto paused = std::filesystem::file_size(path.toStdString());
    // The link is still up during this wait, so a recording that had not paused would let the file
    // grow.
    QTest::qWait(400);
    EXPECT_EQ(std::filesystem::file_size(path.toStdString()), paused);

    Button("continue")->click();
    EXPECT_TRUE(window->Recording().Recorder().IsRecording());
    EXPECT_TRUE(TickUntil([&] { return std::filesystem::file_size(path.toStdString()) > paused; }));

    // The link's Close leaves the recording running.
    Find<QPushButton>("close")->click();
    EXPECT_TRUE(window->Recording().Recorder().IsRecording());

    // The window may be deleted only later, from the event loop. A QPointer becomes null when that
    // happens, while the plain pointer would be left dangling.
    QPointer<CSavenmea> gone = recording;
    Button("close")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }));
    EXPECT_EQ(RecordingWindow(), nullptr);
    EXPECT_FALSE(window->Recording().Recorder().IsOpen());
    EXPECT_THAT(messages, IsEmpty());
}

// With the box ticked the recording writes its fixes into a GPX beside the text, closed whole
// when the recording ends.
TEST_F(RecordingWindowTest, TheGpxBoxAddsATrackBesideTheRecording) {
    OpenConnected();
    auto* gpxBox = Find<QCheckBox>("recordGpx");
    ASSERT_NE(gpxBox, nullptr);
    EXPECT_FALSE(gpxBox->isChecked());
    gpxBox->setChecked(true);
    const QString path = InDir("drive.txt");
    ChooseOnSave(path);
    Save();
    // The track takes the recording's path with the extension replaced: drive.txt gives drive.gpx.
    const std::string gpx = InDir("drive.gpx").toStdString();
    EXPECT_EQ(window->Recording().Recorder().GpxPath(), gpx);
    EXPECT_TRUE(TickUntil([&] { return window->Recording().Recorder().GpxPoints() >= 2; }));
    Button("close")->click();
    EXPECT_FALSE(window->Recording().Recorder().IsOpen());
    const std::string document = orbilux::FileText(gpx);
    EXPECT_THAT(document, HasSubstr("<trkpt lat="));
    EXPECT_TRUE(document.ends_with("</gpx>\r\n"));
    EXPECT_THAT(messages, IsEmpty());

    // Unticked, the next recording has none.
    gpxBox->setChecked(false);
    ChooseOnSave(InDir("plain.txt"));
    Save();
    EXPECT_EQ(window->Recording().Recorder().GpxPath(), "");
    Button("close")->click();
    EXPECT_FALSE(std::filesystem::exists(InDir("plain.gpx").toStdString()));
}

TEST_F(RecordingWindowTest, ASecondSaveReusesTheWindowForTheNewFile) {
    OpenConnected();
    ChooseOnSave(InDir("first.txt"));
    Save();
    CSavenmea* first = RecordingWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(ShowsTheFileSize(InDir("first.txt")));
    // The first recording is paused but not closed. The second Save has to close it and bring the
    // buttons back to their running state.
    Button("stop")->click();

    ChooseOnSave(InDir("second.txt"));
    Save();
    EXPECT_EQ(RecordingWindow(), first);
    EXPECT_EQ(first->FileText(), "second.txt");
    // Read before the event loop runs again, so the size shown for the first file must already be
    // gone.
    EXPECT_EQ(first->SizeText(), "0 Bytes");
    EXPECT_TRUE(Button("stop")->isEnabled());
    EXPECT_FALSE(Button("continue")->isEnabled());
    EXPECT_TRUE(ShowsTheFileSize(InDir("second.txt")));
    // The first file is closed and no longer grows.
    const auto firstSize = std::filesystem::file_size(InDir("first.txt").toStdString());
    QTest::qWait(300);
    EXPECT_EQ(std::filesystem::file_size(InDir("first.txt").toStdString()), firstSize);
}

TEST_F(RecordingWindowTest, FilesThatCannotBeWrittenAreTold) {
    OpenConnected();
    // The folder does not exist, so creating the file fails at once, with one message and no
    // recording window.
    ChooseOnSave(QStringLiteral("/nonexistent-orbilux/x.txt"));
    Save();
    EXPECT_EQ(RecordingWindow(), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("Cannot create /nonexistent-orbilux/x.txt"));

    // On Linux, /dev/full can be opened, but writing to it fails for lack of space. The window
    // therefore appears first and the error follows with the data, which ends the recording and
    // disables both buttons.
    ChooseOnSave(QStringLiteral("/dev/full"));
    Save();
    ASSERT_NE(RecordingWindow(), nullptr);
    ASSERT_TRUE(TickUntil([&] { return messages.size() == 2; }));
    EXPECT_THAT(messages[1].toStdString(), HasSubstr("Cannot write /dev/full: No space left"));
    EXPECT_FALSE(Button("stop")->isEnabled());
    EXPECT_FALSE(Button("continue")->isEnabled());
    EXPECT_FALSE(window->Recording().Recorder().IsOpen());
}

TEST_F(RecordingWindowTest, ClosingTheMainWindowEndsTheRecording) {
    OpenConnected();
    ChooseOnSave(InDir("closing.txt"));
    Save();
    QPointer<CSavenmea> recording = RecordingWindow();
    ASSERT_TRUE(ShowsTheFileSize(InDir("closing.txt")));
    window->reject();
    // The recorder is closed by the time reject returns, while the recording window may be deleted
    // later from the event loop.
    EXPECT_FALSE(window->Recording().Recorder().IsOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return recording.isNull(); }));
}

TEST_F(RecordingWindowTest, TheCheckBoxShowsAndSavesTheReconnectSetting) {
    // Written before the window is opened, so that the window finds the setting when it starts.
    WriteSettings("[General]\nreconnect=false\n");
    OpenWindow();
    auto* box = Find<QCheckBox>("reconnect");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(window->Link().ReconnectEnabled());
    box->click();
    EXPECT_TRUE(window->Link().ReconnectEnabled());
    // The file is read while the window is still open, so the click itself must save the setting,
    // not the end of the program.
    std::ifstream file(SettingsPath());
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_THAT(text, HasSubstr("reconnect=true"));
}

TEST_F(RecordingWindowTest, AnUnpluggedReceiverIsAwaitedOnTheConnectPageAndTheStatusLine) {
    StartSimulator();
    const std::string link = dir.filePath(QStringLiteral("gps")).toStdString();
    ASSERT_TRUE(receiver.LinkTo(link));
    // The slot is mapped to the link's path and not to the receiver's own device path. The waiting
    // and the return message both name this path.
    GlobalPortMap().Assign(kSimSlot, link);
    OpenWindow();
    ConnectToSimulator();
    auto* rows = Find<QListWidget>("connectMessages");
    ASSERT_NE(rows, nullptr);
    const QString waiting = QString::fromStdString(ReceiverWaitingMessage(link));

    receiver.Unplug();
    ASSERT_TRUE(TickUntil([&] { return rows->count() == 1; }));
    EXPECT_EQ(rows->item(0)->text(), waiting);
    EXPECT_EQ(Find<QLabel>("statusLine")->text(), waiting);
    // The link still counts as connected while it waits for the receiver to return.
    EXPECT_TRUE(window->Link().IsConnected());

    ASSERT_TRUE(receiver.Replug());
    ASSERT_TRUE(TickUntil([&] { return rows->count() == 2; }));
    EXPECT_EQ(rows->item(1)->text().toStdString(), ReceiverBackMessage(link));
    EXPECT_THAT(messages, IsEmpty());
    // Neither the wait nor the return sends anything to the receiver.
    EXPECT_EQ(receiver.BytesReceived(), 0);
}

}  // namespace
}  // namespace orbilux::ui::test
