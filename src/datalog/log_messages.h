#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datalog/log_filter_settings.h"

namespace orbilux {

// The data logger's messages. Requests go out big-endian like every other; the status reply
// comes least significant byte first.

// The request frames without a body: MsgLogRead, MsgLogStatusQuery, MsgLogClear.
std::vector<uint8_t> LogRequestFrame(uint8_t id);
// MsgLogConfigure's payload: the id, the six limits most significant byte first, the two flags.
std::vector<uint8_t> LogConfigurePayload(const LogFilterSettings& filter);
// MsgLogConfigure: 34 bytes, the six limits most significant byte first, then the two flags.
std::vector<uint8_t> LogConfigureFrame(const LogFilterSettings& filter);

// The status reply (MsgLogStatus), decoded.
struct LogStatus {
    // Received and kept, never shown.
    uint32_t firstWord = 0;
    // 0: full; bit 31 set: circular, the other bits the free sectors.
    int32_t sectorsLeft = 0;
    int32_t maxTime = 0;
    int32_t minTime = 0;
    int32_t maxDistance = 0;
    int32_t minDistance = 0;
    int32_t maxSpeed = 0;
    int32_t minSpeed = 0;
    uint8_t dataLogEnable = 0;
    uint8_t fifoMode = 0;

    friend bool operator==(const LogStatus&, const LogStatus&) = default;
};

// The payload bytes after the id: 34.
inline constexpr int kLogStatusBodyLength = 34;

// The status of a whole frame read from the receiver (`count` counted through its CR), when it
// is a good MsgLogStatus frame with the full body; nullopt otherwise.
std::optional<LogStatus> DecodeLogStatus(const uint8_t* frame, int count);
// The status reply's payload (id first) for `status`: what a receiver sends.
std::vector<uint8_t> LogStatusPayload(const LogStatus& status);

// The seven rows the Binary page shows for a status; bit 31 of `sectorsLeft` is cleared in
// `status` on the way, as it is kept.
std::vector<std::string> LogStatusRows(LogStatus& status);

}  // namespace orbilux
