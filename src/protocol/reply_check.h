#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orbilux {

// The payload of a frame read from the receiver, id first, copied out of the line buffer.
using ReceivedPayload = std::vector<uint8_t>;

// The payload of a well-formed frame at the start of `buffer`, a line buffer of `capacity` bytes
// zeroed past the line: A0 A1, n the low length byte, the XOR of bytes 4 to n+3 at n+4, CR LF at
// n+5 and n+6. A length that puts any of these outside the buffer makes it no frame.
std::optional<ReceivedPayload> CheckedPayload(const uint8_t* buffer, int capacity);

// The reply that request `requestId` waits for, when the line holds one: a checked frame whose id
// is one of the request's replies (message_catalogue.h) with that reply's length. Anything else,
// an ACK or NMEA included, is nullopt: the wait reads on.
std::optional<ReceivedPayload> AwaitedReply(uint8_t requestId, const uint8_t* buffer, int capacity);

}  // namespace orbilux
