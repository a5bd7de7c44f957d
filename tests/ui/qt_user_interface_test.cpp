/*
 * Checks how QtUserInterface carries calls from worker threads to the GUI thread, which here is
 * the thread running the test. Display calls and messages are queued and return at once, while a
 * question holds its worker until an answer exists. Queued work runs only when the test lets the
 * event loop run, so each test controls when that happens.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <future>
#include <thread>

#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using namespace std::chrono_literals;

using QtUserInterfaceTest = WindowTest;

TEST_F(QtUserInterfaceTest, CallsFromAWorkerAreAppliedOnTheGuiThreadOnly) {
    OpenWindow();
    QtUserInterface& ui = window->Ui();
    QThread* presentedOn = nullptr;
    ui.SetMessagePresenter([&](const QString& text) {
        presentedOn = QThread::currentThread();
        messages.push_back(text);
    });
    std::thread worker([&ui] {
        ui.SetViewField(ViewField::Time, "7:8:9");
        ui.SetViewField(ViewField::Status, "Position fix 3D.");
        ui.SetStatusText(ProgressSink::View, "Erasing flash");
        ui.SetProgress(ProgressSink::View, 30);
        ui.LinkStateChanged(true);
        ui.ShowMessage("Open uart Failed!");  // posted, so the worker goes on at once
    });
    // The join works only because none of the calls wait for the GUI thread; a blocking one would
    // deadlock here, as no events are processed meanwhile.
    worker.join();
    // Nothing has touched a widget yet: the calls wait for the GUI thread's event loop.
    EXPECT_TRUE(Find<QLineEdit>("time")->text().isEmpty());
    EXPECT_TRUE(Find<QPushButton>("connect")->isVisible());
    EXPECT_TRUE(messages.empty());

    // One pass delivers everything the worker queued, the message included.
    QApplication::processEvents();
    EXPECT_EQ(Find<QLineEdit>("time")->text(), QStringLiteral("7:8:9"));
    EXPECT_EQ(Find<QLabel>("statusLine")->text(), QStringLiteral("Position fix 3D."));
    EXPECT_EQ(Find<QLabel>("statusText")->text(), QStringLiteral("Erasing flash"));
    EXPECT_EQ(Find<QProgressBar>("progress")->value(), 30);
    EXPECT_FALSE(Find<QPushButton>("connect")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("close")->isVisible());
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Open uart Failed!")});
    EXPECT_EQ(presentedOn, QApplication::instance()->thread());
}

TEST_F(QtUserInterfaceTest, AWorkersQuestionWaitsForTheAnswerFromTheGuiThread) {
    OpenWindow();
    QtUserInterface& ui = window->Ui();
    QThread* askedOn = nullptr;
    ui.SetQuestionPresenter([&askedOn](const QString&) {
        askedOn = QThread::currentThread();
        return Answer::No;
    });
    auto answer = std::async(std::launch::async, [&ui] { return ui.AskYesNoCancel("Erase?"); });
    // qWaitFor keeps the event loop running so that the question can reach the presenter. Calling
    // get() straight away would block this thread, and the worker would wait for an answer that
    // could not come. The zero timeout merely polls the future.
    ASSERT_TRUE(QTest::qWaitFor(
        [&answer] { return answer.wait_for(0ms) == std::future_status::ready; }, 5000));
    EXPECT_EQ(answer.get(), Answer::No);
    EXPECT_EQ(askedOn, QApplication::instance()->thread());
}

TEST_F(QtUserInterfaceTest, QuestionsAreCancelledWhileTheGuiThreadWaitsForWorkers) {
    OpenWindow();
    QtUserInterface& ui = window->Ui();
    int presented = 0;
    ui.SetQuestionPresenter([&presented](const QString&) {
        ++presented;
        return Answer::Yes;
    });
    // A question already waiting when the GUI thread starts to wait.
    auto waiting = std::async(std::launch::async, [&ui] { return ui.AskYesNoCancel("First?"); });
    // No event processing here, as in a GUI thread blocked in a join.
    std::this_thread::sleep_for(50ms);
    {
        // While this object lives, questions get Cancel without the presenter, both the one
        // already pending and any new one. The presenter would have said Yes, so the answers tell
        // the two paths apart. The block ends its life before the last question is asked.
        const auto wait = ui.WaitingForWorkers();
        ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready) << "the worker still waits";
        EXPECT_EQ(waiting.get(), Answer::Cancel);
        // And one asked while it waits.
        auto late = std::async(std::launch::async, [&ui] { return ui.AskYesNoCancel("Late?"); });
        ASSERT_EQ(late.wait_for(5s), std::future_status::ready) << "the worker still waits";
        EXPECT_EQ(late.get(), Answer::Cancel);
    }
    // Lets anything the cancelled questions left in the queue run before the next one is asked.
    QApplication::processEvents();
    // Once the wait is over questions are asked again.
    auto after = std::async(std::launch::async, [&ui] { return ui.AskYesNoCancel("Again?"); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&after] { return after.wait_for(0ms) == std::future_status::ready; }, 5000));
    EXPECT_EQ(after.get(), Answer::Yes);
}

TEST_F(QtUserInterfaceTest, RowsGoToTheListAPageAttached) {
    OpenWindow();
    QtUserInterface& ui = window->Ui();
    QListWidget list;
    ui.AttachList(LogList::Connect, &list);
    std::thread worker([&ui] {
        ui.AddListRow(LogList::Connect, "Find Norvane GPS Device");
        ui.AddListRow(LogList::Binary, "nowhere to go");
    });
    worker.join();
    QApplication::processEvents();
    // The row sent to LogList::Binary must not end up in the list attached for Connect, hence
    // exactly one row.
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Find Norvane GPS Device"));
    // Called on the GUI thread, so it takes effect at once and the count can be read without
    // running the event loop.
    ui.ClearList(LogList::Connect);
    EXPECT_EQ(list.count(), 0);
}

}  // namespace
}  // namespace orbilux::ui::test
