#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace orbilux::ui {

// "Save nmea file": the modeless window of the NMEA recording. It shows the file and the bytes
// recorded and lets the user pause ("Stop"), resume ("Continue") and end it ("Close", or closing
// the window). It holds no recording logic; the buttons call the handlers. Controls carry object
// names ("file", "size", "continue", "stop", "close").
class CSavenmea : public QDialog {
    Q_OBJECT

public:
    explicit CSavenmea(QWidget* parent = nullptr);

    // A recording (re)started into the file titled `fileTitle`: "0 Bytes", Stop on, Continue off.
    void ShowRecording(const QString& fileTitle);
    void SetSize(const QString& text);
    // The recording ended by itself (a write failed): neither Stop nor Continue applies.
    void ShowEnded();

    QString FileText() const;
    QString SizeText() const;

    void SetPauseHandler(std::function<void()> handler) { m_pause = std::move(handler); }
    void SetContinueHandler(std::function<void()> handler) { m_continue = std::move(handler); }
    // "Close" and the window's own close.
    void SetCloseHandler(std::function<void()> handler) { m_close = std::move(handler); }

public slots:
    void Stop();
    void Continue();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* m_file = nullptr;
    QLineEdit* m_size = nullptr;
    QPushButton* m_continueButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    std::function<void()> m_pause;
    std::function<void()> m_continue;
    std::function<void()> m_close;
};

}  // namespace orbilux::ui
