#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orbilux {

// One SV's ephemeris as the receiver reports it: the SV number (16 bits, most significant byte
// first), then 84 data bytes carried unchanged in both directions.
inline constexpr int kEphemerisRecordSize = 86;
inline constexpr int kEphemerisDataSize = 84;
inline constexpr int kEphemerisSvCount = 32;
// An ephemeris file is one record or all 32, nothing else.
inline constexpr int kEphemerisFileSizeOne = kEphemerisRecordSize;
inline constexpr int kEphemerisFileSizeAll = kEphemerisRecordSize * kEphemerisSvCount;
// A record with more zero data bytes than this holds nothing worth sending.
inline constexpr int kEphemerisEmptyZeroLimit = 60;
// The frames 0xB1, 0x31 and 0x32: id plus one record.
inline constexpr int kEphemerisPayloadSize = 1 + kEphemerisRecordSize;
inline constexpr int kEphemerisFrameSize = kEphemerisPayloadSize + 7;

struct EphemerisRecord {
    std::array<uint8_t, kEphemerisRecordSize> bytes{};

    static EphemerisRecord FromBytes(const uint8_t* data);
    uint16_t SvNumber() const { return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]); }
    // More than 60 of the 84 data bytes are zero: never sent to the receiver.
    bool IsEmpty() const;
    bool operator==(const EphemerisRecord&) const = default;
};

// 86 or 2752 bytes; every other size is refused before anything is sent.
bool IsEphemerisFileSize(uintmax_t size);

// MsgGetEphemeris: 0 asks for all SVs, 1-32 for that SV.
std::vector<uint8_t> GetEphemerisFrame(uint8_t svSelector);
// MsgSetEphemeris and MsgSetPredictedEphemeris with one record (94 bytes each).
std::vector<uint8_t> SetEphemerisFrame(const EphemerisRecord& record);
std::vector<uint8_t> SetPredictedEphemerisFrame(const EphemerisRecord& record);
// MsgEphemerisData, as the receiver sends it.
std::vector<uint8_t> EphemerisDataFrame(const EphemerisRecord& record);

// The record of a MsgEphemerisData frame, `count` bytes read as the frame readers count them
// (through the CR, the LF stored behind it). Only a frame of exactly 94 bytes with payload length
// 87, id 0xB1 and a matching XOR is one; anything else is nullopt, and no byte past count + 1 is
// looked at.
std::optional<EphemerisRecord> EphemerisRecordOfFrame(const uint8_t* frame, int count);
// The record carried by a 0x31, 0x32 or 0xB1 payload (id first, 87 bytes) with that id.
std::optional<EphemerisRecord> EphemerisRecordOfPayload(const std::vector<uint8_t>& payload,
                                                        uint8_t id);

}  // namespace orbilux
