/*
 * Converts S-records between text and SRecord. CountedBytes lays out count, address and data for
 * both directions, so the checksum that is written and the one that is verified cover the same
 * bytes. Parsing checks form, digits, count and checksum in that order and hands out a record only
 * when all of them hold.
 */
#include "firmware/srecord.h"

#include <cstdio>

namespace orbilux {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Count, address and data as they are summed and written.
std::vector<uint8_t> CountedBytes(const SRecord& record) {
    const int addressBytes = SRecordAddressBytes(record.type);
    std::vector<uint8_t> bytes;
    // The count includes the checksum byte: an S1 record with 16 data bytes gives 2 + 16 + 1 = 19,
    // written 13. It has to fit one byte, which limits S1 to 252 data bytes.
    bytes.push_back(static_cast<uint8_t>(addressBytes + record.data.size() + 1));
    // Highest address byte first: 0x1234 in an S1 record gives 12, then 34.
    for (int i = addressBytes - 1; i >= 0; --i) {
        bytes.push_back(static_cast<uint8_t>(record.address >> (8 * i)));
    }
    bytes.insert(bytes.end(), record.data.begin(), record.data.end());
    return bytes;
}

}  // namespace

int SRecordAddressBytes(char type) {
    switch (type) {
        case '0':
        case '1':
        case '5':
        case '9':
            return 2;
        case '2':
        case '6':
        case '8':
            return 3;
        case '3':
        case '7':
            return 4;
        default:
            return 0;
    }
}

uint8_t SRecordChecksum(const SRecord& record) {
    unsigned sum = 0;
    for (uint8_t byte : CountedBytes(record)) {
        sum += byte;
    }
    // For "S9030000FC" the sum is 03 + 00 + 00 = 03, and its inverted low byte is FC.
    return static_cast<uint8_t>(~sum);
}

std::string FormatSRecord(const SRecord& record) {
    std::string line = "S";
    line += record.type;
    char hex[3];
    auto bytes = CountedBytes(record);
    bytes.push_back(SRecordChecksum(record));
    for (uint8_t byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", byte);
        line += hex;
    }
    return line;
}

std::optional<SRecord> ParseSRecord(std::string_view line) {
    // Four characters guarantee that a count byte exists below, and the even length keeps line[i +
    // 1] inside the line.
    if (line.size() < 4 || line[0] != 'S' || line.size() % 2 != 0) {
        return std::nullopt;
    }
    const char type = line[1];
    const int addressBytes = SRecordAddressBytes(type);
    if (addressBytes == 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 2; i < line.size(); i += 2) {
        const int high = HexDigit(line[i]);
        const int low = HexDigit(line[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    // The count covers address, data and checksum: every byte after itself.
    if (bytes[0] + 1u != bytes.size() || bytes[0] < addressBytes + 1) {
        return std::nullopt;
    }
    SRecord record;
    record.type = type;
    for (int i = 0; i < addressBytes; ++i) {
        record.address = (record.address << 8) | bytes[1 + i];
    }
    // The count check has left room for address and checksum, so this range is never negative; it
    // is empty for a record without data.
    record.data.assign(bytes.begin() + 1 + addressBytes, bytes.end() - 1);
    if (SRecordChecksum(record) != bytes.back()) {
        return std::nullopt;
    }
    return record;
}

}  // namespace orbilux
