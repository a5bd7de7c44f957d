#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbilux {

// One Motorola S-record: S0 header, S1-S3 data, S5-S6 record count, S7-S9 start address.
struct SRecord {
    char type = '0';  // the digit after 'S'
    uint32_t address = 0;
    std::vector<uint8_t> data;

    bool operator==(const SRecord&) const = default;
};

// Address bytes of a record type: 2 for S0, S1, S5, S9; 3 for S2, S6, S8; 4 for S3, S7; 0 for
// types that do not exist (S4 and anything not a digit).
int SRecordAddressBytes(char type);

// The low byte of count + address bytes + data bytes, inverted.
uint8_t SRecordChecksum(const SRecord& record);

// "S" type count address data checksum, upper-case hex, without a line end.
std::string FormatSRecord(const SRecord& record);

// A line without its CR LF; nullopt when it is not a record or its count or checksum is wrong.
std::optional<SRecord> ParseSRecord(std::string_view line);

// Whether a record type ends a file by giving the start address (S7, S8, S9).
inline bool IsStartRecord(char type) {
    return type == '7' || type == '8' || type == '9';
}

}  // namespace orbilux
