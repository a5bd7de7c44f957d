/*
 * Turns link traffic into readable rows and keeps the newest of them. OnTraffic has MakeConsoleRow
 * classify the bytes as a binary frame, a text line or plain data, and Push numbers the row and
 * drops the oldest beyond the capacity. A reader keeps a cursor, the last sequence number it saw,
 * and TakeNew gives it what came later. One mutex guards rows, numbering and capacity, so the
 * link's thread and readers can use the store at the same time.
 */
#include "tools/console_rows.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "link/frame.h"
#include "protocol/message_ids.h"

namespace orbilux {

namespace {

constexpr size_t kLeastRows = 100;
constexpr size_t kMostRows = 1000000;
// A0 A1, two length bytes, then the message id.
constexpr int kFrameIdOffset = 4;
// The longest NMEA address field taken as a sentence name ("GPGGA", "PSRF100").
constexpr int kLongestSentenceName = 10;
// The kind column's width; longer kinds push the text along.
constexpr size_t kKindWidth = 12;

// Looks only for the start bytes and an id; neither length nor checksum is checked, so a damaged
// frame still shows as a frame.
bool IsFrame(const uint8_t* data, int count) {
    return count > kFrameIdOffset && data[0] == 0xA0 && data[1] == 0xA1;
}

// A frame's bytes from A0 through its checksum, when only its line end follows (however much of
// it the read kept); every byte when the frame is cut short or more follows.
int FrameBytes(const uint8_t* data, int count) {
    // Four header bytes and the checksum surround the payload: length 2 gives 7. IsFrame must have
    // passed first, or bytes 2 and 3 may not exist.
    const int whole = ((data[2] << 8) | data[3]) + 5;
    if (count < whole) {
        return count;
    }
    const bool onlyLineEnd =
        std::all_of(data + whole, data + count, [](uint8_t c) { return c == '\r' || c == '\n'; });
    return onlyLineEnd ? whole : count;
}

// "GPGGA" for "$GPGGA,..."; empty when the bytes are no sentence.
std::string SentenceName(const uint8_t* data, int count) {
    if (count < 2 || data[0] != '$') {
        return {};
    }
    // The limit is one past the longest name, so the comma behind ten characters, at index 11, is
    // still seen.
    for (int i = 1; i < count && i <= kLongestSentenceName + 1; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == ',' || c == '*') {
            return i > 1 ? std::string(reinterpret_cast<const char*>(data) + 1, i - 1)
                         : std::string{};
        }
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return {};
        }
    }
    return {};
}

// The count without a trailing CR LF (or either alone).
int WithoutLineEnd(const uint8_t* data, int count) {
    while (count > 0 && (data[count - 1] == '\n' || data[count - 1] == '\r')) {
        --count;
    }
    return count;
}

bool IsText(const uint8_t* data, int count) {
    return count > 0 &&
           std::all_of(data, data + count, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

std::string Hex(const uint8_t* data, int count) {
    const int shown = std::min(count, kConsoleRowBytes);
    std::string text;
    text.reserve(static_cast<size_t>(shown) * 3 + 24);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < shown; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    if (shown < count) {
        text += " ... (" + std::to_string(count) + " bytes)";
    }
    return text;
}

std::string FrameKind(uint8_t id) {
    const char* name = id == kAckId ? "ACK" : id == kNackId ? "NACK" : MessageName(id);
    char text[48];
    std::snprintf(text, sizeof text, "%s 0x%02X", name ? name : "Msg", id);
    return text;
}

}  // namespace

size_t ConsoleRowsSetting(const ISettingsStore& settings) {
    const auto text = settings.Get(kConsoleRowsKey);
    if (!text || text->empty()) {
        return kDefaultConsoleRows;
    }
    size_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    const std::string fallback = std::to_string(kDefaultConsoleRows);
    // from_chars stops at the first non-digit, so "500 rows" ends early and is refused; so is a
    // number too large for size_t.
    if (error != std::errc() || end != text->data() + text->size()) {
        settings.WarnUnusable(kConsoleRowsKey, "is not a number", fallback);
        return kDefaultConsoleRows;
    }
    if (value < kLeastRows || value > kMostRows) {
        settings.WarnUnusable(kConsoleRowsKey, "is out of range (100-1000000 rows)", fallback);
        return kDefaultConsoleRows;
    }
    return value;
}

ConsoleRow MakeConsoleRow(uint32_t ms, TrafficDirection direction, const uint8_t* data, int count) {
    ConsoleRow row;
    row.ms = ms;
    row.direction = direction;
    count = std::max(count, 0);
    if (IsFrame(data, count)) {
        row.kind = FrameKind(data[kFrameIdOffset]);
        row.text = Hex(data, FrameBytes(data, count));
        return row;
    }
    const int length = WithoutLineEnd(data, count);
    // Text too long for a row goes to Hex, which cuts it at kConsoleRowBytes and adds the full
    // count.
    if (!IsText(data, length) || length > kConsoleRowBytes) {
        row.kind = "data";
        // Uses `count`, not `length`, so that line-end bytes are part of the dump.
        row.text = Hex(data, count);
        return row;
    }
    row.text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    row.kind = SentenceName(data, length);
    if (row.kind.empty()) {
        row.kind = "loader";
    }
    return row;
}

std::string FormatConsoleRow(const ConsoleRow& row) {
    char head[32];
    // The direction's enum value is itself the character printed.
    std::snprintf(head, sizeof head, "%9u %c ", static_cast<unsigned>(row.ms),
                  static_cast<char>(row.direction));
    std::string line = head;
    line += row.kind;
    if (row.kind.size() < kKindWidth) {
        line.append(kKindWidth - row.kind.size(), ' ');
    }
    line += ' ';
    line += row.text;
    return line;
}

// At least one row, so Push never drops the row it has just added.
ConsoleStore::ConsoleStore(size_t capacity) : m_capacity(std::max<size_t>(capacity, 1)) {}

void ConsoleStore::OnTraffic(uint32_t msSinceConnect, TrafficDirection direction,
                             const uint8_t* data, int count) {
    // Built before the lock: the link's thread holds it only to move the row in.
    Push(MakeConsoleRow(msSinceConnect, direction, data, count));
}

void ConsoleStore::Push(ConsoleRow row) {
    std::lock_guard lock(m_lock);
    // Numbered under the lock, so the rows held are in number order without gaps, which TakeNew's
    // arithmetic relies on.
    row.sequence = ++m_lastSequence;
    m_rows.push_back(std::move(row));
    while (m_rows.size() > m_capacity) {
        m_rows.pop_front();
    }
}

uint64_t ConsoleStore::TakeNew(uint64_t& cursor, std::vector<ConsoleRow>& out) const {
    std::lock_guard lock(m_lock);
    // A cursor ahead of the store is pulled back, so that later rows are not missed.
    if (m_lastSequence <= cursor) {
        cursor = m_lastSequence;
        return 0;
    }
    // After Clear there is no front row to ask, so the oldest is taken as the next number to come.
    const uint64_t oldest = m_rows.empty() ? m_lastSequence + 1 : m_rows.front().sequence;
    const uint64_t firstWanted = cursor + 1;
    // With rows 9 to 12 held, cursor 5 wants 6 onward: 3 dropped, all four copied. Cursor 10 wants
    // 11 onward: none dropped, the first 2 skipped.
    const uint64_t dropped = oldest > firstWanted ? oldest - firstWanted : 0;
    const size_t skip = firstWanted > oldest ? static_cast<size_t>(firstWanted - oldest) : 0;
    out.insert(out.end(),
               m_rows.begin() + static_cast<std::ptrdiff_t>(std::min(skip, m_rows.size())),
               m_rows.end());
    cursor = m_lastSequence;
    return dropped;
}

std::vector<ConsoleRow> ConsoleStore::Rows() const {
    std::lock_guard lock(m_lock);
    return {m_rows.begin(), m_rows.end()};
}

size_t ConsoleStore::Size() const {
    std::lock_guard lock(m_lock);
    return m_rows.size();
}

size_t ConsoleStore::Capacity() const {
    std::lock_guard lock(m_lock);
    return m_capacity;
}

void ConsoleStore::SetCapacity(size_t capacity) {
    std::lock_guard lock(m_lock);
    m_capacity = std::max<size_t>(capacity, 1);
    while (m_rows.size() > m_capacity) {
        m_rows.pop_front();
    }
}

// Numbering goes on afterwards. The returned number can serve as a cursor, so that the cleared
// rows do not count as dropped.
uint64_t ConsoleStore::Clear() {
    std::lock_guard lock(m_lock);
    m_rows.clear();
    return m_lastSequence;
}

}  // namespace orbilux
