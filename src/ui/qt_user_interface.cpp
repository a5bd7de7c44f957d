/*
 * Brings calls from any thread to widgets that only the GUI thread may touch. The interface
 * methods copy their arguments into a lambda and pass it to Apply, which runs it at once or queues
 * it to this object. Targets are looked up when the lambda runs, not when it is posted, and
 * QPointer makes a widget destroyed in between a skipped call. Questions differ: the asking worker
 * blocks on a condition variable until the GUI thread answers or the question is cancelled.
 */
#include "ui/qt_user_interface.h"

#include <QListWidget>
#include <QMessageBox>
#include <QThread>
#include <algorithm>

#include "ui/save_nmea_window.h"
#include "ui/view_page.h"

namespace orbilux::ui {

namespace {

const QString kMessageCaption = QStringLiteral("Orbilux");

}  // namespace

QtUserInterface::QtUserInterface(QObject* parent) : QObject(parent) {}

QtUserInterface::~QtUserInterface() {
    CancelPendingQuestions();
}

void QtUserInterface::SetView(CGPSView* view) {
    m_view = view;
    // The view is passed twice because it is both the object whose life is watched and the display
    // itself.
    AttachProgress(ProgressSink::View, view, view);
}

void QtUserInterface::AttachList(LogList list, QListWidget* widget) {
    m_lists[list] = widget;
}

void QtUserInterface::AttachProgress(ProgressSink sink, QObject* owner, IProgressDisplay* display) {
    m_progress[sink] = {owner, display};
}

void QtUserInterface::AttachRecordingWindow(CSavenmea* window) {
    m_recordingWindow = window;
}

// The display is a plain pointer that cannot tell when its object dies, so the owner's QPointer,
// which turns null by itself, is tested before it is handed out.
IProgressDisplay* QtUserInterface::ProgressDisplay(ProgressSink sink) const {
    const auto it = m_progress.find(sink);
    return it != m_progress.end() && it->second.owner ? it->second.display : nullptr;
}

QtUserInterface::WorkerWait::WorkerWait(QtUserInterface& ui) : m_ui(ui) {
    {
        // The count rises before the pending questions are cancelled. A worker's question then
        // either sees the count and gets Cancel, or is already in the list and is cancelled below;
        // in the reverse order one could slip in between and block a worker the GUI thread is
        // waiting for. Being a count, it also lets guards overlap.
        std::lock_guard lock(m_ui.m_questionsMutex);
        ++m_ui.m_workerWaits;
    }
    // Called after the lock is released, since it takes the same non-recursive mutex.
    m_ui.CancelPendingQuestions();
}

QtUserInterface::WorkerWait::~WorkerWait() {
    std::lock_guard lock(m_ui.m_questionsMutex);
    --m_ui.m_workerWaits;
}

bool QtUserInterface::OnGuiThread() const {
    return QThread::currentThread() == thread();
}

void QtUserInterface::Apply(std::function<void()> action) {
    if (OnGuiThread()) {
        action();
        return;
    }
    // Queued actions from one thread run in the order they were posted, so log rows keep their
    // sequence. An action applied on the GUI thread itself runs ahead of those still queued.
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void QtUserInterface::Present(const QString& text) {
    if (m_presentMessage) {
        m_presentMessage(text);
        return;
    }
    QMessageBox::warning(m_dialogParent, kMessageCaption, text);
}

Answer QtUserInterface::Ask(const QString& text) {
    if (m_presentQuestion) {
        return m_presentQuestion(text);
    }
    const auto button = QMessageBox::question(
        m_dialogParent, kMessageCaption, text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Escape and the close box count as the Cancel button, so they end in Answer::Cancel too.
    return button == QMessageBox::Yes  ? Answer::Yes
           : button == QMessageBox::No ? Answer::No
                                       : Answer::Cancel;
}

// The first answer wins. A question can be cancelled while its message box is still open; the
// button pressed later finds done set and is dropped.
void QtUserInterface::Resolve(PendingQuestion& question, Answer answer) {
    {
        std::lock_guard lock(question.mutex);
        if (question.done) {
            return;
        }
        // Both fields change under the mutex that the waiting worker holds while it tests done, so
        // the wake-up cannot fall between its test and its sleep.
        question.done = true;
        question.answer = answer;
    }
    question.answered.notify_all();
}

void QtUserInterface::CancelPendingQuestions() {
    std::vector<std::shared_ptr<PendingQuestion>> pending;
    {
        std::lock_guard lock(m_questionsMutex);
        // The list is emptied under the lock but resolved outside it, because each woken worker
        // takes m_questionsMutex to remove its own entry.
        pending.swap(m_pending);
    }
    for (const auto& question : pending) {
        Resolve(*question, Answer::Cancel);
    }
}

void QtUserInterface::ShowMessage(const std::string& text) {
    Apply([this, text = QString::fromStdString(text)] { Present(text); });
}

Answer QtUserInterface::AskYesNoCancel(const std::string& text) {
    const QString question = QString::fromStdString(text);
    if (OnGuiThread()) {
        return Ask(question);
    }
    // Shared between this worker, the pending list and the queued lambda: after a cancel the
    // worker returns, yet the lambda may still run later and needs the question alive.
    auto pending = std::make_shared<PendingQuestion>();
    {
        std::lock_guard lock(m_questionsMutex);
        if (m_workerWaits > 0) {
            return Answer::Cancel;
        }
        m_pending.push_back(pending);
    }
    QMetaObject::invokeMethod(
        this, [this, pending, question] { Resolve(*pending, Ask(question)); },
        Qt::QueuedConnection);
    std::unique_lock lock(pending->mutex);
    // The predicate guards against spurious wake-ups and returns at once if the answer came before
    // the wait began.
    pending->answered.wait(lock, [&pending] { return pending->done; });
    const Answer answer = pending->answer;
    // Released before the list mutex is taken, so the two are not held together. After a cancel
    // the list no longer holds the entry and the erase removes nothing.
    lock.unlock();
    std::lock_guard listLock(m_questionsMutex);
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), pending), m_pending.end());
    return answer;
}

void QtUserInterface::AddListRow(LogList list, const std::string& text) {
    Apply([this, list, text = QString::fromStdString(text)] {
        const auto it = m_lists.find(list);
        if (it != m_lists.end() && it->second) {
            it->second->addItem(text);
            // Binary output adds four rows a second to the Connect list: keep the newest.
            if (list == LogList::Connect) {
                // Rows leave from the top, the oldest first: with 2001 rows, row 0 goes.
                // takeItem() hands the item's ownership to the caller, hence the delete.
                while (it->second->count() > kConnectListRows) {
                    delete it->second->takeItem(0);
                }
            }
            it->second->scrollToBottom();
        }
    });
}

void QtUserInterface::ClearList(LogList list) {
    Apply([this, list] {
        const auto it = m_lists.find(list);
        if (it != m_lists.end() && it->second) {
            it->second->clear();
        }
    });
}

void QtUserInterface::SetStatusText(ProgressSink sink, const std::string& text) {
    Apply([this, sink, text = QString::fromStdString(text)] {
        if (IProgressDisplay* display = ProgressDisplay(sink)) {
            display->SetStatusText(text);
        }
    });
}

void QtUserInterface::SetProgress(ProgressSink sink, int percent) {
    Apply([this, sink, percent] {
        if (IProgressDisplay* display = ProgressDisplay(sink)) {
            display->SetPercent(percent);
        }
    });
}

void QtUserInterface::SetViewField(ViewField field, const std::string& text) {
    Apply([this, field, text = QString::fromStdString(text)] {
        if (m_view) {
            m_view->SetField(field, text);
        }
    });
}

void QtUserInterface::RefreshSkyView() {
    Apply([this] {
        if (m_view) {
            m_view->RefreshSkyView();
        }
    });
}

void QtUserInterface::SelectPort(LinkPage, int portNumber) {
    // The View and Connect pages show one selection: the View page's list leads, the other
    // follows it.
    Apply([this, portNumber] {
        if (m_view) {
            m_view->SelectPort(portNumber);
        }
    });
}

void QtUserInterface::SelectBaud(LinkPage, int baudIndex) {
    Apply([this, baudIndex] {
        if (m_view) {
            m_view->SelectBaud(baudIndex);
        }
    });
}

void QtUserInterface::SetFirmwarePath(const std::string& path) {
    Apply([this, path = QString::fromStdString(path)] {
        if (m_view) {
            m_view->ShowFirmwarePath(path);
        }
    });
}

void QtUserInterface::ShowRecordedSize(const std::string& text) {
    Apply([this, text = QString::fromStdString(text)] {
        if (m_recordingWindow) {
            m_recordingWindow->SetSize(text);
        }
    });
}

void QtUserInterface::RecordingFailed(const std::string& text) {
    Apply([this, text = QString::fromStdString(text)] {
        if (m_recordingWindow) {
            // The window shows the end first, because the message box holds up this action until
            // it is dismissed.
            m_recordingWindow->ShowEnded();
        }
        Present(text);
    });
}

void QtUserInterface::LinkStateChanged(bool connected) {
    Apply([this, connected] {
        if (m_view) {
            m_view->ShowLinkState(connected);
        }
    });
}

void QtUserInterface::SetScanStatus(const std::string& text) {
    SetStatusText(ProgressSink::ScanWindow, text);
}

}  // namespace orbilux::ui
