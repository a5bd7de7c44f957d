#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orbilux::sim {

// The requests a receiver of this kind knows; anything else is refused.
bool IsKnownRequest(uint8_t id);

// Whether a request's body is complete and its values in range; a receiver refuses it otherwise.
bool IsValidRequest(const std::vector<uint8_t>& payload);

// Line rate of a rate code of message 0x05 (0-6), or 0.
int LineRateOfCode(uint8_t code);
// Whether the receiver can run at `rate` bit/s.
bool IsReceiverLineRate(int rate);

// State a reply may report.
struct ReceiverState {
    uint16_t datum = 0;
};

// The reply message a query gets after its ACK (0x80, 0x81, 0xAE or 0xC0), none for other
// requests. A register read reports the inverted address as the register's value.
std::optional<std::vector<uint8_t>> QueryReply(const std::vector<uint8_t>& request,
                                               const ReceiverState& state);

}  // namespace orbilux::sim
