#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

#include "link/link_controller.h"
#include "link/settings_store.h"
#include "nmea/live_status.h"
#include "protocol/binary_output_decoder.h"
#include "tools/console_rows.h"
#include "tools/scatter.h"
#include "tools/scatter_feed.h"
#include "ui/qt_user_interface.h"

class QAction;
class QTabWidget;

namespace orbilux {
class TtffFixWatch;
}

namespace orbilux::ui {

class CBinary;
class CConnect;
class CBinaryOutput;
class CConsole;
class CDownload;
class CGPSView;
class CMessage;
class EphemerisCommands;
class DataLogCommands;
class CNMEATOKML;
class CScatter;
class CTool;
class FirmwareCommands;
class PageSheet;
class RecordingCommands;
class ScanCommands;

inline constexpr const char* kWindowCaption = "Orbilux 0.1.6";

// The main window: a fixed-size frame around the page sheet (View first and active, then
// Binary and Download), the About command in its menu, the one-second timer, the link with its live
// status and the firmware commands. Every way of closing it closes the link first; Enter does not
// close it.
class CGPSDlg : public QDialog {
    Q_OBJECT

public:
    // `settings` is loaded already; it must outlive the window.
    explicit CGPSDlg(IniSettingsStore& settings, QWidget* parent = nullptr);
    ~CGPSDlg() override;

    LinkController& Link() { return m_link; }
    LiveStatus& Status() { return m_status; }
    // GP or every talker, for the live status and the TTFF runs alike; before the link runs.
    void SetTalkers(Talkers talkers);
    QtUserInterface& Ui() { return m_ui; }
    CGPSView& View() { return *m_view; }
    CConnect& ConnectPage() { return *m_connectPage; }
    ScanCommands& Scans() { return *m_scans; }
    CDownload& DownloadPage() { return *m_downloadPage; }
    CBinary& BinaryPage() { return *m_binaryPage; }
    CMessage& RegisterPage() { return *m_registerPage; }
    QTabWidget& Sheet() { return *m_sheet; }
    PageSheet& Pages() { return *m_pages; }
    FirmwareCommands& Firmware() { return *m_firmware; }
    // The "Ephemeris" menu's and the Binary page's ephemeris commands (the AGPS hook too).
    EphemerisCommands& Ephemeris() { return *m_ephemeris; }
    // The Binary page's data logger commands (status, configure, clear, read).
    DataLogCommands& DataLog() { return *m_dataLog; }
    QAction& AboutAction() { return *m_about; }
    RecordingCommands& Recording() { return *m_recording; }
    CScatter& ScatterPage() { return *m_scatterPage; }
    ScatterPoints& Scatter() { return m_scatterPoints; }
    CConsole& ConsolePage() { return *m_consolePage; }
    ConsoleStore& Console() { return m_console; }

    void done(int result) override;

    // The software image download with its progress window (for the Binary page's command).
    bool StartSoftwareImageDownload();

public slots:
    void OnTimer();
    void ShowAbout();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void LoadSettings();
    void CloseLink();

    IniSettingsStore& m_settings;
    // Declared before the link: the link's threads report to it until the link is gone.
    QtUserInterface m_ui;
    LiveStatus m_status;
    // The scatter's fixes, fed by every line the reader hands the live status.
    ScatterPoints m_scatterPoints;
    ScatterFeed m_scatterFeed{m_status, m_scatterPoints};
    // The link's NMEA sink: the Tool page's TTFF watch, in front of the scatter feed.
    TtffFixWatch* m_ttffWatch = nullptr;
    // Every line and frame of the link, for the Console page; it outlives the link's threads.
    ConsoleStore m_console;
    LinkController m_link;
    // Binary output frames from the link's reader; the Binary Output page shows its records.
    BinaryOutputDecoder m_binaryOutput{m_link};
    // Declared after the user interface: its reporter thread tells the window until it is gone.
    std::unique_ptr<RecordingCommands> m_recording;
    QTabWidget* m_sheet = nullptr;
    std::unique_ptr<PageSheet> m_pages;
    CGPSView* m_view = nullptr;
    CConnect* m_connectPage = nullptr;
    CDownload* m_downloadPage = nullptr;
    CBinary* m_binaryPage = nullptr;
    CMessage* m_registerPage = nullptr;
    CBinaryOutput* m_binaryOutputPage = nullptr;
    CTool* m_toolPage = nullptr;
    CNMEATOKML* m_convertKmlPage = nullptr;
    CScatter* m_scatterPage = nullptr;
    CConsole* m_consolePage = nullptr;
    FirmwareCommands* m_firmware = nullptr;
    EphemerisCommands* m_ephemeris = nullptr;
    DataLogCommands* m_dataLog = nullptr;
    QAction* m_about = nullptr;
    QTimer m_timer;
    // Declared last: a search under way ends before the link and the pages go.
    std::unique_ptr<ScanCommands> m_scans;
};

}  // namespace orbilux::ui
