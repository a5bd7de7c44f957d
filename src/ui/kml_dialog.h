#pragma once

#include <QDialog>
#include <QStringList>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/user_interface.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace orbilux::ui {

// The multi-file KML converter ("Dialog"): the user picks one text file, every "*.txt" file of
// its folder is listed as a check box (or, with "Automation select all files", in the report
// box), and "Convert" turns the chosen ones, in list order, into track documents of the chosen
// colour beside them. One worker converts a whole run and only posts its progress; "Exit" during
// a run stops it, waits for the worker and removes the file it was writing. "Format" makes them
// KML (with "Timed": replayable, a time per fix) or GPX tracks instead. Object names: "path",
// "browse", "files", "report", "automation", "selectAll", "colour", "format", "timed",
// "progress", "convert", "exit".
class CKml : public QDialog {
    Q_OBJECT

public:
    using FileChooser = std::function<QString()>;

    explicit CKml(IUserInterface& ui, QWidget* parent = nullptr);
    ~CKml() override;

    // Tests pick the file instead of the file dialog.
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    bool Converting() const { return m_worker.joinable(); }
    // Whether the last run has ended (its results are what the boxes show).
    bool Done() const { return m_done; }

public slots:
    void Browse();
    void SelectAll();
    void Automation();
    void Convert();
    void reject() override;

private:
    void ListIntoBoxes();
    void ListIntoText();
    void ShowBoxes(const std::vector<std::string>& captions, bool checked);
    void ShowReport(const QString& text);
    void ShowResults();
    void FileStarted(size_t index, size_t count);
    void FileEnded(size_t index, const std::string& failure);
    void RunEnded();
    void StopWorker();

    IUserInterface& m_ui;
    QLineEdit* m_path = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListWidget* m_files = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QCheckBox* m_automation = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QComboBox* m_colour = nullptr;
    QComboBox* m_format = nullptr;
    QCheckBox* m_timed = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_convert = nullptr;
    FileChooser m_chooseFile;

    std::string m_folder;
    // The listed files, without the folder; after a run, the converted ones in run order.
    std::vector<std::string> m_names;
    std::vector<bool> m_converted;
    std::vector<std::string> m_failures;
    bool m_done = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};

}  // namespace orbilux::ui
