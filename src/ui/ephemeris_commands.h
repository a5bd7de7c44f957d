#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "ephemeris/ephemeris_transfer.h"

class QAction;
class QMenu;
class QWidget;

namespace orbilux {
class LinkController;
}

namespace orbilux::ui {

class CBinary;
class CEphems;
class CWaitReadLog;
class QtUserInterface;

// The window's ephemeris commands, reached from the Binary page's list and the "Ephemeris" menu:
// "Get Ephemeris Data" (CEphems, then the read with its wait window), "Set Ephemeris Data" (an
// open-file dialog, then the upload) and "AGPS", which stays greyed until SetAgpsHandler gives
// it an action (the FTP dialog plugs in there, for both the menu and the page).
class EphemerisCommands : public QObject {
    Q_OBJECT

public:
    using OpenFileChooser = std::function<QString()>;
    using DialogHook = std::function<void(CEphems&)>;

    EphemerisCommands(LinkController& link, QtUserInterface& ui, QWidget* window);

    // Adds the menu's entries and gives the page its actions.
    void AddMenu(QMenu& menu);
    void WirePage(CBinary& page);
    void SetAgpsHandler(std::function<void()> handler);

    void GetEphemerisData();
    void SetEphemerisData();
    void Agps();

    QAction* GetAction() const { return m_getAction; }
    QAction* SetAction() const { return m_setAction; }
    QAction* AgpsAction() const { return m_agpsAction; }

    // For tests and scripted runs: what the Get dialog does before it runs (instead of the
    // user), and the file "Set Ephemeris Data" opens (empty: cancelled).
    void SetDialogHook(DialogHook hook) { m_dialogHook = std::move(hook); }
    void SetOpenFileChooser(OpenFileChooser chooser) { m_chooseOpenFile = std::move(chooser); }

signals:
    void WaitWindowOpened(CWaitReadLog* window);
    // On the GUI thread once a command ended and the reader runs again.
    void GetEnded(int end, int records);
    void SetEnded(int end, int sent, int acknowledged);

private:
    QString ChooseOpenFileWithDialog();

    LinkController& m_link;
    QtUserInterface& m_ui;
    QWidget* m_window;
    CBinary* m_page = nullptr;
    QAction* m_getAction = nullptr;
    QAction* m_setAction = nullptr;
    QAction* m_agpsAction = nullptr;
    std::function<void()> m_agps;
    DialogHook m_dialogHook;
    OpenFileChooser m_chooseOpenFile;
};

}  // namespace orbilux::ui
