/*
 * Runs the ephemeris read and upload, and offers both with AGPS on a menu and on the Binary page.
 * Each transfer claims the link with BeginCommand, sets the reader idle, and only then asks the
 * user for a file. If no transfer starts, the claim is given back with EndCommand; otherwise the
 * transfer takes over the file or the records. Its callbacks return to the GUI thread before they
 * open the wait window or emit a signal.
 */
#include "ui/ephemeris_commands.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

#include "link/link_controller.h"
#include "ui/binary_page.h"
#include "ui/ephems_dialog.h"
#include "ui/gui_thread.h"
#include "ui/qt_user_interface.h"
#include "ui/wait_read_log.h"

namespace orbilux::ui {

namespace {

constexpr const char* kGetName = "Get Ephemeris Data";
constexpr const char* kSetName = "Set Ephemeris Data";
constexpr const char* kAgpsName = "AGPS";

}  // namespace

EphemerisCommands::EphemerisCommands(LinkController& link, QtUserInterface& ui, QWidget* window)
    : QObject(window), m_link(link), m_ui(ui), m_window(window) {}

void EphemerisCommands::AddMenu(QMenu& menu) {
    m_getAction = menu.addAction(QString::fromUtf8(kGetName));
    connect(m_getAction, &QAction::triggered, this, &EphemerisCommands::GetEphemerisData);
    m_setAction = menu.addAction(QString::fromUtf8(kSetName));
    connect(m_setAction, &QAction::triggered, this, &EphemerisCommands::SetEphemerisData);
    m_agpsAction = menu.addAction(QString::fromUtf8(kAgpsName));
    // A handler may be set before or after the menu is built; SetAgpsHandler updates an action
    // that already exists.
    m_agpsAction->setEnabled(static_cast<bool>(m_agps));
    connect(m_agpsAction, &QAction::triggered, this, &EphemerisCommands::Agps);
}

void EphemerisCommands::WirePage(CBinary& page) {
    // Kept so that a later SetAgpsHandler can reach the page, which must still exist at that time.
    m_page = &page;
    page.SetAction(QString::fromUtf8(kGetName), [this] { GetEphemerisData(); });
    page.SetAction(QString::fromUtf8(kSetName), [this] { SetEphemerisData(); });
    if (m_agps) {
        page.SetAction(QString::fromUtf8(kAgpsName), [this] { Agps(); });
    }
}

void EphemerisCommands::SetAgpsHandler(std::function<void()> handler) {
    m_agps = std::move(handler);
    if (m_agpsAction) {
        m_agpsAction->setEnabled(static_cast<bool>(m_agps));
    }
    if (m_page) {
        // An empty handler also takes the page's action away, so the menu and the page stay in
        // step.
        m_page->SetAction(QString::fromUtf8(kAgpsName),
                          m_agps ? CBinary::Action([this] { Agps(); }) : CBinary::Action());
    }
}

void EphemerisCommands::Agps() {
    if (m_agps) {
        m_agps();
    }
}

void EphemerisCommands::GetEphemerisData() {
    // A refused claim needs no EndCommand. After a granted one, each early return below has to
    // call it, or the link would stay claimed.
    if (!m_link.BeginCommand()) {
        return;
    }
    m_link.SetReaderMode(ModeIdle);
    CEphems dialog(m_ui, m_window);
    if (m_dialogHook) {
        m_dialogHook(dialog);
    } else {
        dialog.exec();
    }
    // The file is taken out of the dialog, so it outlives this method's stack. A cancelled dialog
    // and an accepted one without a file both end the command.
    auto file = dialog.result() == QDialog::Accepted ? dialog.TakeFile() : nullptr;
    if (!file) {
        m_link.EndCommand();
        return;
    }
    // The transfer decides when to call this, and widgets belong to the GUI thread, so the window
    // is opened there.
    OpenWaitWindow open = [this](std::shared_ptr<CommandWindowSignals> command) {
        RunOnThreadOf(this, [this, command] {
            if (auto* window = ShowWaitWindow(m_ui, m_window, command,
                                              QString::fromUtf8(kGetEphemerisCaption))) {
                emit WaitWindowOpened(window);
            }
        });
    };
    // The selector is the list index: 0 asks for all SVs, 5 for SV #5.
    StartGetEphemeris(m_link, static_cast<uint8_t>(dialog.Selector()), std::move(file),
                      std::move(open), [this](const GetEphemerisResult& result) {
                          RunOnThreadOf(this, [this, result] {
                              emit GetEnded(static_cast<int>(result.end), result.records);
                          });
                      });
}

QString EphemerisCommands::ChooseOpenFileWithDialog() {
    QFileDialog dialog(m_window);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    dialog.setNameFilter(QStringLiteral("Log Files (*.log)"));
    dialog.selectFile(QStringLiteral("Data.log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

void EphemerisCommands::SetEphemerisData() {
    // Refuses with "Please connect to Norvane GPS" when no link runs.
    if (!m_link.BeginCommand()) {
        return;
    }
    m_link.SetReaderMode(ModeIdle);
    // An empty path counts as cancelled, whether it comes from the chooser or the dialog.
    const QString path = m_chooseOpenFile ? m_chooseOpenFile() : ChooseOpenFileWithDialog();
    if (path.isEmpty()) {
        m_link.EndCommand();
        return;
    }
    std::vector<EphemerisRecord> records;
    std::string why;
    // The file is read in full before anything is sent, so one that cannot be opened or has the
    // wrong size ends the command with a message and no upload.
    switch (ReadEphemerisFile(path.toStdString(), records, why)) {
        case EphemerisFileStatus::Read:
            break;
        case EphemerisFileStatus::CannotOpen:
            m_ui.ShowMessage("Cannot open " + why + ".");
            m_link.EndCommand();
            return;
        case EphemerisFileStatus::WrongSize:
            m_ui.ShowMessage(kEphemerisFormatWrongMessage);
            m_link.EndCommand();
            return;
    }
    // The records are moved into the transfer, so the vector here must not be used afterwards.
    StartSetEphemeris(m_link, std::move(records), [this](const SetEphemerisResult& result) {
        RunOnThreadOf(this, [this, result] {
            emit SetEnded(static_cast<int>(result.end), result.sent, result.acknowledged);
        });
    });
}

}  // namespace orbilux::ui
