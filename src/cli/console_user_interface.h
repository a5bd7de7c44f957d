#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <ostream>
#include <string>

#include "link/user_interface.h"

namespace orbilux::cli {

// The user interface of the terminal: messages go to the error stream, fields are kept for the
// status printout. Safe to call from the reader and worker threads.
class ConsoleUserInterface : public NullUserInterface {
public:
    ConsoleUserInterface(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    void ShowMessage(const std::string& text) override;
    void SetViewField(ViewField field, const std::string& text) override;
    void SetStatusText(ProgressSink sink, const std::string& text) override;
    void SetProgress(ProgressSink sink, int percent) override;
    void RefreshSkyView() override { ++m_refreshes; }
    // The wait for an unplugged receiver and its return, on the error stream.
    void ShowReconnectState(const std::string& text, bool waiting) override;

    // How many timer ticks brought new data.
    int Refreshes() const { return m_refreshes; }

    std::string Field(ViewField field) const;
    // Prints a whole line to the output stream without tearing against other threads.
    void PrintLine(const std::string& line);
    std::mutex& OutputLock() { return m_outputLock; }
    std::ostream& Out() { return m_out; }

private:
    std::ostream& m_out;
    std::ostream& m_err;
    mutable std::mutex m_outputLock;
    mutable std::mutex m_fieldLock;
    std::map<ViewField, std::string> m_fields;
    int m_lastPercent = -1;
    bool m_progressLineOpen = false;
    std::atomic<int> m_refreshes{0};
};

}  // namespace orbilux::cli
