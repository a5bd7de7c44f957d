#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "link/line_sinks.h"
#include "protocol/message_classifier.h"
#include "protocol/navigation_messages.h"

namespace orbilux {

class LinkController;

// The latest message of one kind, as the window shows it: the message, how many came, and when
// the last one came (link clock, ms).
struct NavigationRecord {
    NavigationMessage message;
    uint64_t count = 0;
    uint32_t receivedMs = 0;
};

// What the reader loop does with frames while the receiver sends binary output: each navigation
// frame (codes 1-4) becomes a hex row in the Connect list and, when as long as its layout,
// replaces the record of its kind. Other frames add nothing. Runs on the reader thread; the
// records are read from other threads as whole copies under the decoder's lock.
class BinaryOutputDecoder : public IBinarySink {
public:
    // Called on the reader thread for each decoded message, with its frame (the CLI prints it).
    using MessageObserver =
        std::function<void(const uint8_t* frame, int count, const NavigationMessage& message)>;

    explicit BinaryOutputDecoder(LinkController& link) : m_link(link) {}

    void OnBinaryFrame(const uint8_t* frame, int count) override;

    // Set before the reader runs in binary mode.
    void SetObserver(MessageObserver observer) { m_observer = std::move(observer); }
    // A copy of the record of navigation code `code` (1-4); empty for other codes.
    NavigationRecord Record(FrameCode code) const;
    // Messages decoded since the decoder was made, of every kind.
    uint64_t Decoded() const;

private:
    static constexpr int kKinds = 4;

    LinkController& m_link;
    MessageObserver m_observer;
    mutable std::mutex m_lock;
    std::array<NavigationRecord, kKinds> m_records;  // under m_lock
};

}  // namespace orbilux
