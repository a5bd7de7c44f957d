/*
 * Joins the file choice, the recorder and a single recording window. Save starts the recorder
 * first and touches the path display and the window only when that succeeds; the window's handlers
 * then lead back to the recorder. CloseRecording undoes both and also runs from the destructor.
 */
#include "ui/recording_commands.h"

#include <QFileDialog>
#include <QFileInfo>

#include "tools/gpx_document.h"
#include "ui/qt_user_interface.h"
#include "ui/save_nmea_window.h"

namespace orbilux::ui {

RecordingCommands::RecordingCommands(QtUserInterface& ui, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_ui(ui), m_dialogParent(dialogParent), m_recorder(ui) {}

RecordingCommands::~RecordingCommands() {
    CloseRecording();
}

CSavenmea* RecordingCommands::Window() const {
    return m_window;
}

QString RecordingCommands::ChooseFileWithDialog() {
    QFileDialog dialog(m_dialogParent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(QStringLiteral("txt Files (*.txt)"));
    dialog.selectFile(QStringLiteral("NMEA.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

void RecordingCommands::Save() {
    const QString path = m_chooseFile ? m_chooseFile() : ChooseFileWithDialog();
    if (path.isEmpty()) {
        return;
    }
    // A failure to create the file is told by the recorder; the window, if any, stays as it was.
    const std::string file = path.toStdString();
    // The GPX path stays empty when no choice function is set or it answers no.
    if (!m_recorder.Start(file, m_wantGpx && m_wantGpx() ? GpxPathFor(file) : std::string())) {
        if (m_window) {
            m_window->ShowEnded();
        }
        return;
    }
    if (m_showPath) {
        m_showPath(path);
    }
    // A second Save reuses the open window, so the handlers are set only when one is made. The
    // QPointer is null again if the window was destroyed with its parent.
    if (!m_window) {
        m_window = new CSavenmea(m_dialogParent);
        m_window->SetPauseHandler([this] { m_recorder.Pause(); });
        m_window->SetContinueHandler([this] { m_recorder.Continue(); });
        m_window->SetCloseHandler([this] { CloseRecording(); });
        m_ui.AttachRecordingWindow(m_window);
    }
    m_window->ShowRecording(QFileInfo(path).fileName());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void RecordingCommands::CloseRecording() {
    m_recorder.Close();
    if (m_window) {
        CSavenmea* window = m_window;
        // Cleared before hide(), so that a nested call to CloseRecording would find no window to
        // take down.
        m_window = nullptr;
        window->SetCloseHandler({});
        window->hide();
        // Deferred because this method can be running inside the window's own close handler, and
        // the window must survive until that call returns.
        window->deleteLater();
    }
}

}  // namespace orbilux::ui
