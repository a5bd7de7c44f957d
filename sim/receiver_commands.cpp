#include "sim/receiver_commands.h"

#include <algorithm>
#include <array>

#include "protocol/byte_order.h"
#include "protocol/configuration_messages.h"
#include "protocol/datum_table.h"
#include "protocol/message_ids.h"

namespace orbilux::sim {

namespace {

using enum AfterAck;

constexpr std::array<int, 7> kRateCodes = {4800, 9600, 19200, 38400, 57600, 115200, 230400};

// Datum and ellipsoid indexes a configuration request may name.
constexpr uint16_t kLastDatum = 218;
constexpr uint8_t kFirstEllipsoid = 1;
constexpr uint8_t kLastEllipsoid = 23;

uint16_t U16(const Payload& p, size_t at) {
    return GetBigEndian16(p.data() + at);
}

uint32_t U32(const Payload& p, size_t at) {
    return GetBigEndian32(p.data() + at);
}

// The first parameter is a choice of `last` + 1 values.
template <uint8_t last>
bool FirstAtMost(const Payload& request) {
    return request[1] <= last;
}

// The attribute byte ends the request: 0 SRAM, 1 SRAM and flash.
bool AttributeValid(const Payload& request) {
    return request.back() <= 1;
}

bool InFlash(const Payload& request) {
    return request.back() == 1;
}

// Changes the settings in use and, for attribute 1, those in flash too.
template <typename Change>
void Keep(ReceiverState& state, bool inFlash, Change change) {
    change(state.settings);
    if (inFlash) {
        change(state.flash);
    }
}

void Restart(const Payload& request, ReceiverState& state) {
    RestartSearch(state);
    state.searchStartMode = request[1];
}

void FactoryDefaults(const Payload&, ReceiverState& state) {
    // The port settings stay, so the host keeps its line.
    state.settings = FactorySettings(state.settings.lineRate);
    state.flash = FactorySettings(state.flash.lineRate);
}

AfterAck RebootIfAsked(const Payload& request) {
    return request[1] == 1 ? Reboot : Nothing;
}

// The firmware update's rate plan sends attribute 2: a change for now, kept nowhere.
bool SerialPortValid(const Payload& request) {
    return request[1] <= 1 && LineRateOfCode(request[2]) != 0 && request[3] <= 2;
}

void SerialPort(const Payload& request, ReceiverState& state) {
    const int rate = LineRateOfCode(request[2]);
    Keep(state, InFlash(request), [&](ReceiverSettings& s) { s.lineRate = rate; });
}

AfterAck SwitchRate(const Payload&) {
    return SwitchLineRate;
}

void NmeaIntervals(const Payload& request, ReceiverState& state) {
    Keep(state, InFlash(request), [&](ReceiverSettings& s) {
        std::copy(request.begin() + 1, request.begin() + 8, s.intervals.begin());
    });
}

// The full request carries an attribute; the host's probe is the short form, type 1 alone.
bool MessageTypeValid(const Payload& request) {
    if (request.size() == 2) {
        return request[1] == 1;
    }
    return request[1] <= 2 && AttributeValid(request);
}

void MessageType(const Payload& request, ReceiverState& state) {
    const bool inFlash = request.size() == 3 && InFlash(request);
    Keep(state, inFlash,
         [&](ReceiverSettings& s) { s.output = static_cast<OutputType>(request[1]); });
}

// Software image download: the one parameter is always 0.
bool FirstIsZero(const Payload& request) {
    return request[1] == 0;
}

AfterAck DownloadMode(const Payload&) {
    return EnterDownloadMode;
}

void PowerMode(const Payload& request, ReceiverState& state) {
    state.settings.powerMode = request[1];
}

bool DatumValid(const Payload& request) {
    return U16(request, 1) <= kLastDatum && request[3] >= kFirstEllipsoid &&
           request[3] <= kLastEllipsoid && AttributeValid(request);
}

void Datum(const Payload& request, ReceiverState& state) {
    const DatumSetting datum = {U16(request, 1),
                                request[3],
                                static_cast<int16_t>(U16(request, 4)),
                                static_cast<int16_t>(U16(request, 6)),
                                static_cast<int16_t>(U16(request, 8)),
                                U32(request, 10),
                                U32(request, 14)};
    Keep(state, InFlash(request), [&](ReceiverSettings& s) { s.datum = datum; });
}

void DopMask(const Payload& request, ReceiverState& state) {
    state.settings.dopMode = request[1];
    std::copy(request.begin() + 2, request.begin() + 5, state.settings.dopLimits.begin());
}

void ElevationMask(const Payload& request, ReceiverState& state) {
    state.settings.elevationMaskDeg = request[1];
}

// Byte 1 is reserved; only the four message kinds of bits 0-3 exist.
bool BinaryOutputValid(const Payload& request) {
    return request[1] == 0 && (request[2] & 0xF0) == 0;
}

void BinaryOutput(const Payload& request, ReceiverState& state) {
    state.settings.binaryOutput = request[2];
}

// The version reply's fields after the type: kernel, software and revision, each a zero byte
// and three numbers (the revision's year counted from 2000). The system code is dated 2013-10-21,
// so its reply carries 0D 0A, as does its checksum 0x0D0A.
constexpr std::array<std::array<uint8_t, 12>, 2> kVersionFields = {{
    {0, 1, 2, 3, 0, 1, 0, 5, 0, 9, 5, 20},     // ROM code: 1.2.3, 1.0.5, 2009.5.20
    {0, 1, 2, 3, 0, 1, 4, 16, 0, 13, 10, 21},  // system code: 1.2.3, 1.4.16, 2013.10.21
}};
constexpr std::array<uint16_t, 2> kSoftwareCrcs = {0x0A5F, 0x0D0A};

// The register that holds the clock offset; its value drifts with the epochs.
constexpr uint32_t kClockOffsetRegister = 1;

Payload VersionReply(const Payload& request, const ReceiverState&) {
    // The type echoes the query.
    const auto& fields = kVersionFields[request[1]];
    Payload reply(2 + fields.size());
    reply[0] = MsgSoftwareVersion;
    reply[1] = request[1];
    std::copy(fields.begin(), fields.end(), reply.begin() + 2);
    return reply;
}

Payload CrcReply(const Payload& request, const ReceiverState&) {
    Payload reply = {MsgSoftwareCrc, request[1]};
    PutBigEndian16(reply, kSoftwareCrcs[request[1]]);
    return reply;
}

Payload DatumReply(const Payload&, const ReceiverState& state) {
    const DatumSetting& d = state.settings.datum;
    // The reply carries the configuration's fields, without its attribute.
    Payload reply = ConfigureDatumPayload(
        {d.index, d.ellipsoid, d.deltaX, d.deltaY, d.deltaZ, d.semiMajorAxis, d.inverseFlattening});
    reply.front() = MsgDatum;
    reply.pop_back();
    return reply;
}

// The clock offset falls by 3 each epoch from 20 to -58 and starts over, so reads a second apart
// differ and most are negative. Every other register holds the complement of its address.
uint32_t RegisterValue(uint32_t address, const ReceiverState& state) {
    if (address != kClockOffsetRegister) {
        return ~address;
    }
    const int64_t epoch = std::max<int64_t>(state.lastEpoch, 0);
    return static_cast<uint32_t>(static_cast<int32_t>(20 - 3 * (epoch % 27)));
}

Payload RegisterReply(const Payload& request, const ReceiverState& state) {
    Payload reply = {MsgRegister};
    PutBigEndian32(reply, RegisterValue(U32(request, 1), state));
    return reply;
}

// MS and NS take 0-63, PLL DIV 0-7.
bool DividersValid(const Payload& request) {
    return request[1] <= 63 && request[2] <= 63 && request[3] <= 7;
}

// An ephemeris record names an SV of 1-32 in its first two bytes.
bool EphemerisSvValid(const Payload& request) {
    const int sv = (request[1] << 8) | request[2];
    return sv >= 1 && sv <= 32;
}

// clang-format off
constexpr RequestRow kRequests[] = {
    // id, exact length, short form's length (0: none), valid, apply, reply, after the ACK
    {MsgSystemRestart,          15, 0, FirstAtMost<4>,    Restart,         nullptr,       nullptr},
    {MsgQuerySoftwareVersion,    2, 0, FirstAtMost<1>,    nullptr,         VersionReply,  nullptr},
    {MsgQuerySoftwareCrc,        2, 0, FirstAtMost<1>,    nullptr,         CrcReply,      nullptr},
    {MsgSetFactoryDefaults,      2, 0, FirstAtMost<1>,    FactoryDefaults, nullptr,  RebootIfAsked},
    {MsgConfigureSerialPort,     4, 0, SerialPortValid,   SerialPort,      nullptr,    SwitchRate},
    {MsgConfigureNmea,           9, 0, AttributeValid,    NmeaIntervals,   nullptr,       nullptr},
    {MsgConfigureMessageType,    3, 2, MessageTypeValid,  MessageType,     nullptr,       nullptr},
    {MsgSoftwareImageDownload,   2, 0, FirstIsZero,       nullptr,         nullptr,  DownloadMode},
    {MsgConfigurePowerMode,      2, 0, FirstAtMost<1>,    PowerMode,       nullptr,       nullptr},
    {MsgConfigureDatum,         19, 0, DatumValid,        Datum,           nullptr,       nullptr},
    {MsgConfigureDopMask,        5, 0, FirstAtMost<3>,    DopMask,         nullptr,       nullptr},
    {MsgConfigureElevationMask,  2, 0, nullptr,           ElevationMask,   nullptr,       nullptr},
    {MsgConfigureBinaryOutput,   3, 0, BinaryOutputValid, BinaryOutput,    nullptr,       nullptr},
    {MsgQueryDatum,              1, 0, nullptr,           nullptr,         DatumReply,    nullptr},
    {MsgConfigureRegister,       4, 0, DividersValid,     nullptr,         nullptr,       nullptr},
    {MsgGetRegister,             5, 0, nullptr,           nullptr,         RegisterReply, nullptr},
    // The ephemeris store is the receiver's own (SimReceiver): its data follows the ACK.
    {MsgGetEphemeris,            2, 0, FirstAtMost<32>,   nullptr,         nullptr,       nullptr},
    {MsgSetEphemeris,           87, 0, EphemerisSvValid,  nullptr,         nullptr,       nullptr},
    {MsgSetPredictedEphemeris,  87, 0, EphemerisSvValid,  nullptr,         nullptr,       nullptr},
};
// clang-format on

const RequestRow* FindRequest(uint8_t id) {
    const auto row = std::find_if(std::begin(kRequests), std::end(kRequests),
                                  [id](const RequestRow& r) { return r.id == id; });
    return row == std::end(kRequests) ? nullptr : row;
}

}  // namespace

DatumSetting DatumOfIndex(uint16_t index) {
    const auto config = DatumConfigOf(index, AttributeSram);
    if (!config) {
        return {index};
    }
    return {index,          config->ellipsoidIndex, config->deltaX,           config->deltaY,
            config->deltaZ, config->semiMajorAxis,  config->inverseFlattening};
}
ReceiverSettings FactorySettings(int lineRate) {
    ReceiverSettings settings;
    settings.lineRate = lineRate;
    return settings;
}

void RestartSearch(ReceiverState& state) {
    state.searchFromEpoch = state.lastEpoch + 1;
    ++state.searches;
}

void PowerUp(ReceiverState& state) {
    state.settings = state.flash;
    RestartSearch(state);
    state.searchStartMode = 0;
}

AfterAck AfterAckOf(const RequestRow& row, const Payload& request) {
    return row.after == nullptr ? Nothing : row.after(request);
}

const RequestRow* AcceptedRequest(const Payload& request) {
    if (request.empty()) {
        return nullptr;
    }
    const RequestRow* row = FindRequest(request[0]);
    if (row == nullptr ||
        (request.size() != row->length &&
         (row->shortLength == 0 || request.size() != row->shortLength)) ||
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
