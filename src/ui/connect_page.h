#pragma once

#include <QWidget>
#include <functional>

#include "link/port_scan.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orbilux::ui {

class CGPSView;
class PortList;
class ReportList;

// The Connect page: the NMEA recording file with "Save", the port and rate (one selection with
// the View page's), Connect and Close, the three searches, the "Message" list of the link's
// Connect rows, the three start buttons and the reconnect check box. Connect, Close and the start
// buttons are the View page's own actions, so both pages do the same thing; the buttons follow
// the link's real state through the View page. Controls carry object names ("recordPath",
// "save", "connectPortList", "connectBaudList", "connectOpen", "connectClose", "autoScan",
// "scanPort", "scanBaudrate", "connectMessages", "connectHotStart", "connectWarmStart",
// "connectColdStart", "recordGpx", "reconnect").
class CConnect : public QWidget {
    Q_OBJECT

public:
    CConnect(CGPSView& view, QWidget* parent = nullptr);

    // --- what the window shows here (GUI thread) ---
    void SelectPort(int portNumber);
    void SelectBaud(int baudIndex);
    // Connect or Close, and the lists enabled only while there is no link.
    void ShowLinkState(bool connected);
    void ShowRecordingPath(const QString& path);
    // Close, the searches and the start buttons, as a running firmware update needs them (the
    // View page's own follow the same call).
    void SetCommandButtonsEnabled(bool enabled);

    int SelectedPort() const;
    int SelectedBaud() const;
    // The rows of LogList::Connect.
    QListWidget& Messages();
    // "Reconnect when the receiver comes back"; its setting belongs to the reconnect feature.
    QCheckBox& ReconnectBox() { return *m_reconnect; }
    // "Save writes a GPX track too": the next recording writes a GPX beside its text.
    QCheckBox& RecordGpxBox() { return *m_recordGpx; }

    // --- hooks ---
    // The NMEA recording; "Save" stays disabled until one is set.
    void SetSaveHandler(std::function<void()> handler);
    // The searches; their buttons stay disabled until one is set.
    void SetScanHandler(std::function<void(ScanKind)> handler);

public slots:
    void Save();
    void Connect();
    void Close();

private:
    QPushButton* AddButton(const char* name, const QString& text, const QRect& place);
    void BuildLinkControls();
    void Scan(ScanKind kind);

    CGPSView& m_view;
    QLineEdit* m_recordPath = nullptr;
    QPushButton* m_save = nullptr;
    PortList* m_portList = nullptr;
    QComboBox* m_baudList = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_autoScan = nullptr;
    QPushButton* m_scanPort = nullptr;
    QPushButton* m_scanBaudrate = nullptr;
    QPushButton* m_hotStart = nullptr;
    QPushButton* m_warmStart = nullptr;
    QPushButton* m_coldStart = nullptr;
    bool m_commandButtonsEnabled = true;
    ReportList* m_messages = nullptr;
    QCheckBox* m_reconnect = nullptr;
    QCheckBox* m_recordGpx = nullptr;
    std::function<void()> m_saveHandler;
    std::function<void(ScanKind)> m_scanHandler;
};

}  // namespace orbilux::ui
