#include "cli/console_user_interface.h"

namespace orbilux::cli {

void ConsoleUserInterface::ShowMessage(const std::string& text) {
    std::lock_guard lock(m_outputLock);
    m_err << "orbilux-cli: " << text << std::endl;
}

void ConsoleUserInterface::ShowReconnectState(const std::string& text, bool) {
    std::lock_guard lock(m_outputLock);
    m_err << text << std::endl;
}

void ConsoleUserInterface::SetViewField(ViewField field, const std::string& text) {
    std::lock_guard lock(m_fieldLock);
    m_fields[field] = text;
}

void ConsoleUserInterface::SetStatusText(ProgressSink, const std::string& text) {
    std::lock_guard lock(m_outputLock);
    // A wait repeats its text on every pass ("Waiting Ack... 3 sec."); a terminal shows each once.
    if (text == m_lastStatus) {
        return;
    }
    m_lastStatus = text;
    // A status text starts its own line, below a progress bar still being drawn.
    if (m_progressLineOpen) {
        m_out << '\n';
        m_progressLineOpen = false;
    }
    m_out << text << std::endl;
}

void ConsoleUserInterface::SetProgress(ProgressSink, int percent) {
    std::lock_guard lock(m_outputLock);
    // The bar going back to 0 after 100 is the window's reset; a terminal keeps the full bar.
    const bool reset = percent == 0 && m_lastPercent == 100;
    if (percent == m_lastPercent || reset) {
        m_lastPercent = percent;
        return;
    }
    m_lastPercent = percent;
    m_progressLineOpen = percent < 100;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    m_out << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
          << percent << " %" << (percent >= 100 ? "\n" : "") << std::flush;
}

void ConsoleUserInterface::AddListRow(LogList list, const std::string& text) {
    {
        std::lock_guard lock(m_fieldLock);
        ++m_rowsAdded[list];
    }
    // The Binary page's rows are always a command's results; other lists once EchoRows named them.
    if (list == LogList::Binary || (m_echoedLists & ListBit(list)) != 0) {
        PrintLine(text);
    }
}

int ConsoleUserInterface::RowsAdded(LogList list) const {
    std::lock_guard lock(m_fieldLock);
    const auto it = m_rowsAdded.find(list);
    return it == m_rowsAdded.end() ? 0 : it->second;
}

std::string ConsoleUserInterface::Field(ViewField field) const {
    std::lock_guard lock(m_fieldLock);
    const auto it = m_fields.find(field);
    return it == m_fields.end() ? std::string{} : it->second;
}

void ConsoleUserInterface::PrintLine(const std::string& line) {
    std::lock_guard lock(m_outputLock);
    m_out << line << '\n' << std::flush;
}

}  // namespace orbilux::cli
