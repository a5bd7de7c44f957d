#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orbilux {

// The payload of a frame read from the receiver, id first, copied out of the read buffer.
using ReceivedPayload = std::vector<uint8_t>;

// The payload of a good frame at the start of `frame`, of which `count` bytes were read as the
// readers count them (through the CR, the LF stored behind): A0 A1, the 16-bit length n, n payload
// bytes, their XOR, CR LF. The whole frame must lie inside what was read (n + 6 <= count), so no
// length reaches bytes that were never read.
std::optional<ReceivedPayload> CheckedPayload(const uint8_t* frame, int count);
// The same check without the copy: the payload's length, 0 when the frame is not good.
int CheckedPayloadLength(const uint8_t* frame, int count);

// The reply that request `requestId` waits for, when the frame is one: a checked frame whose id is
// one of the request's replies (message_catalogue.h) with that reply's length. Anything else, an
// ACK included, is nullopt: the wait reads on.
std::optional<ReceivedPayload> AwaitedReply(uint8_t requestId, const uint8_t* frame, int count);

}  // namespace orbilux
