#pragma once

#include <atomic>
#include <string>

#include "cli/console_user_interface.h"
#include "link/line_sinks.h"
#include "nmea/nmea_parser.h"

namespace orbilux::cli {

// Bytes outside printable ASCII, CR and LF as "\xNN", so a line heard at the wrong rate cannot
// drive the terminal; trailing CR and LF are dropped.
inline std::string PrintableLine(const uint8_t* line, int count) {
    while (count > 0 && (line[count - 1] == '\r' || line[count - 1] == '\n')) {
        --count;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = line[i];
        if ((byte >= 0x20 && byte < 0x7F) || byte == '\r' || byte == '\n') {
            text += static_cast<char>(byte);
        } else {
            text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
        }
    }
    return text;
}

// Prints every line as it arrives, then hands it to `inner` (the live status) when there is one.
// Notes whether any line was a whole sentence, so the monitor can tell a wrong line rate.
class PrintingNmeaSink : public ForwardingNmeaSink {
public:
    PrintingNmeaSink(ConsoleUserInterface& ui, INmeaSink* inner)
        : ForwardingNmeaSink(inner), m_ui(ui) {}

    bool Parse(const uint8_t* line, int count) override {
        if (!m_sentenceSeen && NmeaParser::IsSentence(line, count)) {
            m_sentenceSeen = true;
        }
        if (m_watchOtherTalkers && !m_otherTalkerSeen &&
            NmeaParser::Identify(line, count, Talkers::Gp) == SentenceType::Unknown &&
            NmeaParser::Identify(line, count, Talkers::All) != SentenceType::Unknown) {
            m_otherTalkerSeen = true;
        }
        if (m_printLines) {
            m_ui.PrintLine(PrintableLine(line, count));
        }
        return ForwardingNmeaSink::Parse(line, count);
    }

    void SetPrintLines(bool print) { m_printLines = print; }
    // Looks for sentences of other talkers (two identifications a line until one comes); only
    // where their hint can show. Before the reader runs.
    void SetWatchOtherTalkers(bool watch) { m_watchOtherTalkers = watch; }
    // A well-formed sentence with a right checksum arrived (read from the timer thread).
    bool SentenceSeen() const { return m_sentenceSeen; }
    // A sentence the parser reads only with every talker taken (GNGGA, GLGSV, ...) arrived.
    bool OtherTalkerSeen() const { return m_otherTalkerSeen; }

private:
    ConsoleUserInterface& m_ui;
    bool m_printLines = true;
    bool m_watchOtherTalkers = false;
    std::atomic<bool> m_sentenceSeen{false};
    std::atomic<bool> m_otherTalkerSeen{false};
};

}  // namespace orbilux::cli
