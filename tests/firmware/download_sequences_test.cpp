/*
 * Runs the two firmware download sequences, from the Download page and with a progress window,
 * against a simulated receiver and loader. PutFiles writes the loader and an image into the test's
 * folder, a Start function launches the command, and WaitForCommand blocks until it ends. Results
 * are then read from the simulator, the recorded user interface and the link, whose reader must be
 * running again after success and failure alike. For the progress window, a helper thread reports
 * the window as open a little late. The worker has to wait for that before it writes to the
 * window.
 */
#include "firmware/download_sequences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "firmware_fixture.h"

namespace orbilux::test {
namespace {

using sim::LoaderFault;
using sim::LoaderStep;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Counts progress-window texts that arrive before the window said it is up.
class WindowOrderUi : public RecordingUserInterface {
public:
    void SetStatusText(ProgressSink sink, const std::string& text) override {
        // The check comes before the text is recorded, so it sees the window's state at the moment
        // of the call.
        Check(sink);
        RecordingUserInterface::SetStatusText(sink, text);
    }
    void SetProgress(ProgressSink sink, int percent) override {
        Check(sink);
        RecordingUserInterface::SetProgress(sink, percent);
    }

    // Set by the test's open callback and read from whichever thread reports progress, hence
    // atomic.
    std::atomic<CommandWindowSignals*> window{nullptr};
    std::atomic<int> early{0};

private:
    void Check(ProgressSink sink) {
        const CommandWindowSignals* signals = window;
        // No window yet counts as early too, so text sent before the open callback ran is caught.
        // Other sinks are ignored because they do not depend on the window.
        if (sink == ProgressSink::ProgressWindow && (!signals || !signals->IsOpened())) {
            ++early;
        }
    }
};

class DownloadSequencesTest : public FirmwareFixture {
protected:
    // flash.srec (the built-in loader) and prom.bin (`imageSize` bytes) in the test's folder.
    DownloadFiles PutFiles(size_t imageSize) {
        // Kept so that a test can compare it with the image the simulator ends up with.
        m_image = Pattern(imageSize);
        WriteText("flash.srec", EmbeddedLoaderImage(kUpdateLoaderId));
        WriteFile("prom.bin", m_image);
        return DownloadFilesIn(m_dir);
    }

    // The Binary page's command with a window that comes up a little later on another thread.
    bool RunWithProgress(const DownloadFiles& files) {
        OpenProgressWindow open = [this](std::shared_ptr<CommandWindowSignals> signals) {
            // This copy keeps the signals alive after the command has ended. The tests read them
            // then, and m_order holds a bare pointer to the same object.
            m_window = signals;
            if (m_order) {
                m_order->window = signals.get();
            }
            // The thread holds its own shared_ptr, so the signals outlive the 50 ms wait whatever
            // the command does. The delay gives a worker that does not wait time to be caught.
            m_opener = std::thread([signals] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                signals->Opened();
            });
        };
        const bool started =
            StartDownloadWithProgress(*link, files, open, [this](bool ok) { result = ok; });
        link->WaitForCommand();
        // The thread exists only if the open callback ran. It must be joined here because a later
        // round assigns to m_opener, and assigning over a joinable thread ends the process.
        if (m_opener.joinable()) {
            m_opener.join();
        }
        return started;
    }

    void StartWatchingWindow(int rate) {
        auto order = std::make_unique<WindowOrderUi>();
        // The pointer is taken before ownership moves to StartAt. It is borrowed, and the next
        // call of this function replaces it.
        m_order = order.get();
        StartAt(rate, {}, std::move(order));
        Ui().answer = Answer::Yes;
    }

    std::vector<uint8_t> m_image;
    std::shared_ptr<CommandWindowSignals> m_window;
    std::thread m_opener;
    WindowOrderUi* m_order = nullptr;
    // -1 until the command reports, then 1 for success or 0 for failure.
    std::atomic<int> result{-1};
};

TEST_F(DownloadSequencesTest, TheDownloadPageMovesTheReceiverUnlessItRunsAt38400) {
    struct Case {
        int rate;
        std::vector<std::vector<uint8_t>> configurations;
        int recordsRate;
    };
    // At 9600 one 0x05 frame moves the receiver, and the records go out at 115200. At 38400 no
    // such frame is sent, and the records stay at that rate.
    const Case cases[] = {
        {9600, {{0x05, 0x00, 0x05, 0x00}}, 115200},
        {38400, {}, 38400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        StartAt(c.rate);
        ASSERT_TRUE(
            StartDownloadFromPage(*link, PutFiles(10000), [this](bool ok) { result = ok; }));
        link->WaitForCommand();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(FramesWithId(0x05), c.configurations);
        EXPECT_EQ(sim.LastLoader().recordsLineRate, c.recordsRate);
        EXPECT_EQ(sim.LastImage(), m_image);
        EXPECT_THAT(Ui().Rows(LogList::Download),
                    ElementsAre("Start to Download", "Rom Writing is OK!",
                                "Software Image Download Successful"));
        EXPECT_THAT(Ui().Messages(), IsEmpty());
        // Back at the saved rate: the port and the Connect page's rate list.
        const int index = BaudIndexOf(c.rate);
        // The port, the link's own index and the list on the Connect page must agree. If one kept
        // the download rate, the display and the line would differ.
        EXPECT_EQ(link->Port()->BaudIndex(), index);
        EXPECT_EQ(link->BaudIndex(), index);
        EXPECT_EQ(Ui().selectedBaud[LinkPage::Connect], index);
        EXPECT_TRUE(link->ReaderRunning());
    }
}

TEST_F(DownloadSequencesTest, FlashWrongOnTheDownloadPageIsOneBoxThenThePagesVerdict) {
    StartAt(115200);
    sim.InjectLoaderFault(LoaderStep::Header, LoaderFault::Error1);
    ASSERT_TRUE(StartDownloadFromPage(*link, PutFiles(300), [this](bool ok) { result = ok; }));
    link->WaitForCommand();
    EXPECT_EQ(result, 0);
    // The specific error comes first and the page's general verdict second. The log shows the
    // verdict alone, without the row about ROM writing.
    EXPECT_THAT(Ui().Messages(), ElementsAre("Flash Wrong", "Software Image Download Failed"));
    EXPECT_THAT(Ui().Rows(LogList::Download),
                ElementsAre("Start to Download", "Software Image Download Failed"));
    EXPECT_TRUE(link->ReaderRunning());
}

TEST_F(DownloadSequencesTest, AMissingFileSendsNothingAndResumesTheLink) {
    for (const char* missing : {"prom.bin", "flash.srec"}) {
        for (const bool withProgress : {false, true}) {
            SCOPED_TRACE(std::string(missing) + (withProgress ? ", progress window" : ", page"));
            StartAt(9600);
            Ui().answer = Answer::Yes;
            const DownloadFiles files = PutFiles(300);
            // Removed after PutFiles has written both, so exactly one file is missing in each of
            // the four rounds.
            std::filesystem::remove(m_dir / missing);
            // The open callback is left empty because the sequence has to stop before it needs a
            // window.
            const bool started = withProgress ? StartDownloadWithProgress(*link, files, {})
                                              : StartDownloadFromPage(*link, files);
            EXPECT_FALSE(started);
            ASSERT_EQ(Ui().Messages().size(), 1u);
            EXPECT_THAT(Ui().Messages()[0], HasSubstr((m_dir / missing).string()));
            // The files are checked before the user is asked. The answer is set to Yes, so a
            // question asked too early would show up here.
            EXPECT_THAT(Ui().questions, IsEmpty());
            EXPECT_TRUE(link->ReaderRunning());
            link->WaitForCommand();
            // Neither a frame nor a loader byte went out, so a missing file leaves the receiver as
            // it was.
            EXPECT_THAT(Frames(), IsEmpty());
            EXPECT_EQ(sim.LastLoader().wireBytes, 0);
        }
    }
}

TEST_F(DownloadSequencesTest, TheProgressWindowSequenceSucceedsAndClosesItsWindow) {
    StartWatchingWindow(9600);
    ASSERT_TRUE(RunWithProgress(PutFiles(10000)));
    EXPECT_EQ(result, 1);
    EXPECT_THAT(Ui().questions, ElementsAre(kSoftwareImageDownloadQuestion));
    ASSERT_TRUE(m_window);
    EXPECT_TRUE(m_window->CloseRequested());
    EXPECT_TRUE(m_window->Finished());
    // The window came up 50 ms late, so zero early texts means the worker waited for it.
    EXPECT_EQ(m_order->early, 0);
    EXPECT_EQ(FramesWithId(0x05), (std::vector<std::vector<uint8_t>>{{0x05, 0x00, 0x05, 0x00}}));
    EXPECT_EQ(FramesWithId(0x0B), (std::vector<std::vector<uint8_t>>{{0x0B, 0x00}}));
    EXPECT_EQ(sim.LastImage(), m_image);
    EXPECT_THAT(Ui().Rows(LogList::Download), ElementsAre("Waiting for Download"));
    // The verdict goes to the Binary list, while the Download list keeps just the waiting row.
    EXPECT_THAT(Ui().Rows(LogList::Binary), ElementsAre("Software Image Download Successful"));
    const auto& texts = Ui().statusTexts[ProgressSink::ProgressWindow];
    EXPECT_THAT(texts, Contains("Waiting for Flash Loading...\r\n"));
    EXPECT_THAT(texts, Contains("Waiting for First Link ACK...\r\n"));
    ASSERT_FALSE(texts.empty());
    // The last text stays visible for as long as the window does, so its place at the end matters
    // and not merely its presence.
    EXPECT_EQ(texts.back(), "Rom Writing is OK!");
    EXPECT_EQ(link->Port()->BaudIndex(), 1);
    EXPECT_TRUE(link->ReaderRunning());
}

TEST_F(DownloadSequencesTest, TheProgressWindowStaysOpenAfterFailuresButATransferTimeOut) {
    struct Case {
        sim::SimReceiver::Reply answer;  // to the request 0x0B
        bool closeRequested;
        std::vector<std::string> downloadRows;
        std::vector<std::string> binaryRows;
    };
    // Both cases end in the same time-out message but at different stages. After a NACK the
    // transfer begins and times out, the window is asked to close and a verdict is logged. With
    // silence the request itself times out, the window stays open and neither list gets a row.
    const Case cases[] = {
        // A NACK still goes on: the loader goes out, and the header wait runs out.
        {sim::SimReceiver::Reply::Nack,
         true,
         {"Waiting for Download"},
         {"Software Image Download Failed"}},
        {sim::SimReceiver::Reply::Silent, false, {}, {}},
    };
    for (const auto& c : cases) {
        StartWatchingWindow(9600);
        sim.SetReply(0x0B, c.answer);
        ASSERT_TRUE(RunWithProgress(PutFiles(300)));
        EXPECT_EQ(result, 0);
        EXPECT_THAT(Ui().Messages(), ElementsAre(kTimeoutMessage));
        ASSERT_TRUE(m_window);
        EXPECT_EQ(m_window->CloseRequested(), c.closeRequested);
        // Finished is set in both cases, also when no close was requested, so it tells that the
        // work is over and not that the window should go.
        EXPECT_TRUE(m_window->Finished());
        EXPECT_EQ(m_order->early, 0);
        EXPECT_EQ(Ui().Rows(LogList::Download), c.downloadRows);
        EXPECT_EQ(Ui().Rows(LogList::Binary), c.binaryRows);
        EXPECT_TRUE(link->ReaderRunning());
    }
}

TEST_F(DownloadSequencesTest, NoToTheQuestionStartsNothing) {
    StartAt(9600);
    Ui().answer = Answer::No;
    // Set by the open callback, so it shows that a No ends the sequence before a window is
    // created.
    bool opened = false;
    EXPECT_FALSE(StartDownloadWithProgress(
        *link, PutFiles(300), [&](std::shared_ptr<CommandWindowSignals>) { opened = true; }));
    EXPECT_THAT(Ui().questions, ElementsAre(kSoftwareImageDownloadQuestion));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(link->ReaderRunning());
    EXPECT_THAT(Frames(), IsEmpty());
}

TEST(CommandWindowSignalsTest, TheWorkerWaitsForTheWindowOrALinkThatCloses) {
    NullUserInterface ui;
    MemorySettingsStore settings;
    // This controller is never started, so it serves as the closed link. Waiting on it has to
    // return false; a wait for the window alone would block the test for good.
    LinkController closed(ui, settings);
    CommandWindowSignals never;
    EXPECT_FALSE(never.WaitUntilOpened(closed));

    CommandWindowSignals later;
    std::thread window([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later.Opened();
    });
    // Opened before the link is checked, so even a closed link sees the window once it is up.
    while (!later.IsOpened()) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(later.WaitUntilOpened(closed));
    window.join();
}

}  // namespace
}  // namespace orbilux::test
