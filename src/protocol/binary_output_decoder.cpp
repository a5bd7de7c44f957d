/*
 * Lists each navigation frame from the reader as a hex row and decodes it into the latest record
 * of its kind. A frame that fails to decode still leaves its row, but changes no record and is not
 * counted. Record and Decoded read under the same lock that guards the update.
 */
#include "protocol/binary_output_decoder.h"

#include "link/clock.h"
#include "link/link_controller.h"

namespace orbilux {

void BinaryOutputDecoder::OnBinaryFrame(const uint8_t* frame, int count) {
    if (!m_link.ReaderRunning()) {
        return;
    }
    const FrameCode code = ClassifyFrame(frame, count);
    if (code < FrameUserEcefPvt || code > FrameUserMeasurementInformation) {
        return;
    }
    m_link.AddConnectRow(HexRow(frame, count));
    const int length = (frame[2] << 8) | frame[3];
    auto message = DecodeNavigation(frame + 4, static_cast<size_t>(length));
    if (!message) {
        return;
    }
    // The observer has the message before it counts as decoded: whoever waits for the count
    // then finds what the observer made of it.
    if (m_observer) {
        m_observer(frame, count, *message);
    }
    // The lock is taken only after the observer returns, so an observer may itself call Record or
    // Decoded without a deadlock.
    std::lock_guard lock(m_lock);
    NavigationRecord& record = m_records[code - FrameUserEcefPvt];
    record.message = *message;
    ++record.count;
    record.receivedMs = GetClock().NowMs();
}

NavigationRecord BinaryOutputDecoder::Record(FrameCode code) const {
    if (code < FrameUserEcefPvt || code > FrameUserMeasurementInformation) {
        return {};
    }
    std::lock_guard lock(m_lock);
    return m_records[code - FrameUserEcefPvt];
}

uint64_t BinaryOutputDecoder::Decoded() const {
    std::lock_guard lock(m_lock);
    uint64_t total = 0;
    for (const NavigationRecord& record : m_records) {
        total += record.count;
    }
    return total;
}

}  // namespace orbilux
