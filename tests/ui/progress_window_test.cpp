/*
 * Runs firmware downloads against the simulated receiver and follows the progress window through
 * its life: opening, showing the update, being cancelled, closing itself on success and staying up
 * after a failure. Each test connects, puts the download files in place, answers the question with
 * Yes and attaches a WindowWatch before starting the download. The watch gathers what the window
 * shows while the test waits for CommandEnded. The window may go away later than that signal, so
 * its end is awaited separately through Destroyed.
 */
#include <gmock/gmock.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "firmware/download_sequences.h"
#include "firmware_window_fixture.h"
#include "protocol/message_ids.h"
#include "ui/progress_window.h"

namespace orbilux::ui::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// What a test sees of one progress window: its state when it came up, what it showed later, and
// whether the update had ended when it went away.
struct WindowWatch {
    // A QPointer turns null when the window is deleted, which lets the tests tell a hidden window
    // from one that is gone.
    QPointer<CSIDowload> window;
    std::shared_ptr<CommandWindowSignals> update;
    int opened = 0;
    QString title;
    QString firstStatus;
    QString firstPercent;
    // Differs from the expected first value of 0, so a record that was never filled cannot pass
    // for a bar at its start.
    int firstBar = -1;
    bool upWhenOpened = false;
    bool modal = false;
    std::vector<QString> statusTexts;
    std::vector<QString> percentTexts;
    // Stays empty until the window is destroyed; false would mean that it went away while the
    // update was still running.
    std::optional<bool> finishedWhenDestroyed;
};

class ProgressWindowTest : public FirmwareWindowTest {
protected:
    void PutFiles(size_t imageSize) { m_image = PutDownloadFiles(imageSize); }

    // Records each window as it comes up; `atOpen` runs then too.
    void Watch(WindowWatch& watch, std::function<void(CSIDowload&)> atOpen = {}) {
        // Needs an open window, and must run before the download starts or the opening is missed.
        // The handlers keep a reference to `watch` and write to it even as the progress window is
        // destroyed, so it has to outlive that window.
        QObject::connect(
            &window->Firmware(), &FirmwareCommands::ProgressWindowOpened,
            [&watch, atOpen](CSIDowload* opened) {
                ++watch.opened;
                watch.window = opened;
                watch.update = opened->Signals();
                watch.title = opened->windowTitle();
                watch.firstStatus = opened->findChild<QLineEdit*>("progressStatus")->text();
                watch.firstPercent = opened->findChild<QLineEdit*>("progressPercent")->text();
                watch.firstBar = opened->findChild<QProgressBar*>("progressBar")->value();
                watch.upWhenOpened = watch.update->IsOpened() && opened->isVisible();
                watch.modal = opened->isModal();
                // Connected after the first texts have been read, so the lists hold only later
                // changes. textChanged is not emitted when the same text is set again, so repeats
                // do not appear.
                QObject::connect(
                    opened->findChild<QLineEdit*>("progressStatus"), &QLineEdit::textChanged,
                    [&watch](const QString& text) { watch.statusTexts.push_back(text); });
                QObject::connect(
                    opened->findChild<QLineEdit*>("progressPercent"), &QLineEdit::textChanged,
                    [&watch](const QString& text) { watch.percentTexts.push_back(text); });
                // The shared signals outlive the window, so they can be read as it goes.
                QObject::connect(opened, &QObject::destroyed, [&watch] {
                    watch.finishedWhenDestroyed = watch.update->Finished();
                });
                // Runs last, when the record is filled and the handlers are connected. The cancel
                // test relies on this, because its callback reads watch.window.
                if (atOpen) {
                    atOpen(*opened);
                }
            });
    }

    bool Destroyed(const WindowWatch& watch) {
        // Also true if no window ever opened, since the pointer starts out null. The tests
        // therefore check that `opened` is 1 before they call this.
        return QTest::qWaitFor([&watch] { return watch.window.isNull(); }, kEndLimitMs);
    }

    std::vector<uint8_t> m_image;
};

TEST_F(ProgressWindowTest, ComesUpAfterTheQuestionShowsTheUpdateAndClosesItselfOnSuccess) {
    OpenConnected();
    PutFiles(20000);
    std::vector<QString> questions;
    window->Ui().SetQuestionPresenter([&questions](const QString& text) {
        questions.push_back(text);
        return Answer::Yes;
    });
    WindowWatch watch;
    Watch(watch);
    // The spy has to exist before the download starts, or an early end would go unrecorded.
    QSignalSpy ended(&window->Firmware(), &FirmwareCommands::CommandEnded);

    ASSERT_TRUE(window->StartSoftwareImageDownload());
    EXPECT_THAT(questions, ElementsAre(QString::fromUtf8(kSoftwareImageDownloadQuestion)));
    // An empty result differs from true just as false does, so an update that reports no end fails
    // here too. The first message, if there is one, is printed as the reason.
    ASSERT_EQ(WaitForEnd(ended), std::optional<bool>(true))
        << (messages.empty() ? std::string() : messages[0].toStdString());
    EXPECT_EQ(receiver.LastImage(), m_image);

    ASSERT_EQ(watch.opened, 1);
    EXPECT_EQ(watch.title, QStringLiteral("Download"));
    EXPECT_EQ(watch.firstStatus, QStringLiteral("Start to Flashloader..."));
    EXPECT_EQ(watch.firstPercent, QStringLiteral("0"));
    EXPECT_EQ(watch.firstBar, 0);
    EXPECT_TRUE(watch.upWhenOpened) << "the update was not told the window is up";
    EXPECT_TRUE(watch.modal);
    // It closes and goes away by itself, and only once the update has ended.
    ASSERT_TRUE(Destroyed(watch));
    EXPECT_EQ(watch.finishedWhenDestroyed, std::optional<bool>(true));
    EXPECT_THAT(watch.statusTexts, Contains(QStringLiteral("Waiting for First Link ACK...\r\n")));
    ASSERT_FALSE(watch.statusTexts.empty());
    // The last text is compared exactly, while the earlier one only has to occur somewhere, so
    // intermediate texts can change without breaking the test.
    EXPECT_EQ(watch.statusTexts.back(), QStringLiteral("Rom Writing is OK!"));
    EXPECT_THAT(watch.percentTexts, Contains(QStringLiteral("100")));
    EXPECT_THAT(Rows(*Find<QListWidget>("downloadMessages")), ElementsAre("Waiting for Download"));
    // After the update the link must be back to reading NMEA, as a user would need to go on
    // working.
    EXPECT_EQ(window->Link().readerMode(), ModeNmea);
    EXPECT_TRUE(window->Link().ReaderRunning());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProgressWindowTest, CancelOnlyHidesTheWindowAndTheTransferGoesOn) {
    OpenConnected();
    PutFiles(20000);
    window->Ui().SetQuestionPresenter([](const QString&) { return Answer::Yes; });
    WindowWatch watch;
    bool hiddenAndKept = false;
    Watch(watch, [&hiddenAndKept, &watch](CSIDowload& opened) {
        // Cancel is pressed while the opening is still being announced. At that moment the window
        // must be invisible yet not deleted, because the running update still reports to it.
        opened.findChild<QPushButton*>("cancel")->click();
        hiddenAndKept = !opened.isVisible() && !watch.window.isNull();
    });
    QSignalSpy ended(&window->Firmware(), &FirmwareCommands::CommandEnded);

    ASSERT_TRUE(window->StartSoftwareImageDownload());
    ASSERT_EQ(WaitForEnd(ended), std::optional<bool>(true))
        << (messages.empty() ? std::string() : messages[0].toStdString());
    ASSERT_EQ(watch.opened, 1);
    EXPECT_TRUE(hiddenAndKept);
    // The receiver holding the whole image is the proof that hiding the window did not stop the
    // transfer.
    EXPECT_EQ(receiver.LastImage(), m_image);
    ASSERT_TRUE(Destroyed(watch));
    EXPECT_EQ(watch.finishedWhenDestroyed, std::optional<bool>(true));
    // The hidden window went on taking the update's texts.
    ASSERT_FALSE(watch.statusTexts.empty());
    EXPECT_EQ(watch.statusTexts.back(), QStringLiteral("Rom Writing is OK!"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProgressWindowTest, AfterAFailureTheWindowStaysUntilCancel) {
    OpenConnected();
    PutFiles(300);
    // The receiver never answers the request, so the update ends without asking to close.
    receiver.SetReply(MsgSoftwareImageDownload, sim::SimReceiver::Reply::Silent);
    window->Ui().SetQuestionPresenter([](const QString&) { return Answer::Yes; });
    WindowWatch watch;
    Watch(watch);
    QSignalSpy ended(&window->Firmware(), &FirmwareCommands::CommandEnded);

    ASSERT_TRUE(window->StartSoftwareImageDownload());
    ASSERT_EQ(WaitForEnd(ended), std::optional<bool>(false));
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Timeout: GPS device no response.")});
    ASSERT_EQ(watch.opened, 1);
    // The update counts as finished after a failure as well, so a window that is still up below is
    // not just waiting for its end.
    ASSERT_TRUE(watch.update->Finished());
    // Several polls later it is still up.
    QTest::qWait(5 * CSIDowload::kPollMs);
    ASSERT_FALSE(watch.window.isNull());
    EXPECT_TRUE(watch.window->isVisible());
    ASSERT_FALSE(watch.statusTexts.empty());
    EXPECT_TRUE(watch.statusTexts.back().startsWith(QStringLiteral("Waiting Ack... ")))
        << qPrintable(watch.statusTexts.back());

    // With the update over, Cancel makes the window go away for good, whereas during a transfer
    // the same button only hides it.
    watch.window->findChild<QPushButton*>("cancel")->click();
    ASSERT_TRUE(Destroyed(watch));
    EXPECT_EQ(watch.finishedWhenDestroyed, std::optional<bool>(true));
    // The request was never answered, so the update must have stopped before sending any of the
    // loader.
    EXPECT_EQ(receiver.LastLoader().wireBytes, 0);
    EXPECT_TRUE(window->Link().ReaderRunning());
}

}  // namespace
}  // namespace orbilux::ui::test
