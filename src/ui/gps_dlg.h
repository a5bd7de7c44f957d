#pragma once

#include <QDialog>
#include <QTimer>

#include "link/link_controller.h"
#include "link/settings_store.h"
#include "nmea/live_status.h"
#include "ui/qt_user_interface.h"

class QAction;
class QTabWidget;

namespace orbilux::ui {

class CGPSView;

inline constexpr const char* kWindowCaption = "Orbilux 0.1.6";

// The main window: a fixed-size frame around the page sheet (View first and active), the About
// command in its menu, the one-second timer, and the link with its live status. Every way of
// closing it closes the link first; Enter does not close it.
class CGPSDlg : public QDialog {
    Q_OBJECT

public:
    // `settings` is loaded already; it must outlive the window.
    explicit CGPSDlg(IniSettingsStore& settings, QWidget* parent = nullptr);
    ~CGPSDlg() override;

    LinkController& Link() { return m_link; }
    LiveStatus& Status() { return m_status; }
    QtUserInterface& Ui() { return m_ui; }
    CGPSView& View() { return *m_view; }
    QTabWidget& Sheet() { return *m_sheet; }
    QAction& AboutAction() { return *m_about; }

    void done(int result) override;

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
    LinkController m_link;
    QTabWidget* m_sheet = nullptr;
    CGPSView* m_view = nullptr;
    QAction* m_about = nullptr;
    QTimer m_timer;
};

}  // namespace orbilux::ui
