/*
 * Keeps two constant tables, one of requests and one of the replies they wait for, and looks rows
 * up by message id. Both lookups go through the same linear search over the spans that the two
 * accessors return. The tables are compile-time constants with static storage, so nothing changes
 * at run time and the returned pointers and spans stay valid for the whole run. A request whose
 * two lengths disagree stops the build.
 */
#include "protocol/message_catalogue.h"

#include <algorithm>

#include "protocol/message_ids.h"

namespace orbilux {

namespace {

using enum Primitive;
using enum AwaitedAnswer;

// Two start bytes, a 16-bit length, one checksum byte and CR LF: 2 + 2 + 1 + 2 = 7.
constexpr uint8_t kFrameOverhead = 7;

// clang-format off
constexpr RequestInfo kRequests[] = {
    // name                       id                         pay frm primitive       awaited    replies                             success text
    {"MsgSystemRestart",          MsgSystemRestart,          15, 22, SendWithRetry,  AckOrNack, {},                                 ""},
    {"MsgQuerySoftwareVersion",   MsgQuerySoftwareVersion,    2,  9, SendAndWaitAck, Reply,     {MsgSoftwareVersion, MsgSoftwareCrc}, ""},
    {"MsgQuerySoftwareCrc",       MsgQuerySoftwareCrc,        2,  9, SendAndWaitAck, Reply,     {MsgSoftwareVersion, MsgSoftwareCrc}, ""},
    {"MsgSetFactoryDefaults",     MsgSetFactoryDefaults,      2,  9, SendAndWaitAck, Ack,       {},                                 "Configure Successful"},
    {"MsgConfigureSerialPort",    MsgConfigureSerialPort,     4, 11, SendAndLog,     Nothing,   {},                                 "Configure Serial Port Successful..."},
    {"MsgConfigureNmea",          MsgConfigureNmea,           9, 16, SendAndWaitAck, Ack,       {},                                 "Configure NMEA Successful..."},
    {"MsgConfigureMessageType",   MsgConfigureMessageType,    3, 10, SendAndWaitAck, Ack,       {},                                 "Configure Message Successful..."},
    {"MsgConfigurePowerMode",     MsgConfigurePowerMode,      2,  9, SendAndWaitAck, Ack,       {},                                 "Configure Successful"},
    {"MsgConfigureDatum",         MsgConfigureDatum,         19, 26, SendAndWaitAck, Ack,       {},                                 "Configure Datum Successful..."},
    {"MsgConfigureDopMask",       MsgConfigureDopMask,        5, 12, SendAndWaitAck, Ack,       {},                                 "Configure DOP Successful..."},
    {"MsgConfigureElevationMask", MsgConfigureElevationMask,  2,  9, SendAndWaitAck, Ack,       {},                                 "Configure Elevation Successful..."},
    {"MsgConfigureBinaryOutput",  MsgConfigureBinaryOutput,   3, 10, SendAndWaitAck, Ack,       {},                                 "Configure Binary Successful..."},
    {"MsgQueryDatum",             MsgQueryDatum,              1,  8, SendAndWaitAck, Reply,     {MsgDatum},                         ""},
    {"MsgConfigureRegister",      MsgConfigureRegister,       4, 11, SendAndWaitAck, Ack,       {},                                 "Configure Register Successful"},
    {"MsgGetRegister",            MsgGetRegister,             5, 12, SendAndWaitAck, Reply,     {MsgRegister},                      "Get Register"},
};

// The last column is atLeast. With false the payload has exactly the given length, with true it
// may run longer, so a 4-byte MsgDatum still fits its row.
constexpr ReplyInfo kReplies[] = {
    // name                 id                  payload at least
    {"MsgSoftwareVersion",  MsgSoftwareVersion, 14,     false},
    {"MsgSoftwareCrc",      MsgSoftwareCrc,      4,     false},
    {"MsgDatum",            MsgDatum,            3,     true},
    {"MsgRegister",         MsgRegister,         5,     true},
};
// clang-format on

constexpr bool FrameLengthsAgree() {
    // The sum is computed as int, so a long payload cannot wrap around in 8 bits.
    // MsgConfigureDatum passes with 19 + 7 = 26.
    return std::all_of(std::begin(kRequests), std::end(kRequests), [](const RequestInfo& r) {
        return r.frameLength == r.payloadLength + kFrameOverhead;
    });
}
static_assert(FrameLengthsAgree(), "a request's frame is its payload and 7 bytes");

// Works on either table because both row types have an `id`. The first match wins, so a second row
// with the same id would never be found.
template <class Row>
const Row* FindById(std::span<const Row> rows, uint8_t id) {
    const auto row =
        std::find_if(rows.begin(), rows.end(), [id](const Row& r) { return r.id == id; });
    // The end test has to come before the dereference; `&*row` then turns the iterator into a
    // plain pointer into the table.
    return row == rows.end() ? nullptr : &*row;
}

}  // namespace

std::span<const RequestInfo> Requests() {
    return kRequests;
}

std::span<const ReplyInfo> Replies() {
    return kReplies;
}

// 0x2D finds the MsgQueryDatum row, while 0x16 (MsgLogRead) has no row and gives nullptr, so
// callers must test the result.
const RequestInfo* FindRequest(uint8_t id) {
    return FindById(Requests(), id);
}

// Searches the replies alone: a request id gives nullptr here even when FindRequest knows it.
const ReplyInfo* FindReply(uint8_t id) {
    return FindById(Replies(), id);
}

}  // namespace orbilux
