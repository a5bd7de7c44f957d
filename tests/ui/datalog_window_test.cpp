/*
 * Runs the data log commands from the window's binary page against the simulated receiver and
 * checks both ends of the exchange. A test first installs its answers to the dialogs (a dialog
 * hook, a question presenter or a file chooser), then calls Page().Run with the command's name and
 * ticks until the link reports that no command is running. Only then does it compare what the
 * window remembers or shows with the settings, log and frame counts held by the receiver. Log
 * reads are followed through the wait window and the ReadEnded signal instead.
 */
#include <gmock/gmock.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <iterator>

#include "datalog/log_commands.h"
#include "protocol/message_ids.h"
#include "ui/binary_page.h"
#include "ui/datalog_commands.h"
#include "ui/set_filter_dialog.h"
#include "ui/wait_read_log.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using Bytes = std::vector<uint8_t>;

class DataLogWindowTest : public WindowTest {
protected:
    // The wait windows the commands open, as they open.
    void Watch(DataLogCommands& commands) {
        // Must be connected before Run, because the window is already open when Run returns.
        // QPointer turns null when its window is deleted, which lets a test wait for that moment.
        QObject::connect(&commands, &DataLogCommands::WaitWindowOpened,
                         [this](CWaitReadLog* w) { opened.emplace_back(w); });
    }
    std::vector<QPointer<CWaitReadLog>> opened;
    std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    CBinary& Page() { return window->BinaryPage(); }
    int FramesWithId(uint8_t id) const { return receiver.FramesReceived(id); }
    static Bytes Contents(const std::string& path) {
        // Binary mode keeps the bytes as they were written. A file that cannot be opened gives an
        // empty vector, so the size checks of the callers fail.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WaitForCommand() {
        // A failed ASSERT returns from this helper only; the test is marked as failed but its body
        // goes on.
        ASSERT_TRUE(TickUntil([this] { return !window->Link().CommandRunning(); }));
    }
};

TEST(SetFilterDialogTest, TypedLimitsTakeTheirLeadingNumberHeldAt32Bits) {
    const std::pair<const char*, int32_t> cases[] = {
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"  -7", -7},
        {"+15", 15},
        {"5000000000", 2147483647},
        {"-5000000000", INT32_MIN},
        {"2147483647", 2147483647},
        {"3.9", 3},
    };
    // Reading stops at the first character that cannot continue an integer, so "3.9" gives 3 and
    // "12abc" gives 12. Text with no leading number gives 0, and 5000000000 is held at the largest
    // 32-bit value, 2147483647.
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(TypedLimit(QString::fromUtf8(text)), value) << text;
    }
}

TEST_F(DataLogWindowTest, SettingsDialogOpensOnTheLastSetValuesAndSetSendsThem) {
    OpenWindow();
    StartSimulator();
    ConnectToSimulator();
    DataLogCommands& commands = window->DataLog();
    // First opening: the initial settings; Set with typed values.
    commands.SetDialogHook([](CSetFilterDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Log Configure Control"));
        auto* maxTime = dialog.findChild<QLineEdit*>(QStringLiteral("maxTime"));
        auto* minTime = dialog.findChild<QLineEdit*>(QStringLiteral("minTime"));
        auto* maxSpeed = dialog.findChild<QLineEdit*>(QStringLiteral("maxSpeed"));
        auto* dataLog = dialog.findChild<QComboBox*>(QStringLiteral("dataLog"));
        auto* fifo = dialog.findChild<QComboBox*>(QStringLiteral("fifoMode"));
        // findChild gives null for an unknown name, so all the fields are checked before one is
        // used.
        ASSERT_TRUE(maxTime && minTime && maxSpeed && dataLog && fifo);
        EXPECT_EQ(maxTime->text(), QStringLiteral("3600"));
        EXPECT_EQ(minTime->text(), QStringLiteral("5"));
        EXPECT_EQ(dataLog->currentText(), QStringLiteral("Disable"));
        EXPECT_EQ(fifo->currentText(), QStringLiteral("LOG FIFO CIRCULAR"));
        // Text that needs conversion shows that the dialog applies the TypedLimit rules: 12 and
        // 2147483647 are expected on both sides below.
        minTime->setText(QStringLiteral("12abc"));
        maxSpeed->setText(QStringLiteral("5000000000"));
        // Both lists are moved off their opening entries. Entry 1 must arrive as dataLogEnable 1,
        // and entry 0, LOG FIFO ONEWAY, as fifoMode 0.
        dataLog->setCurrentIndex(1);
        fifo->setCurrentIndex(0);
        dialog.Set();
    });
    Page().Run(QStringLiteral("DataLog - log configure"));
    WaitForCommand();
    EXPECT_EQ(commands.Filter().minTime, 12);
    EXPECT_EQ(commands.Filter().maxSpeed, 2147483647);
    EXPECT_EQ(receiver.LogFilter().minTime, 12);
    EXPECT_EQ(receiver.LogFilter().maxSpeed, 2147483647);
    EXPECT_EQ(receiver.LogFilter().dataLogEnable, 1);
    EXPECT_EQ(receiver.LogFilter().fifoMode, 0);
    EXPECT_EQ(FramesWithId(MsgLogConfigure), 1);

    // Second opening: the values last set; Cancel sends nothing and keeps them.
    commands.SetDialogHook([](CSetFilterDlg& dialog) {
        auto* minTime = dialog.findChild<QLineEdit*>(QStringLiteral("minTime"));
        auto* fifo = dialog.findChild<QComboBox*>(QStringLiteral("fifoMode"));
        EXPECT_EQ(minTime->text(), QStringLiteral("12"));
        EXPECT_EQ(fifo->currentText(), QStringLiteral("LOG FIFO ONEWAY"));
        // A changed value makes the cancel visible: if 99 were kept, the filter check below would
        // no longer find 12.
        minTime->setText(QStringLiteral("99"));
        dialog.reject();
    });
    Page().Run(QStringLiteral("DataLog - log configure"));
    WaitForCommand();
    EXPECT_EQ(commands.Filter().minTime, 12);
    // Still the one frame from the first opening.
    EXPECT_EQ(FramesWithId(MsgLogConfigure), 1);
    // A command given up in its dialog must leave the link reading as before.
    EXPECT_TRUE(window->Link().ReaderRunning());
}

TEST_F(DataLogWindowTest, ClearAsksFirstAndStatusShowsItsRows) {
    OpenWindow();
    StartSimulator();
    ConnectToSimulator();
    std::vector<QString> questions;
    Answer answer = Answer::No;
    // The presenter captures answer by reference, so the later change to Yes takes effect without
    // installing it again.
    window->Ui().SetQuestionPresenter([&](const QString& text) {
        questions.push_back(text);
        return answer;
    });
    Page().Run(QStringLiteral("DataLog - log clear"));
    WaitForCommand();
    EXPECT_EQ(questions.size(), 1u);
    // The question was put once and declined, so no clear frame may have reached the receiver.
    EXPECT_EQ(FramesWithId(MsgLogClear), 0);
    answer = Answer::Yes;
    Page().Run(QStringLiteral("DataLog - log clear"));
    WaitForCommand();
    EXPECT_EQ(FramesWithId(MsgLogClear), 1);
    EXPECT_TRUE(receiver.LogContents().empty());

    Page().Run(QStringLiteral("DataLog - log status"));
    WaitForCommand();
    auto& rows = *Page().findChild<QListWidget*>(QStringLiteral("binaryResponses"));
    // The rows may come after the command has ended, so they get a wait of their own.
    ASSERT_TRUE(TickUntil([&] { return rows.count() >= 7; }));
    // Counted from the end, because earlier commands may have left rows in the list. The heading
    // is the seventh row from the last and the sector count follows it.
    EXPECT_EQ(rows.item(rows.count() - 7)->text(),
              QStringLiteral("-----------------  Log Status  -----------------"));
    EXPECT_EQ(rows.item(rows.count() - 6)->text(), QStringLiteral("Circular Sector left: 128"));
}

TEST_F(DataLogWindowTest, ReadShowsTheWaitWindowAndItsCancelStopsTheRead) {
    OpenWindow();
    sim::SimOptions options = FastReceiver();
    // Set before the simulator starts, since the options are handed over there. The stall holds
    // the read open long enough for Cancel to be clicked.
    options.logFault = *sim::ParseLogFault("stall:2");
    StartSimulator(options);
    ConnectToSimulator();
    DataLogCommands& commands = window->DataLog();
    const std::string path = Path("Data.log");
    commands.SetSaveFileChooser([&] { return QString::fromStdString(path); });
    Watch(commands);
    QSignalSpy ended(&commands, &DataLogCommands::ReadEnded);
    Page().Run(QStringLiteral("DataLog - log read"));
    // Checked without ticking: Run returns with the wait window open while the read goes on in
    // later ticks.
    ASSERT_EQ(opened.size(), 1u);
    QPointer<CWaitReadLog> wait = opened.front();
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->windowTitle(), QStringLiteral("Wait for Log Read"));
    // Two frames came, then the receiver stalls: the counter shows the third awaited.
    ASSERT_TRUE(
        TickUntil([&] { return wait->Text() == QStringLiteral("Retrieve Log data #3 entry"); }));
    QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    ASSERT_TRUE(TickUntil([&] { return ended.count() == 1; }));
    // The signal's first argument tells how the read ended, as the number of a LogReadEnd value.
    EXPECT_EQ(ended.front().at(0).toInt(), static_cast<int>(LogReadEnd::Cancelled));
    // What came before the stall stays in the file after the cancel: 512 bytes from two frames.
    EXPECT_EQ(Contents(path).size(), 512u);
    // Ordinary traffic must be able to go on after a cancel, so the receiver has to be at 9600
    // with the reader running.
    EXPECT_EQ(receiver.LineRate(), 9600);
    EXPECT_TRUE(window->Link().ReaderRunning());
    EXPECT_TRUE(TickUntil([&] { return wait.isNull(); }));
}

TEST_F(DataLogWindowTest, AReadToItsEndSaysSoAndAFileDialogCancelSendsNothing) {
    OpenWindow();
    StartSimulator();
    ConnectToSimulator();
    DataLogCommands& commands = window->DataLog();
    // An empty path is how the chooser reports a cancelled file dialog; the command then ends
    // before a read frame is sent.
    commands.SetSaveFileChooser([] { return QString(); });
    Page().Run(QStringLiteral("DataLog - log read"));
    WaitForCommand();
    EXPECT_EQ(FramesWithId(MsgLogRead), 0);

    const std::string path = Path("Drive.log");
    commands.SetSaveFileChooser([&] { return QString::fromStdString(path); });
    Watch(commands);
    QSignalSpy ended(&commands, &DataLogCommands::ReadEnded);
    Page().Run(QStringLiteral("DataLog - log read"));
    ASSERT_EQ(opened.size(), 1u);
    QPointer<CWaitReadLog> wait = opened.front();
    // The window goes away by itself, so the pointer is tested on each tick before the text is
    // read.
    ASSERT_TRUE(TickUntil(
        [&] { return !wait.isNull() && wait->Text() == QString::fromUtf8(kLogReadDoneText); }));
    ASSERT_TRUE(TickUntil([&] { return ended.count() == 1; }));
    EXPECT_EQ(ended.front().at(0).toInt(), static_cast<int>(LogReadEnd::EndFrame));
    const Bytes log = receiver.LogContents();
    const Bytes saved = Contents(path);
    // The file is longer than the log, so only its leading part is compared with the receiver's
    // contents.
    ASSERT_GT(saved.size(), log.size());
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<long>(log.size())), log);
    EXPECT_TRUE(TickUntil([&] { return wait.isNull(); }));
    auto& rows = *Page().findChild<QListWidget*>(QStringLiteral("binaryResponses"));
    // The count is tested first because an empty list has no last item to read.
    EXPECT_TRUE(TickUntil([&] {
        return rows.count() > 0 &&
               rows.item(rows.count() - 1)->text() == QString::fromUtf8(kLogReadSuccessRow);
    }));
}

}  // namespace
}  // namespace orbilux::ui::test
