/*
 * Builds the logger's request frames and converts its status reply to and from bytes and display
 * rows. Configuration values are written most significant byte first, but status words least
 * significant first, so the two sets of helpers are not interchangeable. Decoding and encoding of
 * the status both walk kStatusWords, which keeps their field order identical; a reordered entry
 * changes the wire format in both directions.
 */
#include "datalog/log_messages.h"

#include <cstdio>

#include "link/frame.h"
#include "protocol/byte_order.h"
#include "protocol/message_classifier.h"
#include "protocol/message_ids.h"
#include "protocol/reply_check.h"

namespace orbilux {

namespace {

constexpr uint32_t kCircularBit = 0x80000000u;

// The status reply's words are the one little-endian layout of the receiver.
uint32_t GetLittleEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
           (uint32_t{bytes[3]} << 24);
}

void PutLittleEndian32(std::vector<uint8_t>& out, uint32_t value) {
    // 3600 is 0x0E10 and goes out as 10 0E 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// The status fields in reply order, after the first word.
constexpr int32_t LogStatus::*kStatusWords[] = {
    &LogStatus::sectorsLeft, &LogStatus::maxTime,  &LogStatus::minTime,  &LogStatus::maxDistance,
    &LogStatus::minDistance, &LogStatus::maxSpeed, &LogStatus::minSpeed,
};

std::string Printed(const char* format, int first, int second = 0) {
    char text[96];
    // snprintf cuts at 95 characters plus the terminator. A format with a single %d is fine too,
    // since surplus arguments are ignored.
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

}  // namespace

std::vector<uint8_t> LogRequestFrame(uint8_t id) {
    return BuildFrame({id});
}

std::vector<uint8_t> LogConfigureFrame(const LogFilterSettings& filter) {
    return BuildFrame(LogConfigurePayload(filter));
}

std::vector<uint8_t> LogConfigurePayload(const LogFilterSettings& filter) {
    // The payload is 27 bytes: the id, six 4-byte limits and two flag bytes. The order of the list
    // is the order on the wire.
    std::vector<uint8_t> payload{MsgLogConfigure};
    for (const int32_t value : {filter.maxTime, filter.minTime, filter.maxDistance,
                                filter.minDistance, filter.maxSpeed, filter.minSpeed}) {
        PutBigEndian32(payload, static_cast<uint32_t>(value));
    }
    payload.push_back(filter.dataLogEnable);
    payload.push_back(filter.fifoMode);
    return payload;
}

std::optional<LogStatus> DecodeLogStatus(const uint8_t* frame, int count) {
    // The length is tested before any body byte is read, and the 1 stands for the id. A longer
    // payload is accepted and its extra bytes are ignored.
    if (ClassifyFrame(frame, count) != FrameLogStatus ||
        CheckedPayloadLength(frame, count) < 1 + kLogStatusBodyLength) {
        return std::nullopt;
    }
    // The id sits at frame[4], so the body starts one byte later.
    const uint8_t* body = frame + 5;
    LogStatus status;
    status.firstWord = GetLittleEndian32(body);
    // The first word fills offsets 0 to 3; the seven fields then take 4 to 31, which leaves the
    // flags at 32 and 33.
    int offset = 4;
    for (const auto field : kStatusWords) {
        status.*field = static_cast<int32_t>(GetLittleEndian32(body + offset));
        offset += 4;
    }
    status.dataLogEnable = body[32];
    status.fifoMode = body[33];
    return status;
}

std::vector<uint8_t> LogStatusPayload(const LogStatus& status) {
    std::vector<uint8_t> payload{MsgLogStatus};
    PutLittleEndian32(payload, status.firstWord);
    for (const auto field : kStatusWords) {
        PutLittleEndian32(payload, static_cast<uint32_t>(status.*field));
    }
    payload.push_back(status.dataLogEnable);
    payload.push_back(status.fifoMode);
    return payload;
}

std::vector<std::string> LogStatusRows(LogStatus& status) {
    std::vector<std::string> rows{"-----------------  Log Status  -----------------"};
    // The untouched word is kept because the tests below need bit 31 after it is cleared in
    // `status`. A raw 0x80000005 gives "Circular Sector left: 5"; a second call on the same status
    // would find plain 5 and print "Sector left: 5".
    const auto raw = static_cast<uint32_t>(status.sectorsLeft);
    status.sectorsLeft = static_cast<int32_t>(raw & ~kCircularBit);
    // Only an all-zero word means full; with bit 31 set and no sectors free, the row is the
    // circular one with 0.
    if (raw == 0) {
        rows.emplace_back("Sector Full!");
    } else if ((raw & kCircularBit) != 0) {
        rows.push_back(Printed("Circular Sector left: %d", status.sectorsLeft));
    } else {
        rows.push_back(Printed("Sector left: %d", status.sectorsLeft));
    }
    rows.push_back(Printed("max T: %d, min T: %d", status.maxTime, status.minTime));
    rows.push_back(Printed("max D: %d, min D: %d", status.maxDistance, status.minDistance));
    rows.push_back(Printed("max V: %d, min V: %d", status.maxSpeed, status.minSpeed));
    rows.emplace_back(status.dataLogEnable != 0 ? "Datalog: Enable" : "Datalog: Disable");
    rows.emplace_back(status.fifoMode != 0 ? "FIFO mode: Circular" : "FIFO mode: Oneway");
    return rows;
}

}  // namespace orbilux
