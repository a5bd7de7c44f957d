#pragma once

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "link/user_interface.h"
#include "ui/progress_display.h"

class QListWidget;
class QWidget;

namespace orbilux::ui {

// The Connect list keeps this many of its newest rows.
inline constexpr int kConnectListRows = 2000;

class CGPSView;
class CSavenmea;

// The window's side of IUserInterface. Calls on the GUI thread act at once; calls from the
// reader or a worker are posted to the GUI thread and never touch a widget themselves. A plain
// message from a worker is posted and not awaited. A question from a worker waits for its answer
// unless the GUI thread is itself waiting for workers (see WaitingForWorkers), when it is
// answered with Cancel at once.
class QtUserInterface : public QObject, public IUserInterface {
    Q_OBJECT

public:
    using MessagePresenter = std::function<void(const QString& text)>;
    using QuestionPresenter = std::function<Answer(const QString& text)>;

    explicit QtUserInterface(QObject* parent = nullptr);
    ~QtUserInterface() override;

    void SetView(CGPSView* view);
    // The window that message boxes belong to.
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }
    // Tests replace the message boxes; the presenters run on the GUI thread.
    void SetMessagePresenter(MessagePresenter presenter) {
        m_presentMessage = std::move(presenter);
    }
    void SetQuestionPresenter(QuestionPresenter presenter) {
        m_presentQuestion = std::move(presenter);
    }
    // A page's log list; rows for lists without one go nowhere.
    void AttachList(LogList list, QListWidget* widget);
    // Where status texts and percents for `sink` go while `owner` lives (`display` is part of
    // it); they go nowhere before and after. SetView attaches the View page.
    void AttachProgress(ProgressSink sink, QObject* owner, IProgressDisplay* display);
    // The NMEA recording's window, while it lives: the size and the end of the recording go there.
    void AttachRecordingWindow(CSavenmea* window);

    // While the returned guard lives the GUI thread may wait for workers: their questions are
    // answered with Cancel, those already waiting included.
    class WorkerWait {
    public:
        explicit WorkerWait(QtUserInterface& ui);
        ~WorkerWait();
        WorkerWait(const WorkerWait&) = delete;
        WorkerWait& operator=(const WorkerWait&) = delete;

    private:
        QtUserInterface& m_ui;
    };
    [[nodiscard]] WorkerWait WaitingForWorkers() { return WorkerWait(*this); }

    void ShowMessage(const std::string& text) override;
    Answer AskYesNoCancel(const std::string& text) override;
    void AddListRow(LogList list, const std::string& text) override;
    void ClearList(LogList list) override;
    void SetStatusText(ProgressSink sink, const std::string& text) override;
    void SetProgress(ProgressSink sink, int percent) override;
    void SetViewField(ViewField field, const std::string& text) override;
    void RefreshSkyView() override;
    void SelectPort(LinkPage page, int portNumber) override;
    void SelectBaud(LinkPage page, int baudIndex) override;
    void SetFirmwarePath(const std::string& path) override;
    void LinkStateChanged(bool connected) override;
    // To the display attached for ProgressSink::ScanWindow (the scan window while it shows).
    void SetScanStatus(const std::string& text) override;
    void ShowRecordedSize(const std::string& text) override;
    void RecordingFailed(const std::string& text) override;

private:
    struct PendingQuestion {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        Answer answer = Answer::Cancel;
    };

    bool OnGuiThread() const;
    // Runs `action` on the GUI thread: now when already there, else posted.
    void Apply(std::function<void()> action);
    void Present(const QString& text);
    Answer Ask(const QString& text);
    static void Resolve(PendingQuestion& question, Answer answer);
    void CancelPendingQuestions();
    // The display attached for `sink`, or nullptr.
    IProgressDisplay* ProgressDisplay(ProgressSink sink) const;

    struct ProgressTarget {
        QPointer<QObject> owner;
        IProgressDisplay* display = nullptr;
    };

    QPointer<CGPSView> m_view;
    QPointer<CSavenmea> m_recordingWindow;
    QPointer<QWidget> m_dialogParent;
    MessagePresenter m_presentMessage;
    QuestionPresenter m_presentQuestion;
    std::map<LogList, QPointer<QListWidget>> m_lists;
    std::map<ProgressSink, ProgressTarget> m_progress;

    std::mutex m_questionsMutex;
    int m_workerWaits = 0;                                    // under m_questionsMutex
    std::vector<std::shared_ptr<PendingQuestion>> m_pending;  // under m_questionsMutex
};

}  // namespace orbilux::ui
