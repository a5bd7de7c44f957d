#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/input_wait.h"
#include "sim/pseudo_terminal.h"

namespace orbilux::test {

// The far end of a pseudo-terminal with a script: each time a request arrives from the host
// (anything the host writes, read in one burst), it sends the next scripted answer. Lets a test
// pin down a primitive's reaction to one exact byte sequence.
class ScriptedReceiver {
public:
    ScriptedReceiver();
    ~ScriptedReceiver();

    const std::string& DevicePath() const { return m_pty.SlavePath(); }
    // The rate the host set on its side (bit/s).
    int HostLineRate() const { return m_pty.HostLineRate(); }
    // Closes the terminal as if the cable were pulled.
    void Unplug();
    // Whether it waits for a request with nothing unread (for PacedClock).
    bool Settled() const;

    // Answers, in order, one per request; requests past the script get no answer.
    void Script(std::vector<std::string> answers);
    // How many requests (write bursts) arrived, and all the bytes received.
    int Requests() const { return m_requests; }
    std::vector<uint8_t> Received() const;
    // Sends bytes now, unprompted.
    void Send(const std::string& bytes);

private:
    void Run();

    // The thread reads and writes the terminal while a test may close it: both under m_ptyMutex.
    mutable std::mutex m_ptyMutex;
    sim::PseudoTerminal m_pty;
    std::thread m_thread;
    std::atomic<bool> m_running{true};
    sim::InputWait m_inputWait;
    std::atomic<int> m_requests{0};
    mutable std::mutex m_mutex;
    std::deque<std::string> m_answers;
    std::vector<uint8_t> m_received;
};

// Bytes from a list of values, for frames written in a table.
std::string Bytes(std::initializer_list<int> values);

}  // namespace orbilux::test
