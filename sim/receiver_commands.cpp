#include "sim/receiver_commands.h"

#include <algorithm>
#include <array>

namespace orbilux::sim {

namespace {

constexpr std::array<uint8_t, 16> kKnownRequests = {0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0B,
                                                    0x0C, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x70, 0x71};
constexpr std::array<int, 7> kRateCodes = {4800, 9600, 19200, 38400, 57600, 115200, 230400};

// Smallest payload (id included) each request needs before it can be acted on.
size_t MinimumLength(uint8_t id) {
    switch (id) {
        case 0x01:
            return 2;
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x09:
        case 0x0B:
        case 0x0C:
        case 0x2B:
            return 2;
        case 0x05:
            return 3;
        case 0x08:
            return 8;
        case 0x29:
            return 3;
        case 0x2A:
            return 5;
        case 0x2C:
            return 3;
        case 0x70:
            return 4;
        case 0x71:
            return 5;
        default:
            return 1;
    }
}

}  // namespace

bool IsKnownRequest(uint8_t id) {
    return std::find(kKnownRequests.begin(), kKnownRequests.end(), id) != kKnownRequests.end();
}

int LineRateOfCode(uint8_t code) {
    return code < kRateCodes.size() ? kRateCodes[code] : 0;
}

bool IsReceiverLineRate(int rate) {
    return std::find(kRateCodes.begin(), kRateCodes.end(), rate) != kRateCodes.end();
}

bool IsValidRequest(const std::vector<uint8_t>& payload) {
    if (payload.empty() || !IsKnownRequest(payload[0]) ||
        payload.size() < MinimumLength(payload[0])) {
        return false;
    }
    switch (payload[0]) {
        case 0x01:
            return payload[1] <= 4;
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x0C:
            return payload[1] <= 1;
        case 0x05:
            return payload[1] <= 1 && LineRateOfCode(payload[2]) != 0;
        case 0x09:
            return payload[1] <= 2;
        case 0x0B:
            // Software image download: the one parameter is always 0.
            return payload[1] == 0;
        case 0x2A:
            return payload[1] <= 3;
        default:
            return true;
    }
}

std::optional<std::vector<uint8_t>> QueryReply(const std::vector<uint8_t>& request,
                                               const ReceiverState& state) {
    if (!IsValidRequest(request)) {
        return std::nullopt;
    }
    switch (request[0]) {
        case 0x02:
            // Kernel 1.2.3, software 1.2.3, revision 2010-11-12; the type echoes the query.
            return std::vector<uint8_t>{0x80, request[1], 0x00, 0x01, 0x02, 0x03, 0x00,
                                        0x01, 0x02,       0x03, 0x00, 0x0A, 0x0B, 0x0C};
        case 0x03:
            return std::vector<uint8_t>{0x81, request[1], 0x12, 0x34};
        case 0x2D:
            return std::vector<uint8_t>{0xAE, static_cast<uint8_t>(state.datum >> 8),
                                        static_cast<uint8_t>(state.datum & 0xFF)};
        case 0x71: {
            std::vector<uint8_t> reply = {0xC0};
            for (int i = 1; i <= 4; ++i) {
                reply.push_back(static_cast<uint8_t>(~request[i]));
            }
            return reply;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace orbilux::sim
