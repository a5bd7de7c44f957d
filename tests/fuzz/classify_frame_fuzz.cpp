// The answer and frame classifiers over a buffer exactly as long as the input, so a length field
// that points past what was read is caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "link/frame.h"
#include "protocol/message_classifier.h"
#include "protocol/message_ids.h"
#include "protocol/reply_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    if (size > 1 << 16) {
        return 0;
    }
    const std::vector<uint8_t> buffer(data, data + size);
    const int capacity = static_cast<int>(size);
    const AnswerKind answer = ClassifyAnswer(buffer.data(), capacity);
    if (answer != AnswerKind::NotFrame) {
        FUZZ_CHECK(size >= 7 && buffer[0] == 0xA0 && buffer[1] == 0xA1);
    }

    // The frame readers' count runs through the CR; the LF sits behind it.
    if (size == 0) {
        return 0;
    }
    const int count = capacity - 1;
    const FrameCode code = ClassifyFrame(buffer.data(), count);
    const int length = CheckedPayloadLength(buffer.data(), count);
    const auto payload = CheckedPayload(buffer.data(), count);
    FUZZ_CHECK(payload.has_value() == (length > 0));
    if (payload) {
        FUZZ_CHECK(static_cast<int>(payload->size()) == length && length + 6 <= count);
        // What a good frame carries, rebuilt, is the frame.
        const std::vector<uint8_t> rebuilt = BuildFrame(*payload);
        FUZZ_CHECK(std::equal(rebuilt.begin(), rebuilt.end(), buffer.begin()));
    } else {
        FUZZ_CHECK(code == FrameUnknown);
    }
    for (const uint8_t request : {MsgQuerySoftwareVersion, MsgQuerySoftwareCrc, MsgLogStatusQuery,
                                  MsgQueryDatum, MsgGetEphemeris, MsgGetRegister}) {
        const auto reply = AwaitedReply(request, buffer.data(), count);
        if (reply) {
            FUZZ_CHECK(payload && *reply == *payload);
        }
    }
    return 0;
}
