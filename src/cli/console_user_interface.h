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
    // The Binary page's rows are the results of its commands: printed as they come. Rows of the
    // other lists are counted only.
    void AddListRow(LogList list, const std::string& text) override;
    int RowsAdded(LogList list) const;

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
    std::string m_lastStatus;  // under m_outputLock
    std::atomic<int> m_refreshes{0};
    std::map<LogList, int> m_rowsAdded;  // under m_fieldLock
};

}  // namespace orbilux::cli
