/*
 * Converts the text logs of one folder into KML or GPX tracks. Browse lists the folder either as
 * check boxes or, with Automation ticked, as a text report; Convert turns the chosen names into
 * jobs and starts a worker thread. The worker posts FileStarted, FileEnded and finally RunEnded to
 * the dialog, which update the widgets and join the thread. An index from the worker stands for
 * the same file in the jobs, in m_names and in m_converted, and for the same row of the list.
 */
#include "ui/kml_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <filesystem>

#include "tools/kml_files.h"
#include "tools/track_conversion.h"
#include "tools/track_document.h"
#include "ui/dialog_units.h"
#include "ui/gui_thread.h"

namespace orbilux::ui {

namespace {

// These match the order in which the constructor adds the two pages to the stack.
constexpr int kListPage = 0;
constexpr int kReportPage = 1;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CKml::CKml(IUserInterface& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {
    setWindowTitle(QStringLiteral("Dialog"));
    setFixedSize(DluSize(340, 262));

    auto* prompt = new QLabel(QStringLiteral("Please select *.txt file"), this);
    prompt->setGeometry(DluRect(7, 7, 200, 10));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("path"));
    m_path->setGeometry(DluRect(7, 19, 290, 14));
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("browse"));
    m_browse->setGeometry(DluRect(303, 19, 30, 14));
    m_browse->setAutoDefault(false);

    auto* group = new QGroupBox(QStringLiteral("The selected nmea .txt files"), this);
    group->setGeometry(DluRect(7, 38, 326, 170));
    m_stack = new QStackedWidget(group);
    m_stack->setGeometry(DluRect(5, 11, 316, 154));
    m_files = new QListWidget;
    m_files->setObjectName(QStringLiteral("files"));
    // Five columns of boxes, as many rows as the folder needs; the list scrolls sideways.
    m_files->setFlow(QListView::TopToBottom);
    m_files->setWrapping(true);
    m_files->setResizeMode(QListView::Adjust);
    m_files->setUniformItemSizes(true);
    // A cell is a fifth of the list's width less 2 pixels, so that five columns fit with a little
    // to spare: a width of 500 gives cells of 98, and five of them take 490.
    m_files->setGridSize(QSize(DluX(316) / 5 - 2, DluY(10)));
    m_report = new QPlainTextEdit;
    m_report->setObjectName(QStringLiteral("report"));
    m_report->setReadOnly(true);
    m_stack->addWidget(m_files);
    m_stack->addWidget(m_report);
    // Neither shows before a folder is listed.
    m_stack->hide();

    m_automation = new QCheckBox(QStringLiteral("Automation select all files"), this);
    m_automation->setObjectName(QStringLiteral("automation"));
    m_automation->setGeometry(DluRect(7, 213, 120, 10));
    m_selectAll = new QCheckBox(QStringLiteral("Select all"), this);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    m_selectAll->setGeometry(DluRect(135, 213, 60, 10));

    auto* colourLabel = new QLabel(QStringLiteral("Path color:"), this);
    colourLabel->setGeometry(DluRect(200, 213, 40, 10));
    m_colour = new QComboBox(this);
    m_colour->setObjectName(QStringLiteral("colour"));
    for (const PathColour& colour : kPathColours) {
        m_colour->addItem(QString::fromLatin1(colour.name.data(), colour.name.size()));
    }
    m_colour->setCurrentIndex(0);
    m_colour->setGeometry(DluRect(243, 211, 50, 13));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    // A range of 0 to 0 would show the moving busy bar, so the idle bar gets one step and stays
    // empty.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setGeometry(DluRect(7, 228, 326, 8));

    // What the files become: the track document, the same replayable (Timed), or a GPX track.
    auto* formatLabel = new QLabel(QStringLiteral("Format:"), this);
    formatLabel->setGeometry(DluRect(7, 243, 28, 10));
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("format"));
    m_format->addItem(QStringLiteral("KML"));
    m_format->addItem(QStringLiteral("GPX"));
    m_format->setGeometry(DluRect(37, 241, 40, 13));
    m_timed = new QCheckBox(QStringLiteral("Timed"), this);
    m_timed->setObjectName(QStringLiteral("timed"));
    m_timed->setToolTip(
        QStringLiteral("A time for every fix, so a map viewer can replay the track"));
    m_timed->setGeometry(DluRect(85, 243, 50, 10));
    // Only KML has a timed form. The test relies on KML being the first entry of the format list.
    connect(m_format, &QComboBox::currentIndexChanged, this,
            [this] { m_timed->setEnabled(m_format->currentIndex() == 0); });

    m_convert = new QPushButton(QStringLiteral("Convert"), this);
    m_convert->setObjectName(QStringLiteral("convert"));
    m_convert->setDefault(true);
    m_convert->setGeometry(DluRect(200, 241, 60, 15));
    auto* exitButton = new QPushButton(QStringLiteral("Exit"), this);
    exitButton->setObjectName(QStringLiteral("exit"));
    exitButton->setAutoDefault(false);
    exitButton->setGeometry(DluRect(273, 241, 60, 15));

    connect(m_browse, &QPushButton::clicked, this, &CKml::Browse);
    // The clicked signal, unlike toggled, is not sent by setChecked, so the dialog can set these
    // boxes itself without running the handlers.
    connect(m_selectAll, &QCheckBox::clicked, this, &CKml::SelectAll);
    connect(m_automation, &QCheckBox::clicked, this, &CKml::Automation);
    connect(m_convert, &QPushButton::clicked, this, &CKml::Convert);
    connect(exitButton, &QPushButton::clicked, this, &CKml::reject);
    // A box the user clicks takes "Select all" back; boxes set by the dialog itself do not.
    connect(m_files, &QListWidget::itemChanged, this, [this] { m_selectAll->setChecked(false); });
}

// Destroying a std::thread that was not joined ends the program, so the worker is stopped first.
CKml::~CKml() {
    StopWorker();
}

// The user picks one file, but it only names the folder: choosing /logs/a.txt lists the text files
// of /logs. An empty path, as after a cancelled dialog, leaves the folder and its list as they
// are.
void CKml::Browse() {
    QString path;
    if (m_chooseFile) {
        path = m_chooseFile();
    } else {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Browse writes nothing to the chosen file, so a question about replacing it would
        // mislead.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setNameFilter(QStringLiteral("ALL Files (*.txt)"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            path = dialog.selectedFiles().front();
        }
    }
    if (!path.isEmpty()) {
        m_path->setText(path);
        m_folder = std::filesystem::path(path.toStdString()).parent_path().string();
        // A new folder has no results yet; this makes Automation list the files instead of showing
        // an outcome.
        m_done = false;
        if (m_automation->isChecked()) {
            ListIntoText();
        } else {
            ListIntoBoxes();
        }
    }
    m_selectAll->setChecked(true);
}

void CKml::ListIntoBoxes() {
    m_names = ListTextFiles(m_folder);
    ShowBoxes(m_names, true);
}

void CKml::ListIntoText() {
    m_names = ListTextFiles(m_folder);
    ShowReport(Text(SelectedFilesText(m_names)));
}

// Fills the list with one row for each caption, in the same order, so that row numbers can serve
// as indexes into m_names. The items are not selectable, so a row can be ticked but not
// highlighted.
void CKml::ShowBoxes(const std::vector<std::string>& captions, bool checked) {
    // Setting a check state emits itemChanged, whose handler would untick "Select all".
    const QSignalBlocker blocker(m_files);
    m_files->clear();
    for (const std::string& caption : captions) {
        auto* item = new QListWidgetItem(Text(caption), m_files);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    m_stack->setCurrentIndex(kListPage);
    m_stack->show();
}

void CKml::ShowReport(const QString& text) {
    m_report->setPlainText(QString(text).remove(QLatin1Char('\r')));
    m_stack->setCurrentIndex(kReportPage);
    m_stack->show();
}

// Copies the state of "Select all" to every row. With no path entered it only switches the page,
// and the stack stays hidden if nothing was listed before.
void CKml::SelectAll() {
    m_stack->setCurrentIndex(kListPage);
    if (m_path->text().isEmpty()) {
        return;
    }
    // Without this the first changed row would untick the very box the user has just clicked.
    const QSignalBlocker blocker(m_files);
    const Qt::CheckState state = m_selectAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < m_files->count(); ++i) {
        m_files->item(i)->setCheckState(state);
    }
    m_stack->show();
}

// Redraws the contents for the other mode. After a finished run this is the summary text or the
// list with its results; before one it is a new listing of the folder, as text or as boxes.
void CKml::Automation() {
    m_stack->setCurrentIndex(kReportPage);
    if (m_path->text().isEmpty()) {
        return;
    }
    if (m_automation->isChecked()) {
        if (m_done) {
            ShowReport(Text(ConversionsDoneText(static_cast<int>(m_names.size()))));
        } else {
            ListIntoText();
        }
    } else if (m_done) {
        ShowResults();
    } else {
        ListIntoBoxes();
    }
}

void CKml::ShowResults() {
    std::vector<std::string> captions;
    for (size_t i = 0; i < m_names.size(); ++i) {
        // An index beyond the flags counts as not converted, and that file keeps its plain name.
        captions.push_back(i < m_converted.size() && m_converted[i] ? ConvertedCaption(m_names[i])
                                                                    : m_names[i]);
    }
    ShowBoxes(captions, true);
}

void CKml::Convert() {
    // A thread stays joinable until it is joined, even after its function has returned. This
    // therefore refuses a second run until RunEnded, and protects the assignment below, which
    // would end the program on a joinable thread.
    if (m_worker.joinable()) {
        return;
    }
    m_done = false;
    if (m_path->text().isEmpty()) {
        // The answer changes nothing; the question only tells the user.
        m_ui.AskYesNoCancel(kNoTextFileChosenText);
    }
    std::vector<std::string> chosen;
    if (m_automation->isChecked()) {
        chosen = m_names;
    } else {
        // Row i belongs to m_names[i]; the second bound keeps the index valid if the list has more
        // rows than there are names.
        for (int i = 0; i < m_files->count() && i < static_cast<int>(m_names.size()); ++i) {
            if (m_files->item(i)->checkState() == Qt::Checked) {
                chosen.push_back(m_names[static_cast<size_t>(i)]);
            }
        }
    }
    // The names shrink to the chosen ones so that the worker's indexes fit. With a, b and c listed
    // and b unticked, the jobs are a and c, and index 1 means c everywhere.
    m_names = chosen;
    if (chosen.empty()) {
        return;
    }
    const TrackFormat format =
        TrackFormatNamed(m_format->currentText().toStdString(), m_timed->isChecked())
            .value_or(TrackFormat::Kml);
    std::vector<TrackJob> jobs;
    for (const std::string& name : chosen) {
        const std::string input = (std::filesystem::path(m_folder) / name).string();
        jobs.push_back({input, TrackPathFor(input, format)});
    }
    const std::string colour(
        PathColourCode(m_colour->currentText().toStdString()).value_or(kTrackColourRed));
    // One flag for each job, set up before the worker starts, because FileEnded indexes it without
    // a check.
    m_converted.assign(chosen.size(), false);
    m_failures.clear();
    if (!m_automation->isChecked()) {
        // Shows only the chosen files, so that row numbers equal job numbers when FileEnded
        // renames a row.
        ShowBoxes(chosen, true);
    }
    m_progress->setRange(0, static_cast<int>(jobs.size()));
    m_progress->setValue(0);
    m_convert->setEnabled(false);
    m_browse->setEnabled(false);
    // StopWorker leaves the flag set, so it must be cleared before the next thread starts, or that
    // run would be cancelled at once.
    m_cancel = false;
    // The worker touches no widget: each step is posted to this dialog.
    m_worker = std::thread([this, jobs = std::move(jobs), colour, format] {
        ConvertNmeaTracks(
            jobs, TrackOutput{format, colour}, &m_cancel,
            [this](size_t index, size_t count) {
                RunOnThreadOf(this, [this, index, count] { FileStarted(index, count); });
            },
            [this](size_t index, size_t, const KmlConversionResult& result) {
                // The outcome is copied here because the posted action may run after the result is
                // gone. A cancelled file yields an empty text and so is not reported as a failure.
                const std::string failure =
                    result.Ok() || result.status == KmlConversionStatus::Cancelled ? std::string()
                                                                                   : result.message;
                const bool ok = result.Ok();
                RunOnThreadOf(this, [this, index, failure, ok] {
                    if (ok) {
                        // Set on the GUI thread just before FileEnded, which reads it to decide
                        // whether to rename the row.
                        m_converted[index] = true;
                    }
                    FileEnded(index, failure);
                });
            });
        // Posted last from the same thread, so it runs after the steps of all files.
        RunOnThreadOf(this, [this] { RunEnded(); });
    });
}

void CKml::FileStarted(size_t index, size_t count) {
    if (m_automation->isChecked()) {
        // The worker counts from 0 and the text from 1: index 0 of 3 files is shown as file 1.
        ShowReport(Text(ConvertingText(static_cast<int>(count), static_cast<int>(index) + 1)));
    }
}

void CKml::FileEnded(size_t index, const std::string& failure) {
    // Failed files count too, so the bar measures files dealt with: after index 2 of 4 it stands
    // at 3.
    m_progress->setValue(static_cast<int>(index) + 1);
    if (!failure.empty()) {
        m_failures.push_back(failure);
    }
    if (!m_automation->isChecked() && m_converted[index] &&
        static_cast<int>(index) < m_files->count()) {
        // Changing the caption emits itemChanged as well, which would untick "Select all".
        const QSignalBlocker blocker(m_files);
        m_files->item(static_cast<int>(index))->setText(Text(ConvertedCaption(m_names[index])));
        m_stack->setCurrentIndex(kListPage);
    }
}

// Joining comes first: the worker has nothing left to do after posting this call, so the wait is
// short, and Convert accepts a new run only once the thread is joined. The results are on screen
// before the message about failed files appears.
void CKml::RunEnded() {
    StopWorker();
    m_done = true;
    m_convert->setEnabled(true);
    m_browse->setEnabled(true);
    if (m_automation->isChecked()) {
        ShowReport(Text(ConversionsDoneText(static_cast<int>(m_names.size()))));
    } else {
        ShowResults();
    }
    if (!m_failures.empty()) {
        std::string text = "These files were not converted:";
        for (const std::string& failure : m_failures) {
            text += "\n" + failure;
        }
        m_ui.ShowMessage(text +
                         "\nCheck that they can be read and that their folder can be "
                         "written to.");
    }
}

// Asks the conversion to stop and waits for the thread to end. After the join the thread is no
// longer joinable, so further calls, such as the destructor's after reject, do nothing.
void CKml::StopWorker() {
    if (m_worker.joinable()) {
        m_cancel = true;
        m_worker.join();
    }
}

void CKml::reject() {
    // The worker only posts to this dialog, so waiting for it here cannot deadlock.
    StopWorker();
    QDialog::reject();
}

}  // namespace orbilux::ui
