#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/line_sinks.h"
#include "link/user_interface.h"

namespace orbilux::test {

// Stands in for the live status: records the lines and the order of the timer's calls, and
// fails every line that contains "BAD" as a sentence with a wrong checksum would.
class StandInNmeaSink : public INmeaSink {
public:
    bool Parse(const uint8_t* line, int count) override {
        std::lock_guard lock(m_mutex);
        lines.emplace_back(reinterpret_cast<const char*>(line), static_cast<size_t>(count));
        parseTimes.push_back(GetClock().NowMs());
        return lines.back().find("BAD") == std::string::npos;
    }
    void CopyWorkingToSnapshot() override { ++snapshots; }
    void CopySnapshotToDisplay() override { Record("display"); }
    void UpdateTtff() override { Record("ttff"); }
    void ShowStatusTexts(IUserInterface&) override { Record("texts"); }
    void ClearStatus() override { Record("clear"); }
    void ResetTtff() override { Record("reset ttff"); }
    void ClearHistory() override { Record("clear history"); }

    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        return lines;
    }
    std::vector<uint32_t> ParseTimes() const {
        std::lock_guard lock(m_mutex);
        return parseTimes;
    }
    std::vector<std::string> Calls() const {
        std::lock_guard lock(m_mutex);
        return calls;
    }
    void ForgetCalls() {
        std::lock_guard lock(m_mutex);
        calls.clear();
    }

    std::atomic<int> snapshots{0};

private:
    void Record(const char* call) {
        std::lock_guard lock(m_mutex);
        calls.emplace_back(call);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> lines;
    std::vector<uint32_t> parseTimes;
    std::vector<std::string> calls;
};

class StandInBinarySink : public IBinarySink {
public:
    // Each frame through its LF, which the reader stores behind the count.
    void OnBinaryFrame(const uint8_t* frame, int count) override {
        std::lock_guard lock(m_mutex);
        lines.emplace_back(reinterpret_cast<const char*>(frame), static_cast<size_t>(count) + 1);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        return lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> lines;
};

}  // namespace orbilux::test
