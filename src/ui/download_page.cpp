/*
 * Lays out the Download page and passes its button on to a handler set from outside. Progress
 * comes in through SetStatusText and SetPercent, and message rows go directly into the list that
 * Messages returns. The page keeps no state of an update itself.
 */
#include "ui/download_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "firmware/download_sequences.h"
#include "ui/dialog_units.h"
#include "ui/report_list.h"

namespace orbilux::ui {

namespace {

// In dialog units: 200 * 6 / 4 gives a column 300 pixels wide.
constexpr int kMessageColumnDlu = 200;

}  // namespace

CDownload::CDownload(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("downloadPage"));
    // 297 by 276 units become 445 by 448 pixels, as the integer division drops the halves.
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));

    m_note = new QLabel(QString::fromUtf8(kDownloadPageNote), this);
    m_note->setObjectName(QStringLiteral("downloadNote"));
    // Plain text keeps the note's leading blanks.
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_note->setGeometry(DluRect(7, 7, 283, 20));

    m_start = new QPushButton(QStringLiteral("Download"), this);
    m_start->setObjectName(QStringLiteral("downloadStart"));
    m_start->setGeometry(DluRect(7, 31, 50, 15));
    m_start->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, &CDownload::Download);

    m_messages = new ReportList(QStringLiteral("Message"), DluX(kMessageColumnDlu), this);
    m_messages->setObjectName(QStringLiteral("downloadMessages"));
    m_messages->setGeometry(DluRect(7, 51, 283, 180));

    m_status = new QLineEdit(QString::fromUtf8(kDownloadPageFirstStatus), this);
    m_status->setObjectName(QStringLiteral("downloadStatus"));
    m_status->setReadOnly(true);
    m_status->setGeometry(DluRect(7, 236, 283, 12));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("downloadProgress"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(DluRect(7, 253, 283, 10));
}

void CDownload::SetStatusText(const QString& text) {
    m_status->setText(text);
}

void CDownload::SetPercent(int percent) {
    // QProgressBar ignores a value outside its range and would keep the old one. Clamped, 120
    // shows as 100 and -5 as 0.
    m_progress->setValue(std::clamp(percent, 0, 100));
}

QListWidget& CDownload::Messages() {
    return *m_messages;
}

void CDownload::Download() {
    // Calling an empty std::function throws, so without a handler the button does nothing.
    if (m_downloadHandler) {
        m_downloadHandler();
    }
}

}  // namespace orbilux::ui
