/*
 * Decides whether bytes read from the receiver are a good frame, and whether that frame is the
 * reply a request waits for. CheckedPayloadLength does the framing and checksum test,
 * CheckedPayload adds a copy, and AwaitedReply then checks id and length against the message
 * catalogue.
 */
#include "protocol/reply_check.h"

#include <algorithm>

#include "protocol/message_catalogue.h"

namespace orbilux {

int CheckedPayloadLength(const uint8_t* frame, int count) {
    // Seven is the least count: four header bytes, one payload byte, the checksum and the CR.
    if (count < 7 || frame[0] != 0xA0 || frame[1] != 0xA1) {
        return 0;
    }
    const int length = (frame[2] << 8) | frame[3];
    // The CR is the last byte counted at most; the LF sits at `count` then.
    if (length == 0 || length + 6 > count || frame[length + 5] != 0x0D ||
        frame[length + 6] != 0x0A) {
        return 0;
    }
    const uint8_t* payload = frame + 4;
    uint8_t checksum = 0;
    for (int i = 0; i < length; ++i) {
        checksum ^= payload[i];
    }
    // The checksum byte sits right behind the payload. 0 can serve as the failure result because
    // an empty payload was refused above.
    return checksum == payload[length] ? length : 0;
}

std::optional<ReceivedPayload> CheckedPayload(const uint8_t* frame, int count) {
    const int length = CheckedPayloadLength(frame, count);
    if (length == 0) {
        return std::nullopt;
    }
    return ReceivedPayload(frame + 4, frame + 4 + length);
}

std::optional<ReceivedPayload> AwaitedReply(uint8_t requestId, const uint8_t* frame, int count) {
    const RequestInfo* request = FindRequest(requestId);
    auto payload = CheckedPayload(frame, count);
    if (request == nullptr || !payload) {
        return std::nullopt;
    }
    const uint8_t id = payload->front();
    if (id == 0 ||
        std::find(request->replies.begin(), request->replies.end(), id) == request->replies.end()) {
        return std::nullopt;
    }
    const ReplyInfo* reply = FindReply(id);
    const auto length = payload->size();
    // With atLeast a longer reply passes too; otherwise the length must match exactly.
    if (reply == nullptr || length < reply->payloadLength ||
        (!reply->atLeast && length != reply->payloadLength)) {
        return std::nullopt;
    }
    return payload;
}

}  // namespace orbilux
