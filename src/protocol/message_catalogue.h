#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace orbilux {

// Where the receiver keeps a setting: the last byte of most configuration messages, and the
// index of the attribute list of their dialogs.
enum Attribute : uint8_t { AttributeSram = 0, AttributeSramFlash = 1 };
inline constexpr const char* kAttributeNames[] = {"Update to SRAM", "Update to SRAM+FLASH"};
// The NMEA dialog lists the same two under its own names, kept letter for letter.
inline constexpr const char* kNmeaAttributeNames[] = {"SRAM", "FSRAM+LASH"};

// The exchange primitive of the link controller that carries a request.
enum class Primitive : uint8_t { SendWithRetry, SendAndWaitAck, SendAndLog };

// What a request waits for once written: nothing (the host only pauses), the answer of either
// kind, an ACK, or an ACK and then one of the request's reply messages.
enum class AwaitedAnswer : uint8_t { Nothing, AckOrNack, Ack, Reply };

// One request of the configuration and query set.
struct RequestInfo {
    const char* name;
    uint8_t id;
    // Payload bytes, id included; the frame adds start bytes, length, checksum and CR LF.
    uint8_t payloadLength;
    uint8_t frameLength;
    Primitive primitive;
    AwaitedAnswer awaited;
    // The reply ids that answer it (0: none); either software query takes either software reply.
    std::array<uint8_t, 2> replies;
    // The Binary page's row on an ACK; empty: no row.
    const char* successText;
};

// One reply message: its payload length, exact or the least that carries the fields read.
struct ReplyInfo {
    const char* name;
    uint8_t id;
    uint8_t payloadLength;
    bool atLeast;
};

// Every request, in id order; every reply those requests await.
std::span<const RequestInfo> Requests();
std::span<const ReplyInfo> Replies();

// The row of request or reply `id`; nullptr when the catalogue has none.
const RequestInfo* FindRequest(uint8_t id);
const ReplyInfo* FindReply(uint8_t id);

}  // namespace orbilux
