#pragma once

#include <QDialog>
#include <QImage>
#include <memory>
#include <string>

#include "ephemeris/ftp_settings.h"
#include "ephemeris/predicted_ephemeris.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace orbilux {
class LinkController;
}

namespace orbilux::ui {

// The banner above the FTP dialog's fields: a satellite over the globe's rim, drawn here.
QImage FtpBannerPicture();

// "FTP": the predicted ephemeris from the maker's server. Host, Name, Pwd (masked) and Port come
// from the [ftp] settings, the download folder too ("..." picks another). Connect runs the
// transfer; its worker reaches the dialog only through the user-interface thread. Close (or the
// close box) ends a transfer in progress and hands the link back.
class CFTPDlg : public QDialog, private IFtpView {
    Q_OBJECT

public:
    CFTPDlg(LinkController& link, const FtpSettings& settings, QWidget* parent = nullptr,
            FtpLimits limits = {});
    ~CFTPDlg() override;

    // Stops the reader for the dialog; false (after "Please connect to Norvane GPS") when no
    // link runs, and the dialog is not to be shown.
    bool Open();
    PredictedEphemerisSession& Session() { return *m_session; }

public slots:
    void Connect();
    // Also the close box and Escape.
    void reject() override;
    void ChooseFolder();

private:
    void SetFtpStatus(const std::string& text) override;
    void SetFtpProgress(int percent) override;
    void SetFtpButtons(bool connectEnabled, bool closeEnabled) override;

    LinkController& m_link;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_close = nullptr;
    std::unique_ptr<PredictedEphemerisSession> m_session;
};

// The "AGPS" command: the FTP dialog, modally, with the settings of `settings`; the download
// folder defaults to `startDirectory`.
void RunAgpsDialog(LinkController& link, const ISettingsStore& settings,
                   const std::string& startDirectory, QWidget* parent);

}  // namespace orbilux::ui
