/*
 * Asks for a log, checks that it opens and has it decoded into a text table plus the chosen
 * tracks. Run does the asking and checking on the caller's thread, then hands Decompress to the
 * link when its reader was running, or to m_thread otherwise. m_running is set before the
 * hand-over and cleared by the worker, so a Run in between returns at once.
 */
#include "datalog/log_decompress_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "datalog/log_decompress.h"
#include "link/link_controller.h"
#include "link/user_interface.h"

namespace orbilux {

LogDecompressCommand::~LogDecompressCommand() {
    Wait();
}

void LogDecompressCommand::Wait() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

void LogDecompressCommand::Decompress(const std::string& logPath, bool kml, bool gpx) {
    const LogDecompressResult result =
        DecompressLog(logPath, LogOutputs{DefaultLogTextPath(logPath),
                                          kml ? DefaultLogKmlPath(logPath) : std::string(),
                                          gpx ? DefaultLogGpxPath(logPath) : std::string()});
    m_ui.ShowMessage(result.ok ? std::string(kDecompressCompletedMessage) : result.error + ".");
}

void LogDecompressCommand::Run(const std::function<std::string()>& chooseLog) {
    if (m_running) {
        return;
    }
    // The reader rests while the user chooses; the mode it reads in stays as it is.
    const bool linked = m_link.ReaderRunning();
    if (linked) {
        m_link.StopReader();
    }
    // The early exits below start no command, so they must end the reader's pause themselves.
    const auto resume = [this, linked] {
        if (linked) {
            m_link.EndCommand();
        }
    };
    const std::string logPath = chooseLog();
    if (logPath.empty()) {
        resume();
        return;
    }
    const int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_ui.ShowMessage("Cannot open " + logPath + ": " + std::strerror(errno) + ".");
        resume();
        return;
    }
    ::close(fd);

    m_running = true;
    // Copied before the worker starts, so a later SetTracks affects only the next run.
    const bool kml = m_kml;
    const bool gpx = m_gpx;
    if (linked) {
        m_link.RunCommand([this, logPath, kml, gpx] {
            Decompress(logPath, kml, gpx);
            m_running = false;
        });
        return;
    }
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // terminates the program.
    Wait();
    m_thread = std::thread([this, logPath, kml, gpx] {
        Decompress(logPath, kml, gpx);
        m_running = false;
    });
}

}  // namespace orbilux
