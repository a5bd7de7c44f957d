/*
 * Tests the ephemeris commands from the wait window and the file dialog up to a whole Get and Set
 * against the simulated receiver. Get writes the receiver's records to a file, Set sends that same
 * file back, and so the second half of the long test depends on the first. Signal spies and hooks
 * stand in for the user, and waits run the event loop wherever a result arrives after the call
 * that caused it.
 */
#include <gmock/gmock.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <iterator>
#include <thread>

#include "ephemeris/ephemeris_transfer.h"
#include "protocol/message_ids.h"
#include "ui/binary_page.h"
#include "ui/ephemeris_commands.h"
#include "ui/ephems_dialog.h"
#include "ui/wait_read_log.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file in binary mode, so no byte is translated. A file that cannot be opened
// gives an empty result, the same as an empty file.
Bytes Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<QString> Rows(const QListWidget& list) {
    std::vector<QString> rows;
    for (int i = 0; i < list.count(); ++i) {
        rows.push_back(list.item(i)->text());
    }
    return rows;
}

// Adds paths inside the test's temporary directory and the Binary page's response list.
// Responses() dereferences what it finds, so the window must be open first.
class EphemerisWindowTest : public WindowTest {
protected:
    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    QListWidget& Responses() { return *Find<QListWidget>("binaryResponses"); }
};

TEST_F(EphemerisWindowTest, WaitWindowFollowsItsCommand) {
    OpenWindow();
    // The test keeps a share of the signals and plays the command's part itself with Finish() and
    // RequestClose().
    auto command = std::make_shared<CommandWindowSignals>();
    // A QPointer turns null when its window is deleted, which lets the test watch the deletion
    // without holding a dangling pointer.
    QPointer<CWaitReadLog> wait =
        ShowWaitWindow(window->Ui(), window.get(), command, QStringLiteral("Wait for it"));
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->windowTitle(), QStringLiteral("Wait for it"));
    EXPECT_EQ(wait->Text(), QString::fromUtf8(CWaitReadLog::kFirstText));
    EXPECT_TRUE(command->IsOpened());

    // A worker's texts reach it through the user interface.
    std::thread([this] {
        // join() only ends the worker. The text may reach the window later, once this thread's
        // event loop runs, hence the wait below.
        window->Ui().SetStatusText(ProgressSink::WaitWindow, "Retrieve Satellite ID # 3 Ephemeris");
    }).join();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return wait->Text() == QStringLiteral("Retrieve Satellite ID # 3 Ephemeris"); }));

    // Cancel tells the command and hides the window; it stays until the command ends.
    QSignalSpy cancelled(wait.data(), &CWaitReadLog::CancelPressed);
    wait->findChild<QPushButton*>("cancel")->click();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(command->CancelRequested());
    EXPECT_FALSE(wait->isVisible());
    // Three poll periods go by without Finish(), enough for a window that wrongly goes away on
    // cancel alone to be noticed.
    QTest::qWait(3 * CWaitReadLog::kPollMs);
    EXPECT_TRUE(wait);
    command->Finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wait.isNull(); }));

    // The command closes the next one itself.
    auto second = std::make_shared<CommandWindowSignals>();
    QPointer<CWaitReadLog> again = ShowWaitWindow(window->Ui(), window.get(), second, "x");
    ASSERT_TRUE(again);
    second->RequestClose();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !again->isVisible(); }));
    // A close asked for by the command must not look like the user's cancel.
    EXPECT_FALSE(second->CancelRequested());
    second->Finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.isNull(); }));
    // A command that ended before its window came up gets none.
    EXPECT_EQ(ShowWaitWindow(window->Ui(), window.get(), second, "x"), nullptr);
}

TEST_F(EphemerisWindowTest, GetDialogChecksItsFileBeforeClosing) {
    OpenWindow();
    CEphems dialog(window->Ui(), window.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Get Ephemeris"));
    auto* list = dialog.findChild<QComboBox*>("svList");
    ASSERT_EQ(list->count(), 33);
    EXPECT_EQ(list->itemText(0), QStringLiteral("All SVs"));
    EXPECT_EQ(list->itemText(32), QStringLiteral("SV #32"));
    EXPECT_EQ(dialog.Selector(), 0);
    auto* edit = dialog.findChild<QLineEdit*>("ephemerisFile");
    EXPECT_TRUE(edit->isReadOnly());

    // No file has been chosen yet, so Set() reports that and leaves the dialog open. Rejected is
    // also a QDialog's initial result, so the check says only that the dialog was not accepted.
    dialog.Set();
    EXPECT_EQ(messages, std::vector<QString>{QString::fromUtf8(kNoEphemerisFileMessage)});
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    QString offered;
    QString answer = QString::fromStdString(Path("mine.log"));
    // `answer` is captured by reference, so each later assignment decides what the next
    // ChooseFile() returns; an empty string plays a cancelled choice.
    dialog.SetFileChooser([&](const QString& initial) {
        offered = initial;
        return answer;
    });
    dialog.ChooseFile();
    EXPECT_EQ(offered, QStringLiteral("Ephemeris.log"));
    EXPECT_EQ(edit->text(), answer);
    // A cancelled choice keeps the file the edit shows.
    answer.clear();
    dialog.ChooseFile();
    EXPECT_EQ(dialog.Path(), QString::fromStdString(Path("mine.log")));
    EXPECT_EQ(edit->text(), dialog.Path());

    answer = QString::fromStdString(Path("no-such-folder/eph.log"));
    dialog.ChooseFile();
    // The bad folder is to be reported by Set(), so messages from before that call are dropped.
    messages.clear();
    dialog.Set();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("no-such-folder")));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    answer = QString::fromStdString(Path("eph.log"));
    dialog.ChooseFile();
    // Entry 0 is "All SVs", so the index equals the satellite number: 32 satellites and that entry
    // make the 33 above, and index 7 gives selector 7.
    list->setCurrentIndex(7);
    dialog.Set();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Selector(), 7);
    // An accepted dialog must have a file ready to hand over.
    EXPECT_NE(dialog.TakeFile(), nullptr);
}

TEST_F(EphemerisWindowTest, MenuAndPageGetThenSetAgainstTheReceiver) {
    StartSimulator();
    OpenWindow();
    EphemerisCommands& commands = window->Ephemeris();
    ASSERT_NE(commands.GetAction(), nullptr);
    EXPECT_TRUE(commands.GetAction()->isEnabled());
    EXPECT_TRUE(commands.SetAction()->isEnabled());
    // The window gives AGPS the FTP dialog.
    EXPECT_TRUE(commands.AgpsAction()->isEnabled());

    // No link: refused before any dialog.
    EXPECT_TRUE(window->BinaryPage().Run(QStringLiteral("Get Ephemeris Data")));
    EXPECT_EQ(messages, std::vector<QString>{QString::fromUtf8(kNoLinkMessage)});
    messages.clear();

    ConnectToSimulator();
    const std::string path = Path("eph.log");
    // The hook fills in the dialog as a user would, and has to be set before the command runs. It
    // keeps a reference to `path`, which therefore must live as long as the hook may be called.
    commands.SetDialogHook([&](CEphems& dialog) {
        dialog.SetFileChooser([&](const QString&) { return QString::fromStdString(path); });
        dialog.ChooseFile();
        dialog.Set();
    });
    QSignalSpy opened(&commands, &EphemerisCommands::WaitWindowOpened);
    QSignalSpy got(&commands, &EphemerisCommands::GetEnded);
    EXPECT_TRUE(window->BinaryPage().Run(QStringLiteral("Get Ephemeris Data")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.count() == 1; }, 15000));
    EXPECT_EQ(got[0][0].toInt(), static_cast<int>(EphemerisEnd::Done));
    // Get counts all 32 satellites, whereas Set further down counts only the records that are not
    // empty.
    EXPECT_EQ(got[0][1].toInt(), 32);
    ASSERT_EQ(opened.count(), 1);
    QPointer<CWaitReadLog> wait = opened[0][0].value<CWaitReadLog*>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wait.isNull(); }));
    Bytes expected;
    // The file must hold the records back to back in the receiver's order, empty ones included,
    // with nothing between them.
    for (const auto& record : receiver.Ephemeris()) {
        expected.insert(expected.end(), record.bytes.begin(), record.bytes.end());
    }
    EXPECT_EQ(Contents(path), expected);
    // The row may come after GetEnded, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Responses().count() == 1; }));
    EXPECT_EQ(Rows(Responses()), std::vector<QString>{QString::fromUtf8(kGetEphemerisSuccessRow)});
    EXPECT_TRUE(window->Link().ReaderRunning());
    EXPECT_EQ(receiver.LineRate(), 9600);

    // The menu's Set sends the file back, one frame per full record.
    commands.SetOpenFileChooser([&] { return QString::fromStdString(path); });
    QSignalSpy set(&commands, &EphemerisCommands::SetEnded);
    commands.SetAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return set.count() == 1; }, 15000));
    EXPECT_EQ(set[0][0].toInt(), static_cast<int>(EphemerisEnd::Done));
    // Counts the records that are not empty; both the number Set reports and the frames the
    // receiver saw must match it.
    int full = 0;
    for (const auto& record : receiver.Ephemeris()) {
        full += record.IsEmpty() ? 0 : 1;
    }
    EXPECT_EQ(set[0][1].toInt(), full);
    EXPECT_EQ(receiver.FramesReceived(MsgSetEphemeris), full);

    // A file of the wrong size is refused before anything is sent.
    const std::string wrong = Path("wrong.log");
    std::ofstream(wrong, std::ios::binary) << std::string(87, 'x');
    commands.SetOpenFileChooser([&] { return QString::fromStdString(wrong); });
    commands.SetEphemerisData();
    EXPECT_EQ(messages, std::vector<QString>{QString::fromUtf8(kEphemerisFormatWrongMessage)});
    // The receiver's count covers the whole test, so an unchanged `full` means the refused file
    // added no frame.
    EXPECT_EQ(receiver.FramesReceived(MsgSetEphemeris), full);
    EXPECT_TRUE(window->Link().ReaderRunning());

    // The AGPS hook turns on both ways in.
    int agps = 0;
    commands.SetAgpsHandler([&agps] { ++agps; });
    EXPECT_TRUE(commands.AgpsAction()->isEnabled());
    commands.AgpsAction()->trigger();
    EXPECT_TRUE(window->BinaryPage().Run(QStringLiteral("AGPS")));
    // One call from the menu action and one from the page's command make two.
    EXPECT_EQ(agps, 2);
}

}  // namespace
}  // namespace orbilux::ui::test
