#pragma once

#include <QWidget>
#include <functional>

#include "ui/progress_display.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace orbilux::ui {

class ReportList;

// The Download page: the note on where the loader and image files go, the Download button, the
// message list the update writes its lines into, its status line and its progress bar. It holds
// no update logic; the window hands the button to the firmware commands. Controls carry object
// names ("downloadNote", "downloadStart", "downloadMessages", "downloadStatus",
// "downloadProgress").
class CDownload : public QWidget, public IProgressDisplay {
    Q_OBJECT

public:
    explicit CDownload(QWidget* parent = nullptr);

    void SetStatusText(const QString& text) override;
    void SetPercent(int percent) override;
    // The message list, for the rows of LogList::Download.
    QListWidget& Messages();
    // What the Download button runs.
    void SetDownloadHandler(std::function<void()> handler) {
        m_downloadHandler = std::move(handler);
    }

public slots:
    void Download();

private:
    QLabel* m_note = nullptr;
    QPushButton* m_start = nullptr;
    ReportList* m_messages = nullptr;
    QLineEdit* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    std::function<void()> m_downloadHandler;
};

}  // namespace orbilux::ui
