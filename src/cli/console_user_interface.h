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
    // The Binary page's rows are the results of its commands: printed as they come, a line each,
    // as are the rows of the lists EchoRows named. The others are counted only.
    void AddListRow(LogList list, const std::string& text) override;
    int RowsAdded(LogList list) const;
    // The wait for an unplugged receiver and its return, on the error stream.
    void ShowReconnectState(const std::string& text, bool waiting) override;

    // How many timer ticks brought new data.
    int Refreshes() const { return m_refreshes; }

    std::string Field(ViewField field) const;
    // From now on the rows of `list` are the command's results and are printed.
    void EchoRows(LogList list) { m_echoedLists |= ListBit(list); }
    // Prints a whole line to the output stream without tearing against other threads.
    void PrintLine(const std::string& line);
    std::mutex& OutputLock() { return m_outputLock; }
    std::ostream& Out() { return m_out; }

private:
    static unsigned ListBit(LogList list) { return 1u << static_cast<unsigned>(list); }

    std::ostream& m_out;
    std::ostream& m_err;
    mutable std::mutex m_outputLock;
    mutable std::mutex m_fieldLock;
    std::map<ViewField, std::string> m_fields;
    int m_lastPercent = -1;
    bool m_progressLineOpen = false;
    std::string m_lastStatus;  // under m_outputLock
    std::atomic<int> m_refreshes{0};
    std::map<LogList, int> m_rowsAdded;  // under m_fieldLock
    std::atomic<unsigned> m_echoedLists{0};
};

}  // namespace orbilux::cli
