#include "protocol/reply_check.h"

#include <algorithm>

#include "link/frame.h"
#include "protocol/message_catalogue.h"

namespace orbilux {

std::optional<ReceivedPayload> CheckedPayload(const uint8_t* buffer, int capacity) {
    // Start bytes and CR LF, each looked for inside the buffer only.
    if (ClassifyAnswer(buffer, capacity) == AnswerKind::NotFrame) {
        return std::nullopt;
    }
    const int length = buffer[3];
    const uint8_t* payload = buffer + 4;
    uint8_t checksum = 0;
    for (int i = 0; i < length; ++i) {
        checksum ^= payload[i];
    }
    if (length == 0 || checksum != payload[length]) {
        return std::nullopt;
    }
    return ReceivedPayload(payload, payload + length);
}

std::optional<ReceivedPayload> AwaitedReply(uint8_t requestId, const uint8_t* buffer,
                                            int capacity) {
    const RequestInfo* request = FindRequest(requestId);
    auto payload = CheckedPayload(buffer, capacity);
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
    if (reply == nullptr || length < reply->payloadLength ||
        (!reply->atLeast && length != reply->payloadLength)) {
        return std::nullopt;
    }
    return payload;
}

}  // namespace orbilux
