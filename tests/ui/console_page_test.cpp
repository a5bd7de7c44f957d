/*
 * Drives the console tab of the real window against a simulated receiver and checks what its rows,
 * kind filter and buttons do. Traffic first lands in the store behind window->Console(), and the
 * page's timer drains it into Model(), which the table shows through Shown(). Each test therefore
 * starts the simulator, opens the window, connects, and then waits with qWaitFor so that the timer
 * can run. The pause test depends on store and view being separate: it compares their sizes while
 * only one of them may grow.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

#include "tools/console_rows.h"
#include "ui/console_page.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

// The accessors go through window, so they can be used only after OpenWindow().
class ConsolePageTest : public WindowTest {
protected:
    CConsole& Page() { return window->ConsolePage(); }
    ConsoleModel& Model() { return Page().Model(); }

    // The view's rows in arrival order, first to last.
    std::vector<ConsoleRow> Rows() {
        // Built as a copy, so indexes found earlier can be checked against a list that later
        // traffic does not change.
        std::vector<ConsoleRow> rows;
        for (int i = 0; i < Model().rowCount(); ++i) {
            rows.push_back(Model().Row(i));
        }
        return rows;
    }
    // The view's index of the first row from `from` on that `match` accepts; -1 when none.
    int FindRow(int from, const std::function<bool(const ConsoleRow&)>& match) {
        // A negative start is raised to 0, so a caller may pass the result of a failed search plus
        // or minus one.
        for (int i = std::max(from, 0); i < Model().rowCount(); ++i) {
            if (match(Model().Row(i))) {
                return i;
            }
        }
        return -1;
    }
    // The kind and the text must agree: kind GPGGA passes only with text that begins "$GPGGA,".
    // Binary rows such as the ACK fail on the kind.
    static bool IsSentence(const ConsoleRow& row) {
        return row.direction == TrafficDirection::FromReceiver && row.kind.starts_with("GP") &&
               row.text.starts_with("$" + row.kind + ",");
    }
};

TEST_F(ConsolePageTest, ShowsSentencesThenTheHotStartAndItsAckInOrder) {
    StartSimulator();
    CGPSDlg& dlg = OpenWindow();
    QTabWidget& sheet = dlg.Sheet();
    // The last tab, after the others.
    EXPECT_EQ(sheet.indexOf(&Page()), sheet.count() - 1);
    EXPECT_EQ(sheet.tabText(sheet.count() - 1), QStringLiteral("Console"));
    ConnectToSimulator();
    // Rows reach the page through its own timer only: these waits run the event loop, not Drain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FindRow(0, IsSentence) >= 0; }, 5000));
    Find<QPushButton>("hotStart")->click();
    // Declared outside the wait, so that the values of its last poll can index the rows below.
    int sent = -1;
    int ack = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each poll searches again from the first row. While nothing has been sent, sent is -1
            // and the ACK search starts at 0, but the final condition still refuses that result.
            sent = FindRow(0, [](const ConsoleRow& row) {
                return row.direction == TrafficDirection::ToReceiver;
            });
            ack = FindRow(sent + 1,
                          [](const ConsoleRow& row) { return row.text.starts_with("A0 A1"); });
            // Starting each search after the previous hit proves the order: command, then ACK,
            // then a further sentence, which shows that NMEA still flows after the command.
            return sent >= 0 && ack >= 0 && FindRow(ack + 1, IsSentence) >= 0;
        },
        10000));
    const std::vector<ConsoleRow> rows = Rows();
    EXPECT_EQ(rows[sent].kind, "MsgSystemRestart 0x01");
    EXPECT_TRUE(rows[sent].text.starts_with("A0 A1 00 0F 01 01")) << rows[sent].text;
    EXPECT_EQ(rows[ack].direction, TrafficDirection::FromReceiver);
    EXPECT_EQ(rows[ack].kind, "ACK 0x83");
    // 83 is the id named in the kind, 01 that of the command being answered, and 82 equals 83 xor
    // 01.
    EXPECT_EQ(rows[ack].text, "A0 A1 00 02 83 01 82");
    EXPECT_GE(FindRow(0, IsSentence), 0);
    EXPECT_LT(FindRow(0, IsSentence), sent);
    for (size_t i = 1; i < rows.size(); ++i) {
        // Sequence numbers must rise strictly, while times may repeat because two rows can arrive
        // within one millisecond.
        EXPECT_GT(rows[i].sequence, rows[i - 1].sequence);
        EXPECT_GE(rows[i].ms, rows[i - 1].ms);
    }
    EXPECT_TRUE(messages.empty());

    // The kind filter leaves the ACK alone; the formatted line is what Copy and Save write.
    auto* kind = Find<QComboBox>("consoleKind");
    // findText gives -1 for a missing entry, so at least 1 means the kind is listed after the
    // first entry.
    ASSERT_GE(kind->findText(QStringLiteral("ACK 0x83")), 1);
    kind->setCurrentText(QStringLiteral("ACK 0x83"));
    EXPECT_EQ(Page().Shown().rowCount(), 1);
    EXPECT_EQ(Page().ShownText().toStdString(), FormatConsoleRow(rows[ack]) + "\n");
    kind->setCurrentText(QLatin1String(CConsole::kAllKinds));
    EXPECT_EQ(Page().Shown().rowCount(), Model().rowCount());
}

TEST_F(ConsolePageTest, PauseHoldsTheViewWhileTheStoreFillsThenCopySaveAndClear) {
    StartSimulator();
    OpenWindow();
    ConnectToSimulator();
    // Ten rows guarantee that rows 1 and 3, selected further down, exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model().rowCount() >= 10; }, 5000));
    auto* pause = Find<QPushButton>("consolePause");
    pause->click();
    const int held = Model().rowCount();
    const size_t stored = window->Console().Size();
    // The wait watches the store, since the view must stand still here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Console().Size() >= stored + 5; }, 5000));
    // Two timer periods give a drain the chance to happen; without them the view could look paused
    // merely because no drain was due.
    QTest::qWait(2 * CConsole::kDrainPeriodMs);
    EXPECT_EQ(Model().rowCount(), held);
    pause->click();
    // No event loop runs between the click and this check, so resuming has to drain at once and
    // not at the next timer tick.
    EXPECT_GE(static_cast<size_t>(Model().rowCount()), stored + 5);

    // Copy: the selected rows, in arrival order, whichever was picked first.
    auto* table = Find<QTableView>("consoleRows");
    table->selectionModel()->select(table->model()->index(3, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(table->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Find<QPushButton>("consoleCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              FormatConsoleRow(Model().Row(1)) + "\n" + FormatConsoleRow(Model().Row(3)) + "\n");

    // Save: every row shown, one a line; a file that cannot be made gets a message.
    pause->click();
    const QString path = dir.filePath(QStringLiteral("console.txt"));
    Page().SetChooseFile([&] { return path; });
    Find<QPushButton>("consoleSave")->click();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(saved.readAll()).split(QLatin1Char('\n'));
    // Every row ends in a newline, so splitting gives one empty part more: 10 rows make 11 parts.
    ASSERT_EQ(lines.size(), Model().rowCount() + 1);
    EXPECT_EQ(lines.back(), QString());
    EXPECT_EQ(lines[0].toStdString(), FormatConsoleRow(Model().Row(0)));
    EXPECT_EQ(lines[lines.size() - 2].toStdString(),
              FormatConsoleRow(Model().Row(Model().rowCount() - 1)));
    // The parent folders do not exist, so the file cannot be created.
    EXPECT_FALSE(Page().SaveTo(dir.filePath(QStringLiteral("no/such/folder/console.txt"))));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Cannot create ")))
        << qPrintable(messages[0]);
    pause->click();

    // Clear empties the view and the store; what comes next is newer than anything cleared.
    const uint64_t lastBefore = window->Console().Rows().back().sequence;
    Find<QPushButton>("consoleClear")->click();
    EXPECT_EQ(Model().rowCount(), 0);
    for (const ConsoleRow& row : window->Console().Rows()) {
        EXPECT_GT(row.sequence, lastBefore);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model().rowCount() > 0; }, 5000));
    EXPECT_GT(Model().Row(0).sequence, lastBefore);
}

}  // namespace
}  // namespace orbilux::ui::test
