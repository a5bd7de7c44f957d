/*
 * Asks the receiver for its software version or checksum and turns the reply into rows for the
 * Binary page. A Run function starts the matching Query function on the worker, whose reply
 * handler passes the payload through SoftwareReplyRows and adds the rows one by one. The rows
 * follow the id of the reply, not the query that was sent.
 */
#include "protocol/software_queries.h"

#include <cstdio>

#include "link/link_controller.h"
#include "protocol/byte_order.h"
#include "protocol/message_ids.h"

namespace orbilux {

namespace {

// Payload offsets of the version reply's shown bytes.
constexpr size_t kKernelAt = 3;
// Each group shows three bytes, here 7 to 9; bytes 6 and 10 between the groups are not shown.
constexpr size_t kVersionAt = 7;
constexpr size_t kRevisionAt = 11;

std::string SoftwareTypeRow(uint8_t type) {
    switch (type) {
        case SoftwareRomCode:
            return "Rom code:";
        case SoftwareSystemCode:
            return "System code:";
        default:
            return "";
    }
}

// "1.4.16": three bytes in decimal, joined by dots.
std::string Dotted(unsigned first, unsigned second, unsigned third) {
    return std::to_string(first) + "." + std::to_string(second) + "." + std::to_string(third);
}

// operator[] checks no bounds, so the reply must already have its full length; the last group read
// this way ends at byte 9.
std::string DottedBytes(const ReceivedPayload& reply, size_t at) {
    return Dotted(reply[at], reply[at + 1], reply[at + 2]);
}

void ShowRows(LinkController& link, const ReceivedPayload& reply) {
    for (const std::string& row : SoftwareReplyRows(reply)) {
        link.AddBinaryRow(row);
    }
}

}  // namespace

std::vector<std::string> SoftwareReplyRows(const ReceivedPayload& reply) {
    std::vector<std::string> rows = {kAsteriskRow, SoftwareTypeRow(reply.at(1))};
    // Six rows in all for a version reply, four for a checksum reply.
    if (reply.front() == MsgSoftwareVersion) {
        rows.push_back("Norvane Kernel Version " + DottedBytes(reply, kKernelAt));
        rows.push_back("Norvane Version " + DottedBytes(reply, kVersionAt));
        // The year counts from 2000; no leading zeros anywhere.
        rows.push_back("Norvane Revision " + Dotted(2000u + reply.at(kRevisionAt),
                                                    reply.at(kRevisionAt + 1),
                                                    reply.at(kRevisionAt + 2)));
    } else {
        char crc[8];
        // Lower case and padded to four digits: bytes 0A 3F give "0a3f".
        std::snprintf(crc, sizeof crc, "%04x", GetBigEndian16(&reply.at(2)));
        rows.push_back(std::string("Software CRC: ") + crc);
    }
    rows.push_back(kAsteriskRow);
    return rows;
}

CommandEnd QuerySoftwareVersion(LinkController& link, SoftwareType type) {
    return SendQuery(link, QuerySoftwareVersionPayload(type),
                     [&link](const ReceivedPayload& reply) { ShowRows(link, reply); });
}

CommandEnd QuerySoftwareCrc(LinkController& link, SoftwareType type) {
    return SendQuery(link, QuerySoftwareCrcPayload(type),
                     [&link](const ReceivedPayload& reply) { ShowRows(link, reply); });
}

bool RunQuerySoftwareVersion(LinkController& link, SoftwareType type, CommandDone done) {
    // `type` is captured by value because the worker may run the part after this function has
    // returned.
    return RunQuery(
        link, [type](LinkController& l) { return QuerySoftwareVersion(l, type); }, std::move(done));
}

bool RunQuerySoftwareCrc(LinkController& link, SoftwareType type, CommandDone done) {
    return RunQuery(
        link, [type](LinkController& l) { return QuerySoftwareCrc(l, type); }, std::move(done));
}

}  // namespace orbilux
