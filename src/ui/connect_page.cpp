/*
 * Lays out the connection page and passes its actions on to the view page held in m_view. Port and
 * rate choices run both ways, so a change in either page's list is sent to the other. Connect,
 * Close and the three starts go to the view, while saving and searching go through handlers set
 * from outside. Link state and button state come back through the view's signals.
 */
#include "ui/connect_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/baud_rates.h"
#include "ui/dialog_units.h"
#include "ui/port_list.h"
#include "ui/report_list.h"
#include "ui/view_page.h"

namespace orbilux::ui {

namespace {

// The list's one column, in pixels as the list control measures it.
constexpr int kConnectMessageColumnPixels = 450;

// The label belongs to its parent widget, which deletes it, so no pointer is kept.
void AddLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
}

}  // namespace

CConnect::CConnect(CGPSView& view, QWidget* parent) : QWidget(parent), m_view(view) {
    setObjectName(QStringLiteral("connectPage"));
    setFixedSize(DluSize(kPageDlu.width(), kPageDlu.height()));

    m_recordPath = new QLineEdit(this);
    m_recordPath->setObjectName(QStringLiteral("recordPath"));
    m_recordPath->setReadOnly(true);
    m_recordPath->setGeometry(DluRect(7, 7, 231, 13));
    m_save = AddButton("save", QStringLiteral("Save"), DluRect(243, 6, 47, 15));
    // Stays disabled until SetSaveHandler() gets a handler that can be called.
    m_save->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &CConnect::Save);

    BuildLinkControls();

    m_messages = new ReportList(QStringLiteral("Message"), kConnectMessageColumnPixels, this);
    m_messages->setObjectName(QStringLiteral("connectMessages"));
    m_messages->setGeometry(DluRect(7, 66, 283, 158));

    m_hotStart = AddButton("connectHotStart", QStringLiteral("Hot Start"), DluRect(7, 230, 43, 15));
    m_warmStart =
        AddButton("connectWarmStart", QStringLiteral("Warm Start"), DluRect(54, 230, 43, 15));
    m_coldStart =
        AddButton("connectColdStart", QStringLiteral("Cold Start"), DluRect(101, 230, 43, 15));
    connect(m_hotStart, &QPushButton::clicked, &m_view, &CGPSView::HotStart);
    connect(m_warmStart, &QPushButton::clicked, &m_view, &CGPSView::WarmStart);
    connect(m_coldStart, &QPushButton::clicked, &m_view, &CGPSView::ColdStart);
    connect(&m_view, &CGPSView::CommandButtonsEnabledChanged, this,
            &CConnect::SetCommandButtonsEnabled);

    m_recordGpx = new QCheckBox(QStringLiteral("Save writes a GPX track too"), this);
    m_recordGpx->setObjectName(QStringLiteral("recordGpx"));
    m_recordGpx->setToolTip(
        QStringLiteral("The recording's fixes also go into a GPX track beside the .txt file"));
    m_recordGpx->setGeometry(DluRect(152, 233, 138, 10));

    m_reconnect = new QCheckBox(QStringLiteral("Reconnect when the receiver comes back"), this);
    m_reconnect->setObjectName(QStringLiteral("reconnect"));
    m_reconnect->setGeometry(DluRect(7, 254, 200, 10));

    // Needs the buttons and lists made by BuildLinkControls(), so it comes last. It hides one of
    // the two overlapping link buttons and refreshes the port list.
    ShowLinkState(false);
}

QPushButton* CConnect::AddButton(const char* name, const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    // Enter never presses a button behind the user's back (nor ends the window).
    button->setAutoDefault(false);
    return button;
}

void CConnect::BuildLinkControls() {
    AddLabel(this, "connectPortLabel", QStringLiteral("Com Port"), DluRect(7, 29, 34, 9));
    AddLabel(this, "connectBaudLabel", QStringLiteral("Baudrate"), DluRect(106, 29, 34, 9));
    m_portList = new PortList(this);
    m_portList->setObjectName(QStringLiteral("connectPortList"));
    m_portList->setGeometry(DluRect(42, 26, 60, 13));
    m_baudList = new QComboBox(this);
    m_baudList->setObjectName(QStringLiteral("connectBaudList"));
    m_baudList->setGeometry(DluRect(141, 26, 60, 13));
    for (int rate : kBaudRates) {
        m_baudList->addItem(QString::number(rate));
    }
    m_connect = AddButton("connectOpen", QStringLiteral("Connect"), DluRect(208, 25, 43, 15));
    // Takes the same rectangle as Connect; ShowLinkState() shows just one of the two at a time.
    m_close = AddButton("connectClose", QStringLiteral("Close"), DluRect(208, 25, 43, 15));
    connect(m_connect, &QPushButton::clicked, this, &CConnect::Connect);
    connect(m_close, &QPushButton::clicked, this, &CConnect::Close);

    m_autoScan = AddButton("autoScan", QStringLiteral("Auto Scan"), DluRect(7, 45, 55, 15));
    m_scanPort = AddButton("scanPort", QStringLiteral("Scan Port"), DluRect(66, 45, 55, 15));
    m_scanBaudrate =
        AddButton("scanBaudrate", QStringLiteral("Scan Baudrate"), DluRect(125, 45, 60, 15));
    // No search handler exists yet during construction; SetScanHandler() enables these later.
    for (QPushButton* button : {m_autoScan, m_scanPort, m_scanBaudrate}) {
        button->setEnabled(false);
    }
    connect(m_autoScan, &QPushButton::clicked, this, [this] { Scan(ScanKind::Auto); });
    connect(m_scanPort, &QPushButton::clicked, this, [this] { Scan(ScanKind::Ports); });
    connect(m_scanBaudrate, &QPushButton::clicked, this, [this] { Scan(ScanKind::Rates); });

    // One selection on both pages: a choice on either shows on the other (the index only
    // changes once, so the two never echo each other).
    connect(m_portList, &QComboBox::currentIndexChanged, &m_view,
            [this](int index) { m_view.SelectPort(index + 1); });
    connect(m_baudList, &QComboBox::currentIndexChanged, &m_view,
            [this](int index) { m_view.SelectBaud(index); });
    connect(&m_view.PortChoice(), &QComboBox::currentIndexChanged, this,
            [this](int index) { SelectPort(index + 1); });
    connect(&m_view.BaudChoice(), &QComboBox::currentIndexChanged, this,
            [this](int index) { SelectBaud(index); });
    connect(&m_view, &CGPSView::LinkStateShown, this, &CConnect::ShowLinkState);
    // Takes over the view's current choice, since the connections above only report later changes.
    // A list with nothing chosen has index -1, which becomes port 0 and is ignored.
    SelectPort(m_view.PortChoice().currentIndex() + 1);
    SelectBaud(m_view.BaudChoice().currentIndex());
}

// Port numbers start at 1 and list positions at 0, so port 3 is entry 2. A number outside the list
// leaves the selection as it is, which matters when the view's list is longer than this one.
void CConnect::SelectPort(int portNumber) {
    if (portNumber >= 1 && portNumber <= m_portList->count()) {
        m_portList->setCurrentIndex(portNumber - 1);
    }
}

void CConnect::SelectBaud(int baudIndex) {
    // Also turns away the -1 that a combo box reports when nothing is selected.
    if (IsValidBaudIndex(baudIndex)) {
        m_baudList->setCurrentIndex(baudIndex);
    }
}

// Gives 0 when no port is selected, because the index is then -1.
int CConnect::SelectedPort() const {
    return m_portList->currentIndex() + 1;
}

// An index into kBaudRates, or -1 when nothing is selected.
int CConnect::SelectedBaud() const {
    return m_baudList->currentIndex();
}

// Changes which link button is visible and whether the lists can be used. Whether Close can be
// pressed is decided separately by SetCommandButtonsEnabled().
void CConnect::ShowLinkState(bool connected) {
    m_connect->setVisible(!connected);
    m_close->setVisible(connected);
    m_portList->setEnabled(!connected);
    m_baudList->setEnabled(!connected);
    // The port list is refreshed only without a link, so the entry in use is not disturbed while
    // connected.
    if (!connected) {
        m_portList->Refresh();
    }
}

void CConnect::ShowRecordingPath(const QString& path) {
    m_recordPath->setText(path);
}

QListWidget& CConnect::Messages() {
    return *m_messages;
}

void CConnect::SetSaveHandler(std::function<void()> handler) {
    m_saveHandler = std::move(handler);
    // An empty std::function converts to false, so passing one disables the button again.
    m_save->setEnabled(static_cast<bool>(m_saveHandler));
}

void CConnect::SetScanHandler(std::function<void(ScanKind)> handler) {
    m_scanHandler = std::move(handler);
    // Applies the last known state again, because the search buttons depend on both that state and
    // the handler. A handler set while commands are disabled leaves them disabled until the view
    // enables commands.
    SetCommandButtonsEnabled(m_commandButtonsEnabled);
}

void CConnect::SetCommandButtonsEnabled(bool enabled) {
    // Kept for SetScanHandler(), which may be called after the view last signalled a change.
    m_commandButtonsEnabled = enabled;
    for (QPushButton* button : {m_close, m_hotStart, m_warmStart, m_coldStart}) {
        button->setEnabled(enabled);
    }
    // A search would close the link under the update.
    for (QPushButton* button : {m_autoScan, m_scanPort, m_scanBaudrate}) {
        // Both conditions must hold: with enabled true but no handler, the search buttons stay
        // disabled while the loop above has enabled the others.
        button->setEnabled(enabled && m_scanHandler);
    }
}

void CConnect::Save() {
    // Save() is a public slot and can be called without the button, so the handler is checked here
    // too; calling an empty std::function would throw.
    if (m_saveHandler) {
        m_saveHandler();
    }
}

void CConnect::Connect() {
    // The View page's list shows the same port and rate; its Connect opens them and reports.
    m_view.Connect();
}

void CConnect::Close() {
    m_view.Close();
}

void CConnect::Scan(ScanKind kind) {
    if (m_scanHandler) {
        m_scanHandler(kind);
    }
}

}  // namespace orbilux::ui
