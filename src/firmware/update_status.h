#pragma once

#include <cstdio>
#include <string>

#include "link/user_interface.h"

namespace orbilux {

// The status line of a failed download, whichever step failed.
inline constexpr const char* kDownloadFailText = "Firmware download fail.";

// Where a firmware operation reports (UpdateStatus): one front end's status line, message list
// and progress bar. Calls come from the worker; the front end hands them to its GUI thread.
class UpdateStatus {
public:
    UpdateStatus(IUserInterface& ui, ProgressSink sink) : m_ui(ui), m_sink(sink) {}

    void SetStatusText(const std::string& text) { m_ui.SetStatusText(m_sink, text); }
    // Only the Download page has a message list; the other front ends ignore the line.
    void AddMessage(const std::string& text) {
        if (m_sink == ProgressSink::Download) {
            m_ui.AddListRow(LogList::Download, text);
        }
    }
    void SetPercent(int percent) { m_ui.SetProgress(m_sink, percent); }

    IUserInterface& Ui() { return m_ui; }
    ProgressSink Sink() const { return m_sink; }

private:
    IUserInterface& m_ui;
    ProgressSink m_sink;
};

// A status text from one of the update's printf formats ("Progress: %d %s", ...).
template <typename... Args>
std::string FormatStatus(const char* format, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Whole percent of `done` out of `total`, truncated; 0 when there is nothing to do.
inline int PercentOf(unsigned long long done, unsigned long long total) {
    return total == 0 ? 0 : static_cast<int>(static_cast<double>(done) * 100.0 / total);
}

}  // namespace orbilux
