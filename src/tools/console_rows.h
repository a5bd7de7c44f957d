#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "link/settings_store.h"
#include "link/traffic_observer.h"

namespace orbilux {

// One line or frame that passed the link, as the console shows it.
struct ConsoleRow {
    // Counts from 1 in arrival order; a reader of the store resumes after the last one it took.
    uint64_t sequence = 0;
    uint32_t ms = 0;  // since connect, on the link clock
    TrafficDirection direction = TrafficDirection::FromReceiver;
    // "GPGGA", "ACK 0x83", "MsgSystemRestart 0x01", "loader" (other text) or "data" (other bytes).
    std::string kind;
    // The text without its line end, or the bytes in hex: a frame from A0 through its checksum.
    std::string text;
};

inline constexpr size_t kDefaultConsoleRows = 10000;
inline constexpr const char* kConsoleRowsKey = "consoleRows";
// Bytes shown of one row; a longer write (an image block) shows these and its length.
inline constexpr int kConsoleRowBytes = 256;

// The setting "consoleRows" (100 to 1000000); the default, with a warning naming the key, when
// what is stored cannot be used.
size_t ConsoleRowsSetting(const ISettingsStore& settings);

// The row of `count` bytes that went `direction` at `ms`; the sequence is left 0.
ConsoleRow MakeConsoleRow(uint32_t ms, TrafficDirection direction, const uint8_t* data, int count);

// "    12345 < GPGGA        $GPGGA,...": time, direction, kind, text. The console page's Copy and
// Save and `orbilux-cli monitor --frames` all print rows with this.
std::string FormatConsoleRow(const ConsoleRow& row);

// The console's rows: a ring that keeps the newest `capacity` rows, so a day-long session holds
// steady memory. The link's threads push through the traffic observer; the window's timer (or the
// CLI's loop) takes what is new. Every member is thread-safe.
class ConsoleStore : public ITrafficObserver {
public:
    explicit ConsoleStore(size_t capacity = kDefaultConsoleRows);

    void OnTraffic(uint32_t msSinceConnect, TrafficDirection direction, const uint8_t* data,
                   int count) override;
    // Numbers `row` and keeps it, dropping the oldest row when full.
    void Push(ConsoleRow row);
    // Appends the rows after sequence `cursor`, oldest first, to `out` and moves `cursor` to the
    // newest. Returns how many rows after `cursor` the ring dropped before they were taken.
    uint64_t TakeNew(uint64_t& cursor, std::vector<ConsoleRow>& out) const;
    std::vector<ConsoleRow> Rows() const;
    size_t Size() const;
    size_t Capacity() const;
    // Drops the oldest rows beyond the new capacity (at least 1).
    void SetCapacity(size_t capacity);
    // Forgets every row; sequence numbers go on counting. Returns the last sequence cleared, the
    // cursor from which a reader takes only rows that came after the clear.
    uint64_t Clear();

private:
    mutable std::mutex m_lock;
    std::deque<ConsoleRow> m_rows;
    size_t m_capacity;
    uint64_t m_lastSequence = 0;
};

}  // namespace orbilux
