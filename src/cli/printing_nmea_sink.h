#pragma once

#include <string>

#include "cli/console_user_interface.h"
#include "link/line_sinks.h"

namespace orbilux::cli {

// Prints every line as it arrives, then hands it to `inner` (the live status) when there is one.
class PrintingNmeaSink : public INmeaSink {
public:
    PrintingNmeaSink(ConsoleUserInterface& ui, INmeaSink* inner) : m_ui(ui), m_inner(inner) {}

    bool Parse(const uint8_t* line, int count) override {
        std::string text(reinterpret_cast<const char*>(line), static_cast<size_t>(count));
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
            text.pop_back();
        }
        if (m_printLines) {
            m_ui.PrintLine(text);
        }
        return m_inner ? m_inner->Parse(line, count) : true;
    }
    void CopyWorkingToSnapshot() override { Forward(&INmeaSink::CopyWorkingToSnapshot); }
    void CopySnapshotToDisplay() override { Forward(&INmeaSink::CopySnapshotToDisplay); }
    void UpdateTtff() override { Forward(&INmeaSink::UpdateTtff); }
    void ShowStatusTexts(IUserInterface& ui) override {
        if (m_inner) {
            m_inner->ShowStatusTexts(ui);
        }
    }
    void ClearStatus() override { Forward(&INmeaSink::ClearStatus); }
    void ResetTtff() override { Forward(&INmeaSink::ResetTtff); }
    void ClearHistory() override { Forward(&INmeaSink::ClearHistory); }

    void SetPrintLines(bool print) { m_printLines = print; }

private:
    void Forward(void (INmeaSink::*call)()) {
        if (m_inner) {
            (m_inner->*call)();
        }
    }

    ConsoleUserInterface& m_ui;
    INmeaSink* m_inner;
    bool m_printLines = true;
};

}  // namespace orbilux::cli
