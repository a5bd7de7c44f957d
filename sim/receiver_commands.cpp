#include "sim/receiver_commands.h"

#include <algorithm>
#include <array>

#include "protocol/message_ids.h"

namespace orbilux::sim {

namespace {

using enum AfterAck;

constexpr std::array<int, 7> kRateCodes = {4800, 9600, 19200, 38400, 57600, 115200, 230400};

// The first parameter is a choice of `last` + 1 values.
template <uint8_t last>
bool FirstAtMost(const Payload& request) {
    return request[1] <= last;
}

void RestartSearch(const Payload&, ReceiverState& state) {
    // Any restart loses the fix; the search starts over from the next epoch.
    state.searchFromEpoch = state.lastEpoch + 1;
}

void NmeaDefaults(const Payload&, ReceiverState& state) {
    state.scenario.intervals = Scenario{}.intervals;
    state.nmeaOutput = true;
}

bool RateCodeValid(const Payload& request) {
    return request[1] <= 1 && LineRateOfCode(request[2]) != 0;
}

void SerialPort(const Payload& request, ReceiverState& state) {
    state.requestedLineRate = LineRateOfCode(request[2]);
    // Kept in flash too: a restart comes back at this rate.
    if (request.size() > 3 && request[3] == 1) {
        state.bootRate = state.requestedLineRate;
    }
}

void NmeaIntervals(const Payload& request, ReceiverState& state) {
    std::copy(request.begin() + 1, request.begin() + 8, state.scenario.intervals.begin());
}

void MessageType(const Payload& request, ReceiverState& state) {
    // Binary output has no messages yet, so it is as quiet as no output.
    state.nmeaOutput = request[1] == 1;
}

// Software image download: the one parameter is always 0.
bool FirstIsZero(const Payload& request) {
    return request[1] == 0;
}

void Datum(const Payload& request, ReceiverState& state) {
    state.datum = static_cast<uint16_t>((request[1] << 8) | request[2]);
}

// Kernel 1.2.3, software 1.2.3, revision 2010-11-12.
constexpr uint8_t kVersionFields[] = {0x00, 0x01, 0x02, 0x03, 0x00, 0x01,
                                      0x02, 0x03, 0x00, 0x0A, 0x0B, 0x0C};

Payload VersionReply(const Payload& request, const ReceiverState&) {
    // The type echoes the query.
    Payload reply(2 + std::size(kVersionFields));
    reply[0] = MsgSoftwareVersion;
    reply[1] = request[1];
    std::copy(std::begin(kVersionFields), std::end(kVersionFields), reply.begin() + 2);
    return reply;
}

Payload CrcReply(const Payload& request, const ReceiverState&) {
    return {MsgSoftwareCrc, request[1], 0x12, 0x34};
}

Payload DatumReply(const Payload&, const ReceiverState& state) {
    return {MsgDatum, static_cast<uint8_t>(state.datum >> 8),
            static_cast<uint8_t>(state.datum & 0xFF)};
}

Payload RegisterReply(const Payload& request, const ReceiverState&) {
    Payload reply = {MsgRegister};
    for (int i = 1; i <= 4; ++i) {
        reply.push_back(static_cast<uint8_t>(~request[i]));
    }
    return reply;
}

// clang-format off
constexpr RequestRow kRequests[] = {
    // id                     min valid           apply          reply          after the ACK
    {MsgSystemRestart,          2, FirstAtMost<4>, RestartSearch, nullptr,       Nothing},
    {MsgQuerySoftwareVersion,   2, FirstAtMost<1>, nullptr,       VersionReply,  Nothing},
    {MsgQuerySoftwareCrc,       2, FirstAtMost<1>, nullptr,       CrcReply,      Nothing},
    {MsgSetFactoryDefaults,     2, FirstAtMost<1>, NmeaDefaults,  nullptr,       Nothing},
    {MsgConfigureSerialPort,    3, RateCodeValid,  SerialPort,    nullptr,       SwitchLineRate},
    {MsgConfigureNmea,          8, nullptr,        NmeaIntervals, nullptr,       Nothing},
    {MsgConfigureMessageType,   2, FirstAtMost<2>, MessageType,   nullptr,       Nothing},
    {MsgSoftwareImageDownload,  2, FirstIsZero,    nullptr,       nullptr,       EnterDownloadMode},
    {MsgConfigurePowerMode,     2, FirstAtMost<1>, nullptr,       nullptr,       Nothing},
    {MsgConfigureDatum,         3, nullptr,        Datum,         nullptr,       Nothing},
    {MsgConfigureDopMask,       5, FirstAtMost<3>, nullptr,       nullptr,       Nothing},
    {MsgConfigureElevationMask, 2, nullptr,        nullptr,       nullptr,       Nothing},
    {MsgConfigureBinaryOutput,  3, nullptr,        nullptr,       nullptr,       Nothing},
    {MsgQueryDatum,             1, nullptr,        nullptr,       DatumReply,    Nothing},
    {MsgConfigureRegister,      4, nullptr,        nullptr,       nullptr,       Nothing},
    {MsgGetRegister,            5, nullptr,        nullptr,       RegisterReply, Nothing},
};
// clang-format on

const RequestRow* FindRequest(uint8_t id) {
    const auto row = std::find_if(std::begin(kRequests), std::end(kRequests),
                                  [id](const RequestRow& r) { return r.id == id; });
    return row == std::end(kRequests) ? nullptr : row;
}

}  // namespace

const RequestRow* AcceptedRequest(const Payload& request) {
    if (request.empty()) {
        return nullptr;
    }
    const RequestRow* row = FindRequest(request[0]);
    if (row == nullptr || request.size() < row->minimumLength ||
        (row->valid != nullptr && !row->valid(request))) {
        return nullptr;
    }
    return row;
}

bool IsKnownRequest(uint8_t id) {
    return FindRequest(id) != nullptr;
}

bool IsValidRequest(const Payload& payload) {
    return AcceptedRequest(payload) != nullptr;
}

int LineRateOfCode(uint8_t code) {
    return code < kRateCodes.size() ? kRateCodes[code] : 0;
}

bool IsReceiverLineRate(int rate) {
    return std::find(kRateCodes.begin(), kRateCodes.end(), rate) != kRateCodes.end();
}

std::optional<Payload> QueryReply(const Payload& request, const ReceiverState& state) {
    const RequestRow* row = AcceptedRequest(request);
    if (row == nullptr || row->reply == nullptr) {
        return std::nullopt;
    }
    return row->reply(request, state);
}

}  // namespace orbilux::sim
