/*
 * Plays the far end of the line: a background thread waits for host bytes, gathers one burst,
 * records it and sends the next scripted answer. The terminal is guarded by m_ptyMutex, the script
 * and the received bytes by m_mutex.
 */
#include "support/scripted_receiver.h"

namespace orbilux::test {

ScriptedReceiver::ScriptedReceiver() {
    m_pty.Open();
    // Started last, since Run uses the terminal straight away and needs it open.
    m_thread = std::thread([this] { Run(); });
}

ScriptedReceiver::~ScriptedReceiver() {
    // Cleared before the join: Run tests the flag once per round, so join waits for the current
    // round to end.
    m_running = false;
    m_thread.join();
}

void ScriptedReceiver::Unplug() {
    std::lock_guard lock(m_ptyMutex);
    m_pty.Close();
}

bool ScriptedReceiver::Settled() const {
    std::lock_guard lock(m_ptyMutex);
    return m_inputWait.Settled(m_pty);
}

void ScriptedReceiver::Send(const std::string& bytes) {
    std::lock_guard lock(m_ptyMutex);
    m_pty.Write(bytes);
}

void ScriptedReceiver::Script(std::vector<std::string> answers) {
    std::lock_guard lock(m_mutex);
    m_answers.assign(answers.begin(), answers.end());
}

std::vector<uint8_t> ScriptedReceiver::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void ScriptedReceiver::Run() {
    uint8_t buffer[4096];
    while (m_running) {
        m_inputWait.Wait(m_ptyMutex, m_pty, 10);
        int count = 0;
        {
            std::lock_guard lock(m_ptyMutex);
            count = m_pty.Read(buffer, sizeof buffer, 0);
        }
        if (count <= 0) {
            if (count < 0) {
                // Unplugged: nothing more to read.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }
        // A frame may arrive in pieces; let the rest of this burst come in first.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string answer;
        {
            // Takes both mutexes in one step, which avoids a deadlock over their order.
            std::scoped_lock lock(m_mutex, m_ptyMutex);
            m_received.insert(m_received.end(), buffer, buffer + count);
            int more = 0;
            while ((more = m_pty.Read(buffer, sizeof buffer, 0)) > 0) {
                m_received.insert(m_received.end(), buffer, buffer + more);
            }
            // Counts bursts, not writes: two quick writes read together are one request and use up
            // one answer.
            ++m_requests;
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
        }
        // Sent after the locks are released, because Send takes m_ptyMutex itself. An empty
        // scripted answer uses up its request in silence.
        if (!answer.empty()) {
            Send(answer);
        }
    }
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        // Appending one by one keeps zero bytes, where a string made from a plain literal would
        // end at the first.
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

}  // namespace orbilux::test
