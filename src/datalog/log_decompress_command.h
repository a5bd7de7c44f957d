#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace orbilux {

class IUserInterface;
class LinkController;

inline constexpr const char* kDecompressCompletedMessage = "Decompress is completed!";

// The window's "DataLog - Decompress". No receiver is needed: without a link the decoder runs on
// a thread of this command's own. With one, the reader stops while the user chooses the log and
// the decoder runs as the link's command, whose tail restores the reader mode and restarts the
// reader, so the port never has two users.
class LogDecompressCommand {
public:
    LogDecompressCommand(LinkController& link, IUserInterface& ui) : m_link(link), m_ui(ui) {}
    // Waits for a decompression still running.
    ~LogDecompressCommand();
    LogDecompressCommand(const LogDecompressCommand&) = delete;
    LogDecompressCommand& operator=(const LogDecompressCommand&) = delete;

    // On the caller's thread: `chooseLog` (the open dialog; "" when cancelled), then a check that
    // the log can be read (a message naming it and the reason if not). The text table and the
    // track go beside the log (its name + "g" and + "g.kml"); the end is told by
    // "Decompress is completed!" or by a message naming the file that failed and why.
    void Run(const std::function<std::string()>& chooseLog);
    bool Running() const { return m_running; }
    // Which tracks the next run writes beside the text table: the KML (LOG + "g.kml", the
    // default), the GPX (LOG + "g.gpx") or both.
    void SetTracks(bool kml, bool gpx) {
        m_kml = kml;
        m_gpx = gpx;
    }
    // Waits for a decompression of our own thread to end.
    void Wait();

private:
    // Decompresses and tells the user how it ended (on the worker).
    void Decompress(const std::string& logPath, bool kml, bool gpx);

    LinkController& m_link;
    IUserInterface& m_ui;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    bool m_kml = true;
    bool m_gpx = false;
};

}  // namespace orbilux
