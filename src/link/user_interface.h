#pragma once

#include <string>

namespace orbilux {

// The lists that commands append rows to.
enum class LogList { Connect, Binary, Register, Download };

// The front ends that show a status text and a percentage (firmware update and long commands).
// WaitWindow: the small wait window of long reads (ephemeris, data log); status text only.
enum class ProgressSink { View, Download, ProgressWindow, ScanWindow, WaitWindow };

// Pages whose port and rate lists the link selects.
enum class LinkPage { View, Connect };

// The View page's text fields.
enum class ViewField { Date, Time, Longitude, Latitude, Hdop, Speed, Altitude, Direction, Status };

enum class Answer { Yes, No, Cancel };

// How the core reaches the user. The window implements it (handing each call to the GUI
// thread), the CLI prints, and tests record. Calls may come from any thread; ShowMessage from
// a worker is posted, never awaited, so a worker cannot block on a GUI thread that waits for it.
class IUserInterface {
public:
    virtual ~IUserInterface() = default;

    virtual void ShowMessage(const std::string& text) = 0;
    virtual Answer AskYesNoCancel(const std::string& text) = 0;

    virtual void AddListRow(LogList list, const std::string& text) = 0;
    virtual void ClearList(LogList list) = 0;

    virtual void SetStatusText(ProgressSink sink, const std::string& text) = 0;
    virtual void SetProgress(ProgressSink sink, int percent) = 0;

    virtual void SetViewField(ViewField field, const std::string& text) = 0;
    // The timer has new display data: redraw the sky view and bars of the View page.
    virtual void RefreshSkyView() = 0;

    virtual void SelectPort(LinkPage page, int portNumber) = 0;
    virtual void SelectBaud(LinkPage page, int baudIndex) = 0;
    virtual void SetFirmwarePath(const std::string& path) = 0;
    // The link stopped or started; the front end updates its Connect/Close buttons and lists.
    virtual void LinkStateChanged(bool connected) = 0;

    // The NMEA recording's size ("%d Bytes"), at most five times a second, the last one exact.
    virtual void ShowRecordedSize(const std::string& /*text*/) {}
    // The NMEA recording ended by itself (a write failed); `text` names the file and why.
    virtual void RecordingFailed(const std::string& text) { ShowMessage(text); }
    // The link lost its receiver and waits for it to come back (`waiting`), or has it back. The
    // window shows `text` as a Connect row and, while waiting, in the View page's status line.
    virtual void ShowReconnectState(const std::string& text, bool waiting) {
        AddListRow(LogList::Connect, text);
        if (waiting) {
            SetViewField(ViewField::Status, text);
        }
    }
    // What a port or rate search tries now ("Scanning COM3 Baudrate 9600"); the window shows it
    // in the scan window, a terminal prints its own progress.
    virtual void SetScanStatus(const std::string& text) { (void)text; }
};

// A user interface that does nothing, for headless commands that report through return codes.
class NullUserInterface : public IUserInterface {
public:
    void ShowMessage(const std::string&) override {}
    Answer AskYesNoCancel(const std::string&) override { return Answer::Cancel; }
    void AddListRow(LogList, const std::string&) override {}
    void ClearList(LogList) override {}
    void SetStatusText(ProgressSink, const std::string&) override {}
    void SetProgress(ProgressSink, int) override {}
    void SetViewField(ViewField, const std::string&) override {}
    void RefreshSkyView() override {}
    void SelectPort(LinkPage, int) override {}
    void SelectBaud(LinkPage, int) override {}
    void SetFirmwarePath(const std::string&) override {}
    void LinkStateChanged(bool) override {}
};

}  // namespace orbilux
