/*
 * Shows the receiver's fields, sky view, link controls and firmware controls on one page, and
 * turns its buttons into calls on the link controller. The constructor builds the controls and
 * then shows the disconnected state, which needs them all to exist. Connect() and Close() change
 * the link and pass the outcome to ShowLinkState(), the one place that swaps the buttons and locks
 * the lists. Status data goes the other way: RefreshSkyView() copies it under the link's status
 * lock and hands a finished layout to the sky widget. The firmware download itself is a handler
 * given from outside.
 */
#include "ui/view_page.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <mutex>

#include "link/baud_rates.h"
#include "link/link_controller.h"
#include "nmea/live_status.h"
#include "nmea/sky_view_layout.h"
#include "protocol/restart_command.h"
#include "ui/dialog_units.h"
#include "ui/pictures.h"
#include "ui/port_list.h"
#include "ui/qt_user_interface.h"
#include "ui/restart_dialog.h"
#include "ui/sky_view_widget.h"

namespace orbilux::ui {

namespace {

// Longer paths are shown but not stored, as the settings value has room for 254 characters.
constexpr int kMaxStoredPathLength = 254;

// One text field with its picture label. The coordinates are dialog units, and label and field
// share their x.
struct FieldPlace {
    ViewField field;
    const char* name;
    const char* label;
    int x;
    int labelY;
    int fieldY;
};

constexpr FieldPlace kFieldPlaces[] = {
    {ViewField::Date, "date", "Date", 122, 7, 19},
    {ViewField::Time, "time", "Time", 122, 35, 48},
    {ViewField::Longitude, "longitude", "Longitude", 122, 63, 75},
    {ViewField::Latitude, "latitude", "Latitude", 122, 91, 104},
    {ViewField::Hdop, "hdop", "Hdop", 185, 7, 19},
    {ViewField::Speed, "speed", "Speed", 185, 35, 48},
    {ViewField::Altitude, "altitude", "Altitude", 185, 63, 75},
    {ViewField::Direction, "direction", "Direction", 185, 91, 103},
};

// The label belongs to `parent`, which deletes it, so callers may ignore the result.
QLabel* AddStatic(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    return label;
}

}  // namespace

CGPSView::CGPSView(LinkController& link, LiveStatus& status, QtUserInterface& ui, QWidget* parent)
    : QWidget(parent), m_link(link), m_status(status), m_ui(ui) {
    setObjectName(QStringLiteral("view"));
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));
    // Created first so that it lies behind every control.
    m_sky = new SkyViewWidget(this);
    m_sky->setObjectName(QStringLiteral("skyView"));
    m_sky->setGeometry(rect());
    // Created before the controls that lie on it, as later siblings are stacked above earlier
    // ones.
    auto* group = new QGroupBox(QStringLiteral("GPS Settings"), this);
    group->setGeometry(DluRect(0, 186, 258, 84));
    BuildFields();
    BuildLinkControls();
    BuildFirmwareControls();
    // Comes last because it touches the buttons and lists built above and refreshes the port list.
    ShowLinkState(false);
}

QPushButton* CGPSView::AddButton(const char* name, const QString& text, int x, int y, int width,
                                 int height) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(DluRect(x, y, width, height));
    // Enter never presses a button behind the user's back (nor ends the window).
    button->setAutoDefault(false);
    return button;
}

void CGPSView::BuildFields() {
    for (const FieldPlace& place : kFieldPlaces) {
        auto* label = new QLabel(this);
        // The label's object name is the field's with "Label" added: "date" and "dateLabel".
        label->setObjectName(QLatin1String(place.name) + QStringLiteral("Label"));
        label->setPixmap(QPixmap::fromImage(FieldLabelPicture(QLatin1String(place.label))));
        label->setGeometry(DluRect(place.x, place.labelY, 59, 12));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(place.name));
        field->setGeometry(DluRect(place.x, place.fieldY, 59, 12));
        // SetField() finds the edit box through this map. The status line is not in it and is
        // handled there on its own.
        m_fields[place.field] = field;
    }
    m_statusLine = AddStatic(this, "statusLine", QString(), DluRect(6, 174, 244, 9));
}

void CGPSView::BuildLinkControls() {
    AddStatic(this, "portLabel", QStringLiteral("Com Port"), DluRect(7, 199, 34, 9));
    AddStatic(this, "baudLabel", QStringLiteral("Baudrate"), DluRect(106, 199, 34, 9));
    m_portList = new PortList(this);
    m_portList->setObjectName(QStringLiteral("portList"));
    m_portList->setGeometry(DluRect(42, 196, 60, 13));
    m_baudList = new QComboBox(this);
    m_baudList->setObjectName(QStringLiteral("baudList"));
    m_baudList->setGeometry(DluRect(141, 195, 60, 13));
    for (int rate : kBaudRates) {
        // Entries follow kBaudRates, so the list index is the baud index that Connect() passes on
        // and SelectBaud() takes.
        m_baudList->addItem(QString::number(rate));
    }
    m_connect = AddButton("connect", QStringLiteral("Connect"), 208, 194, 43, 15);
    // Same place as Connect; ShowLinkState() shows just one of the two.
    m_close = AddButton("close", QStringLiteral("Close"), 208, 194, 43, 15);
    m_hotStart = AddButton("hotStart", QStringLiteral("Hot Start"), 7, 215, 43, 15);
    m_warmStart = AddButton("warmStart", QStringLiteral("Warm Start"), 54, 215, 43, 15);
    m_coldStart = AddButton("coldStart", QStringLiteral("Cold Start"), 101, 215, 43, 15);
    connect(m_connect, &QPushButton::clicked, this, &CGPSView::Connect);
    connect(m_close, &QPushButton::clicked, this, &CGPSView::Close);
    connect(m_hotStart, &QPushButton::clicked, this, &CGPSView::HotStart);
    connect(m_warmStart, &QPushButton::clicked, this, &CGPSView::WarmStart);
    connect(m_coldStart, &QPushButton::clicked, this, &CGPSView::ColdStart);
}

void CGPSView::BuildFirmwareControls() {
    m_download = AddButton("download", QStringLiteral("Download"), 148, 215, 43, 15);
    // Stays disabled until SetDownloadHandler() supplies something to run.
    m_download->setEnabled(false);
    auto* browse = AddButton("browse", QStringLiteral("..."), 239, 234, 12, 12);
    m_firmwareLabel = AddStatic(this, "firmwarePath", QString(), DluRect(7, 234, 231, 12));
    m_firmwareLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setGeometry(DluRect(7, 247, 244, 7));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_statusText = AddStatic(this, "statusText", QString(), DluRect(7, 255, 245, 10));
    connect(m_download, &QPushButton::clicked, this, &CGPSView::Download);
    connect(browse, &QPushButton::clicked, this, &CGPSView::ChooseFirmware);
}

// Fields that have no place on the page are ignored.
void CGPSView::SetField(ViewField field, const QString& text) {
    if (field == ViewField::Status) {
        m_statusLine->setText(text);
        return;
    }
    const auto it = m_fields.find(field);
    if (it != m_fields.end()) {
        it->second->setText(text);
        // Show the start of a text longer than the field, not its end.
        it->second->setCursorPosition(0);
    }
}

// Port numbers start at 1 and list entries at 0, so port 3 selects entry 2. A number outside the
// list keeps the current choice.
void CGPSView::SelectPort(int portNumber) {
    if (portNumber >= 1 && portNumber <= m_portList->count()) {
        m_portList->setCurrentIndex(portNumber - 1);
    }
}

void CGPSView::SelectBaud(int baudIndex) {
    if (IsValidBaudIndex(baudIndex)) {
        m_baudList->setCurrentIndex(baudIndex);
    }
}

// Only shows and remembers the path; storing it in the settings is up to ChooseFirmware().
void CGPSView::ShowFirmwarePath(const QString& path) {
    m_firmwarePath = path.toStdString();
    m_firmwareLabel->setText(path);
}

void CGPSView::SetPercent(int percent) {
    // QProgressBar ignores a value outside its range, so without the clamp 101 would leave the bar
    // where it stood instead of filling it.
    m_progress->setValue(std::clamp(percent, 0, 100));
}

void CGPSView::SetStatusText(const QString& text) {
    m_statusText->setText(text);
}

// Port and baud rate can be changed only while disconnected, and only then is the port list
// refreshed.
void CGPSView::ShowLinkState(bool connected) {
    m_connect->setVisible(!connected);
    m_close->setVisible(connected);
    m_portList->setEnabled(!connected);
    m_baudList->setEnabled(!connected);
    if (!connected) {
        RefreshPortList();
    }
    // Sent last, so that receivers find the page already in its new state.
    emit LinkStateShown(connected);
}

void CGPSView::RefreshPortList() {
    m_portList->Refresh();
}

// Copies first and lays out afterwards, so that the lock is held only for the copying and the
// workers are not kept waiting by the layout.
void CGPSView::RefreshSkyView() {
    StatusRecords display;
    SatelliteTable satellites;
    SkyTable sky;
    // Decides which of the two satellite tables is copied, and must pick the matching
    // LayoutSkyView() below; the other table stays empty.
    const bool everySystem = m_status.TakenTalkers() == Talkers::All;
    {
        // A worker's ClearStatus writes the display copy under this lock.
        std::lock_guard lock(m_link.StatusLock());
        display = m_status.Display();
        if (everySystem) {
            sky = m_status.DisplaySky();
        } else {
            satellites = m_status.DisplaySatellites();
        }
    }
    SkyViewLayout layout = everySystem
                               ? LayoutSkyView(sky, display.gga)
                               : LayoutSkyView(display.gsa, display.gsv, display.gga, satellites);
    // Read before the move below, which hands the layout's contents to the widget.
    m_usedCount = layout.usedCount;
    m_sky->ShowSatellites(std::move(layout));
}

void CGPSView::SetDownloadHandler(std::function<void()> handler) {
    m_downloadHandler = std::move(handler);
    // Download needs both a handler and enabled command buttons. SetCommandButtonsEnabled()
    // applies the same rule, so the two may be called in either order.
    m_download->setEnabled(m_downloadHandler && m_commandButtonsEnabled);
}

// Connect is left out: it stays usable whatever is passed here. The state is remembered for a
// handler that is set later.
void CGPSView::SetCommandButtonsEnabled(bool enabled) {
    m_commandButtonsEnabled = enabled;
    for (QPushButton* button : {m_close, m_hotStart, m_warmStart, m_coldStart}) {
        button->setEnabled(enabled);
    }
    m_download->setEnabled(enabled && m_downloadHandler);
    emit CommandButtonsEnabledChanged(enabled);
}

void CGPSView::Connect() {
    // A reader or command still at work belongs to the earlier link, so that one is closed before
    // a new one opens.
    if (m_link.ReaderRunning() || m_link.CommandRunning()) {
        Close();
    }
    const bool connected =
        m_link.Connect(m_portList->currentIndex() + 1, m_baudList->currentIndex());
    // A failed attempt lands here with false, which shows Connect again and unlocks the lists.
    ShowLinkState(connected);
}

void CGPSView::Close() {
    m_portList->setEnabled(true);
    m_baudList->setEnabled(true);
    {
        // The guard lives to the end of this block, so it covers Disconnect() and is gone before
        // the page is updated.
        const auto wait = m_ui.WaitingForWorkers();
        m_link.Disconnect();
    }
    ShowLinkState(false);
}

void CGPSView::HotStart() {
    RunStartButton(m_link, StartHot, m_now());
}

void CGPSView::ColdStart() {
    RunStartButton(m_link, StartCold, m_now());
}

// Unlike the other two starts this one goes through a dialog. RunWarmStart() supplies the function
// that sends the restart, the dialog calls it as its start handler, and the result tells whether
// the dialog was accepted.
void CGPSView::WarmStart() {
    RunWarmStart(m_link, [this](const SendRestart& send) {
        CSysRestartDlg dialog(m_ui, kPresetWarmStart, m_now(), this);
        dialog.SetStartHandler(send);
        return dialog.exec() == QDialog::Accepted;
    });
}

void CGPSView::Download() {
    // Download() can be reached without the button, so an empty handler is checked here too.
    if (m_downloadHandler) {
        m_downloadHandler();
    }
}

// Returns an empty string when the user cancels, which ChooseFirmware() takes as no choice.
QString CGPSView::ChooseFileWithDialog() {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("*.bin"));
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

void CGPSView::ChooseFirmware() {
    // A chooser that has been set takes the place of the file dialog; both signal a cancelled
    // choice by an empty path.
    const QString path = m_chooseFile ? m_chooseFile() : ChooseFileWithDialog();
    if (path.isEmpty()) {
        return;
    }
    ShowFirmwarePath(path);
    const std::string stored = path.toStdString();
    // The length is that of the UTF-8 text in bytes: 130 Cyrillic letters take 260 and are shown
    // but not stored. The path is also not stored when m_settingsExist() says no.
    if (stored.size() <= kMaxStoredPathLength && m_settingsExist()) {
        m_link.SetFirmwarePath(stored);
    }
}

}  // namespace orbilux::ui
