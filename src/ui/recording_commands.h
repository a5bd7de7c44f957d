#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "tools/nmea_recorder.h"

class QWidget;

namespace orbilux::ui {

class CSavenmea;
class QtUserInterface;

// The window's side of the NMEA recording: "Save" asks for a file and starts recording into it,
// the one "Save nmea file" window pauses, resumes and ends it. The recorder has its own lock, so
// none of this stops the reader. Lives on the GUI thread.
class RecordingCommands : public QObject {
    Q_OBJECT

public:
    // `dialogParent` owns the file dialog and the recording window.
    RecordingCommands(QtUserInterface& ui, QWidget* dialogParent, QObject* parent = nullptr);
    ~RecordingCommands() override;

    NmeaRecorder& Recorder() { return m_recorder; }
    // The recording window while it exists.
    CSavenmea* Window() const;

    // "Save": the save dialog, then the recording into the chosen file (a file still open is
    // closed first). Cancel does nothing.
    void Save();
    // Ends the recording and lets its window go ("Close", and the main window closing).
    void CloseRecording();

    // The save dialog; returns "" when cancelled. Tests replace it.
    void SetFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }
    // Whether the recording writes a GPX track beside its text (".txt" as ".gpx").
    void SetGpxChoice(std::function<bool()> wanted) { m_wantGpx = std::move(wanted); }
    // Where the chosen path is shown (the box beside "Save").
    void SetPathDisplay(std::function<void(const QString&)> show) { m_showPath = std::move(show); }

private:
    QString ChooseFileWithDialog();

    QtUserInterface& m_ui;
    QWidget* m_dialogParent;
    NmeaRecorder m_recorder;
    QPointer<CSavenmea> m_window;
    std::function<QString()> m_chooseFile;
    std::function<void(const QString&)> m_showPath;
    std::function<bool()> m_wantGpx;
};

}  // namespace orbilux::ui
