/*
 * Builds the main window and ties the GPS link to the pages that show it. The constructor makes
 * the command objects and pages, wires their callbacks and chains the NMEA path: link, TTFF watch,
 * scatter feed, then live status and scatter points. Saved settings are applied once the pages
 * they touch exist, and the timer starts last. Closing runs through done() or the destructor; both
 * cancel a scan, then end the TTFF runs, the recording and the link in that order.
 */
#include "ui/main_window.h"

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "link/timing.h"
#include "nmea/talkers.h"
#include "tools/ttff_session.h"
#include "ui/about_dialog.h"
#include "ui/binary_output_page.h"
#include "ui/binary_page.h"
#include "ui/connect_page.h"
#include "ui/console_page.h"
#include "ui/convert_kml_page.h"
#include "ui/datalog_commands.h"
#include "ui/download_page.h"
#include "ui/ephemeris_commands.h"
#include "ui/firmware_commands.h"
#include "ui/ftp_dialog.h"
#include "ui/kml_dialog.h"
#include "ui/page_sheet.h"
#include "ui/pictures.h"
#include "ui/recording_commands.h"
#include "ui/register_page.h"
#include "ui/report_list.h"
#include "ui/scan_commands.h"
#include "ui/scatter_page.h"
#include "ui/tool_page.h"
#include "ui/view_page.h"

namespace orbilux::ui {

namespace {

// At 96 dots per inch an 8-point font is 8 * 96 / 72 = 10.7 pixels, rounded to 11.
constexpr int kDialogFontPixels = 11;

// The error_code overload does not throw; a path that cannot be examined counts as missing.
bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

// The order of the steps matters: pointers such as m_view and m_ttffWatch are null until their
// page is made, and later steps dereference them.
CGPSDlg::CGPSDlg(IniSettingsStore& settings, QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_status(&m_ui),
      m_console(ConsoleRowsSetting(settings)),
      m_link(m_ui, settings) {
    setWindowTitle(QLatin1String(kWindowCaption));
    setWindowIcon(ApplicationIcon());
    // CustomizeWindowHint drops the default title bar buttons, leaving just those named here: no
    // maximize button for a window of fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_ui.SetDialogParent(this);
    // The dialog-unit layout assumes an 8-point dialog font; desktop defaults run larger.
    QFont dialogFont = font();
    dialogFont.setPixelSize(kDialogFontPixels);
    setFont(dialogFont);
    m_link.SetTrafficObserver(&m_console);
    // A new connection starts a new scatter.
    m_link.SetOnConnect([this] { m_scatterPoints.Reset(); });
    m_recording = std::make_unique<RecordingCommands>(m_ui, this);
    m_status.Parser().SetRecordingHook(m_recording->Recorder().Hook());

    auto* menu = new QMenuBar(this);
    m_about = menu->addAction(QStringLiteral("&About GPS..."));
    connect(m_about, &QAction::triggered, this, &CGPSDlg::ShowAbout);
    m_ephemeris = new EphemerisCommands(m_link, m_ui, this);
    m_ephemeris->AddMenu(*menu->addMenu(QStringLiteral("&Ephemeris")));

    m_sheet = new QTabWidget(this);
    m_sheet->setObjectName(QStringLiteral("sheet"));
    // Pages are added below as their dependencies allow; the tabs still follow PageId, so Binary
    // Output, made after Register, lands before Download.
    m_pages = std::make_unique<PageSheet>(*m_sheet);
    m_firmware = new FirmwareCommands(m_link, m_settings, m_ui, this);

    m_view = new CGPSView(m_link, m_status, m_ui, m_sheet);
    m_pages->Add(PageId::View, m_view, QStringLiteral("View"));
    m_ui.SetView(m_view);
    m_view->SetSettingsExist([this] { return FileExists(m_settings.Path()); });
    m_view->SetDownloadHandler([this] { m_firmware->StartViewPageUpdate(*m_view); });

    m_connectPage = new CConnect(*m_view, m_sheet);
    m_pages->Add(PageId::Connect, m_connectPage, QStringLiteral("Connect"));
    m_ui.AttachList(LogList::Connect, &m_connectPage->Messages());
    m_scans = std::make_unique<ScanCommands>(m_link, m_ui, *m_view, *m_connectPage, this);
    m_connectPage->SetScanHandler([this](ScanKind kind) { m_scans->Run(kind); });
    m_connectPage->SetSaveHandler([this] { m_recording->Save(); });
    m_recording->SetGpxChoice([this] { return m_connectPage->RecordGpxBox().isChecked(); });
    m_recording->SetPathDisplay(
        [this](const QString& path) { m_connectPage->ShowRecordingPath(path); });

    m_binaryPage = new CBinary(
        m_link, m_ui, [this] { StartSoftwareImageDownload(); }, m_sheet);
    m_pages->Add(PageId::Binary, m_binaryPage, QStringLiteral("Binary"));
    m_ui.AttachList(LogList::Binary, &m_binaryPage->Responses());
    m_ephemeris->WirePage(*m_binaryPage);
    m_dataLog = new DataLogCommands(m_link, m_ui, this);
    m_dataLog->WirePage(*m_binaryPage);
    // The FTP dialog downloads into the directory the program started in, unless set otherwise.
    m_ephemeris->SetAgpsHandler([this, startDirectory = QDir::currentPath().toStdString()] {
        // startDirectory was copied while the window was built, so a later change of the current
        // directory does not alter it.
        RunAgpsDialog(m_link, m_settings, startDirectory, this);
    });

    m_downloadPage = new CDownload(m_sheet);
    m_pages->Add(PageId::Download, m_downloadPage, QStringLiteral("Download"));
    m_ui.AttachList(LogList::Download, &m_downloadPage->Messages());
    m_ui.AttachProgress(ProgressSink::Download, m_downloadPage, m_downloadPage);
    m_downloadPage->SetDownloadHandler([this] { m_firmware->StartPageDownload(); });

    m_registerPage = new CMessage(m_link, m_sheet);
    m_pages->Add(PageId::Register, m_registerPage, QStringLiteral("Register"));
    m_ui.AttachList(LogList::Register, &m_registerPage->Messages());

    m_link.SetBinarySink(&m_binaryOutput);
    m_binaryOutputPage = new CBinaryOutput(m_binaryOutput, m_sheet);
    m_pages->Add(PageId::BinaryOutput, m_binaryOutputPage, QStringLiteral("Binary Output"));

    m_toolPage = new CTool(
        [this] {
            CKml converter(m_ui, this);
            converter.exec();
        },
        m_sheet);
    m_pages->Add(PageId::Tool, m_toolPage, QStringLiteral("Tool"));
    // The TTFF runs watch every line on its way to the scatter and the live status.
    m_ttffWatch = &m_toolPage->AddTtffGroup(m_link, &m_scatterFeed, m_ui).Watch();
    m_link.SetNmeaSink(m_ttffWatch);
    m_convertKmlPage = new CNMEATOKML(m_ui, m_settings, m_sheet);
    m_pages->Add(PageId::ConvertToKml, m_convertKmlPage, QStringLiteral("Convert to KML"));
    m_scatterPage = new CScatter(m_scatterPoints, m_ui, m_sheet);
    m_pages->Add(PageId::Scatter, m_scatterPage, QStringLiteral("Scatter"));
    m_consolePage = new CConsole(m_console, m_ui, m_sheet);
    m_pages->Add(PageId::Console, m_consolePage, QStringLiteral("Console"));
    m_sheet->setCurrentWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(m_sheet);
    // Fixed size: the sheet's pages have fixed sizes and the window follows them.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Must follow the Tool page: the talkers setting goes to m_ttffWatch, which is null before
    // that.
    LoadSettings();
    // The box shows the saved setting; only the user's clicks change it.
    m_connectPage->ReconnectBox().setChecked(m_link.ReconnectEnabled());
    // Connected after setChecked(), whose toggled signal would otherwise write the loaded value
    // straight back.
    connect(&m_connectPage->ReconnectBox(), &QCheckBox::toggled, this,
            [this](bool on) { m_link.SaveReconnectSetting(on); });
    m_timer.setInterval(static_cast<int>(kTiming.timerPeriod));
    connect(&m_timer, &QTimer::timeout, this, &CGPSDlg::OnTimer);
    m_timer.start();
}

// The body runs while the members and pages still exist, so CloseLink() can use them. It repeats
// the work of done(), because a window can be destroyed without having been closed.
CGPSDlg::~CGPSDlg() {
    m_timer.stop();
    m_scans->Cancel();
    CloseLink();
}

void CGPSDlg::LoadSettings() {
    // The file is made at the first start, so the firmware path can be stored from then on.
    if (!FileExists(m_settings.Path())) {
        m_settings.Sync();
    }
    m_link.LoadLinkSettings();
    SetTalkers(ReadTalkersSetting(m_settings));
}

void CGPSDlg::SetTalkers(Talkers talkers) {
    m_status.SetTalkers(talkers);
    m_ttffWatch->SetTalkers(talkers);
}

// May run twice, from done() and again from the destructor; with the link closed and no command
// running, the second pass skips Disconnect().
void CGPSDlg::CloseLink() {
    // No restart of a TTFF series may follow the close; its thread ends before the link goes.
    m_toolPage->EndTtff();
    m_recording->CloseRecording();
    if (!m_link.LinkClosed() || m_link.CommandRunning()) {
        // Named, so that it lives to the end of the block and covers Disconnect(); an unnamed
        // result would be destroyed before that call.
        const auto wait = m_ui.WaitingForWorkers();
        m_link.Disconnect();
    }
}

// QDialog's accept() and reject() both end here, and the title bar's close button goes through
// reject(), so one override covers them. The base call comes last because it hides the window and
// ends exec().
void CGPSDlg::done(int result) {
    m_scans->Cancel();
    CloseLink();
    m_view->ShowLinkState(false);
    QDialog::done(result);
}

bool CGPSDlg::StartSoftwareImageDownload() {
    return m_firmware->StartSoftwareImageDownload();
}

void CGPSDlg::OnTimer() {
    // The current tab is read afresh at each tick, so a change of page reaches the link within one
    // timer period.
    m_link.OnTimer(m_sheet->currentWidget() == m_view);
    m_binaryOutputPage->Refresh();
}

void CGPSDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CGPSDlg::keyPressEvent(QKeyEvent* event) {
    // QDialog would press its default button on Enter; accepting the event also keeps it from
    // travelling on to a parent widget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Escape reaches reject() and so done(), which closes the link first.
    QDialog::keyPressEvent(event);
}

void CGPSDlg::changeEvent(QEvent* event) {
    // windowState() already holds the new state here, so a restore repaints and minimizing does
    // not.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized)) {
        update();
    }
    QDialog::changeEvent(event);
}

}  // namespace orbilux::ui
