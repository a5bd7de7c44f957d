/*
 * Runs series of cold starts from the tool page against a simulated receiver and checks the table,
 * the summary, the CSV and the number of restart frames the receiver heard. A test connects,
 * chooses the run count and settle value, then clicks Start. TickUntil keeps ticking the window's
 * timer while the series advances. Whether Start is enabled tells if a series is still running.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <cstdlib>

#include "support/file_text.h"
#include "ui/demo_mode.h"
#include "ui/tool_page.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

class ToolPageTtffTest : public WindowTest {
protected:
    // A receiver that fixes at once after power-up and about a second after a cold start.
    void ConnectToColdStarter() {
        sim::SimOptions options = FastReceiver();
        // The limits of 0.4 and 2.0 s in the first test depend on this value and the jitter.
        options.ttffColdSeconds = 1.0;
        options.ttffJitterSeconds = 0.5;
        options.seed = 7;
        StartSimulator(options);
        OpenWindow();
        ConnectToSimulator();
        window->Sheet().setCurrentWidget(Tool());
    }

    void Choose(int runs, int settle) {
        Find<QComboBox>("ttffMode")->setCurrentText(QStringLiteral("cold"));
        Find<QSpinBox>("ttffRuns")->setValue(runs);
        Find<QSpinBox>("ttffSettle")->setValue(settle);
    }

    CTool* Tool() { return window->findChild<CTool*>(); }
    int RestartsHeard() const { return receiver.FramesReceived(0x01); }
    QString Summary() { return Find<QLabel>("ttffSummary")->text(); }
    bool Idle() { return Find<QPushButton>("ttffStart")->isEnabled(); }
};

TEST_F(ToolPageTtffTest, FiveColdStartsFillTheTableTheSummaryAndTheCsv) {
    ConnectToColdStarter();
    Choose(5, 1);
    Find<QPushButton>("ttffStart")->click();
    EXPECT_FALSE(Idle());
    EXPECT_TRUE(Find<QPushButton>("ttffStop")->isEnabled());
    // Five cold starts of about a second, with settling between them, can outlast TickUntil's
    // default of 10 s, hence the longer limit.
    ASSERT_TRUE(TickUntil([&] { return Idle(); }, 60000)) << qPrintable(Summary());

    auto* table = Find<QTableWidget>("ttffTable");
    ASSERT_EQ(table->rowCount(), 5);
    const auto& runs = Tool()->findChild<CTtffGroup*>()->Runs();
    ASSERT_EQ(runs.size(), 5u);
    for (int row = 0; row < 5; ++row) {
        const TtffRun& run = runs[static_cast<size_t>(row)];
        EXPECT_TRUE(run.fixed) << row;
        // One second plus or minus half of one, in whole epochs of 200 ms, from the ACK.
        EXPECT_GE(run.seconds, 0.4) << row;
        // The longest start, 1.5 s, falls in the epoch at 1.6 s, which leaves two epochs to spare.
        // The lower limit, 0.4 s, is the last whole epoch below 0.5 s.
        EXPECT_LE(run.seconds, 2.0) << row;
        EXPECT_EQ(table->item(row, 0)->text(), QString::number(row + 1));
        EXPECT_EQ(table->item(row, 2)->text(), QString::number(run.seconds, 'f', 1) + " s");
    }
    // One restart for each run, so none was sent twice.
    EXPECT_EQ(RestartsHeard(), 5);
    EXPECT_TRUE(Summary().startsWith(QStringLiteral("TTFF cold: runs 5, fixed 5, min ")))
        << qPrintable(Summary());

    const QString csv = dir.filePath(QStringLiteral("runs.csv"));
    ASSERT_TRUE(Tool()->findChild<CTtffGroup*>()->SaveCsv(csv));
    const std::string text = FileText(csv.toStdString());
    // One line more than the five runs.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;

    // The picture for the notes: `ORBILUX_TTFF_SCREENSHOT=FILE ui_tests --gtest_filter=...`.
    if (const char* path = std::getenv("ORBILUX_TTFF_SCREENSHOT")) {
        EXPECT_TRUE(SaveScreenshot(*window, QString::fromLocal8Bit(path)));
    }
}

TEST_F(ToolPageTtffTest, StopEndsTheSeriesAndSendsNoFurtherRestart) {
    ConnectToColdStarter();
    Choose(5, 0);
    Find<QPushButton>("ttffStart")->click();
    ASSERT_TRUE(TickUntil([&] { return Find<QTableWidget>("ttffTable")->rowCount() == 1; }));
    Find<QPushButton>("ttffStop")->click();
    ASSERT_TRUE(TickUntil([&] { return Idle(); }));
    const int heard = RestartsHeard();
    // The second restart may already be out when the first row appears, but a third may not.
    EXPECT_LE(heard, 2);
    EXPECT_TRUE(Summary().endsWith(QStringLiteral(" - stopped"))) << qPrintable(Summary());
    QTest::qWait(1500);
    EXPECT_EQ(RestartsHeard(), heard);
    // The interrupted run leaves no row.
    EXPECT_EQ(Find<QTableWidget>("ttffTable")->rowCount(), 1);
}

TEST_F(ToolPageTtffTest, StopWhileTheRestartIsUnansweredEndsItsRetries) {
    ConnectToColdStarter();
    Choose(3, 0);
    auto& watch = Tool()->findChild<CTtffGroup*>()->Watch();
    // Waits for a fix before the receiver goes silent, so the restart goes to a receiver known to
    // be working.
    ASSERT_TRUE(TickUntil([&] { return watch.LastFix().has_value(); }));
    receiver.SetSilent(true);
    Find<QPushButton>("ttffStart")->click();
    // The silent receiver still counts the frame, which shows that the restart went out before
    // Stop is clicked.
    ASSERT_TRUE(TickUntil([&] { return RestartsHeard() == 1; }));
    Find<QPushButton>("ttffStop")->click();
    ASSERT_TRUE(TickUntil([&] { return Idle(); }));
    EXPECT_TRUE(Summary().endsWith(QStringLiteral(" - stopped"))) << qPrintable(Summary());
    // Unstopped, the restart would go out again after each 2 s round without an answer.
    QTest::qWait(2500);
    EXPECT_EQ(RestartsHeard(), 1);
    // The link stays up and free for the next command.
    EXPECT_TRUE(window->Link().IsConnected());
    EXPECT_FALSE(window->Link().CommandRunning());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ToolPageTtffTest, StartWithoutALinkAsksForOne) {
    OpenWindow();
    Find<QPushButton>("ttffStart")->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QLatin1String(kNoLink));
    // A refused start must not leave the button disabled.
    EXPECT_TRUE(Idle());
}

}  // namespace
}  // namespace orbilux::ui::test
