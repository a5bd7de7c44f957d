#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "ephemeris/ephemeris_file.h"

class QComboBox;
class QLineEdit;

namespace orbilux::ui {

class QtUserInterface;

// "Get Ephemeris": the file to read into ("..." chooses it; the edit only shows it) and the SV
// list ("All SVs", "SV #1" ... "SV #32"). Set refuses an empty path and a file that cannot be
// created, staying open with a message; otherwise it closes with OK holding the begun file
// (the target itself is untouched until records come). Object names: "ephemerisFile",
// "chooseFile", "svList", "set", "cancel".
class CEphems : public QDialog {
    Q_OBJECT

public:
    // Asks for the file to save into; `initial` is the name offered. Empty when cancelled.
    using FileChooser = std::function<QString(const QString& initial)>;

    CEphems(QtUserInterface& ui, QWidget* parent = nullptr);

    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    QString Path() const { return m_path; }
    // 0 for all SVs, n for SV n.
    int Selector() const;
    // After OK: the file records go into.
    std::unique_ptr<EphemerisFileWriter> TakeFile() { return std::move(m_file); }

    void ChooseFile();
    void Set();

private:
    QString ChooseFileWithDialog(const QString& initial);

    QtUserInterface& m_ui;
    FileChooser m_chooseFile;
    QString m_path;
    QLineEdit* m_pathEdit = nullptr;
    QComboBox* m_svList = nullptr;
    std::unique_ptr<EphemerisFileWriter> m_file;
};

}  // namespace orbilux::ui
