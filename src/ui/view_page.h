#pragma once

#include <QWidget>
#include <ctime>
#include <functional>
#include <map>
#include <string>

#include "link/user_interface.h"
#include "ui/progress_display.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orbilux {
class LinkController;
class LiveStatus;
}  // namespace orbilux

namespace orbilux::ui {

class PortList;
class QtUserInterface;
class SkyViewWidget;

// The View page: port and rate, Connect and Close, the restart buttons, the firmware file with
// Download, progress and status text, the eight fields, the fix status line and the sky plot
// with its signal bars. It holds no receiver logic; the buttons call the link controller and
// the restart commands. Controls carry object names ("connect", "hotStart", "date", ...).
class CGPSView : public QWidget, public IProgressDisplay {
    Q_OBJECT

public:
    CGPSView(LinkController& link, LiveStatus& status, QtUserInterface& ui,
             QWidget* parent = nullptr);

    // --- what the link and the timer show here (GUI thread) ---
    void SetField(ViewField field, const QString& text);
    void SelectPort(int portNumber);
    void SelectBaud(int baudIndex);
    void ShowFirmwarePath(const QString& path);
    void SetPercent(int percent) override;
    void SetStatusText(const QString& text) override;
    // Connect or Close, and the lists enabled only while there is no link.
    void ShowLinkState(bool connected);
    // Lays out the display copy's satellites (taken under the status lock) and redraws.
    void RefreshSkyView();
    void RefreshPortList();

    int UsedCount() const { return m_usedCount; }
    std::string FirmwarePath() const { return m_firmwarePath; }
    SkyViewWidget& SkyView() { return *m_sky; }
    // The port and rate lists, which the Connect page shows as one selection with these.
    PortList& PortChoice() { return *m_portList; }
    QComboBox& BaudChoice() { return *m_baudList; }

    // --- hooks ---
    // The firmware update; Download stays disabled until one is set.
    void SetDownloadHandler(std::function<void()> handler);
    // Close, Hot, Warm and Cold Start and Download, as a running firmware update needs them.
    void SetCommandButtonsEnabled(bool enabled);
    // Whether "..." may write the chosen path to the settings (only into an existing file).
    void SetSettingsExist(std::function<bool()> exist) { m_settingsExist = std::move(exist); }
    // The file chooser of "..."; returns "" when cancelled.
    void SetFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }
    // The UTC clock of the restart commands.
    void SetClock(std::function<std::time_t()> now) { m_now = std::move(now); }

signals:
    // ShowLinkState ran: the Connect page follows with its own buttons and lists.
    void LinkStateShown(bool connected);
    // SetCommandButtonsEnabled ran (a firmware update began or ended).
    void CommandButtonsEnabledChanged(bool enabled);

public slots:
    void Connect();
    void Close();
    void HotStart();
    void WarmStart();
    void ColdStart();
    void Download();
    void ChooseFirmware();

private:
    void BuildLinkControls();
    void BuildFirmwareControls();
    void BuildFields();
    QPushButton* AddButton(const char* name, const QString& text, int x, int y, int width,
                           int height);
    QString ChooseFileWithDialog();

    LinkController& m_link;
    LiveStatus& m_status;
    QtUserInterface& m_ui;

    SkyViewWidget* m_sky = nullptr;
    PortList* m_portList = nullptr;
    QComboBox* m_baudList = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_hotStart = nullptr;
    QPushButton* m_warmStart = nullptr;
    QPushButton* m_coldStart = nullptr;
    QPushButton* m_download = nullptr;
    QLabel* m_firmwareLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_statusLine = nullptr;
    std::map<ViewField, QLineEdit*> m_fields;

    std::string m_firmwarePath;
    int m_usedCount = 0;
    bool m_commandButtonsEnabled = true;
    std::function<void()> m_downloadHandler;
    std::function<bool()> m_settingsExist = [] { return true; };
    std::function<QString()> m_chooseFile;
    std::function<std::time_t()> m_now = [] { return std::time(nullptr); };
};

}  // namespace orbilux::ui
