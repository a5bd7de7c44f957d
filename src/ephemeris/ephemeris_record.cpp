/*
 * Turns 86-byte ephemeris records into link frames and back. Outgoing, RecordFrame puts a message
 * id before the record and BuildFrame wraps the resulting 87 bytes. Incoming, a frame or bare
 * payload must pass its size and id checks before FromBytes copies the record out, as FromBytes
 * itself checks nothing.
 */
#include "ephemeris/ephemeris_record.h"

#include <algorithm>

#include "link/frame.h"
#include "protocol/message_classifier.h"
#include "protocol/message_ids.h"

namespace orbilux {

namespace {

std::vector<uint8_t> RecordFrame(uint8_t id, const EphemerisRecord& record) {
    std::vector<uint8_t> payload;
    payload.reserve(kEphemerisPayloadSize);
    payload.push_back(id);
    payload.insert(payload.end(), record.bytes.begin(), record.bytes.end());
    return BuildFrame(payload);
}

}  // namespace

EphemerisRecord EphemerisRecord::FromBytes(const uint8_t* data) {
    EphemerisRecord record;
    std::copy(data, data + kEphemerisRecordSize, record.bytes.begin());
    return record;
}

bool EphemerisRecord::IsEmpty() const {
    // Skips the two SV number bytes, which would otherwise count as data: SV 5 is stored as 00 05.
    // With 60 zero bytes a record still counts as filled, with 61 it is empty.
    const auto zeros = std::count(bytes.begin() + 2, bytes.end(), uint8_t{0});
    return zeros > kEphemerisEmptyZeroLimit;
}

bool IsEphemerisFileSize(uintmax_t size) {
    return size == kEphemerisFileSizeOne || size == kEphemerisFileSizeAll;
}

std::vector<uint8_t> GetEphemerisFrame(uint8_t svSelector) {
    return BuildFrame({MsgGetEphemeris, svSelector});
}

std::vector<uint8_t> SetEphemerisFrame(const EphemerisRecord& record) {
    return RecordFrame(MsgSetEphemeris, record);
}

std::vector<uint8_t> SetPredictedEphemerisFrame(const EphemerisRecord& record) {
    return RecordFrame(MsgSetPredictedEphemeris, record);
}

std::vector<uint8_t> EphemerisDataFrame(const EphemerisRecord& record) {
    return RecordFrame(MsgEphemerisData, record);
}

std::optional<EphemerisRecord> EphemerisRecordOfFrame(const uint8_t* frame, int count) {
    // Counted through the CR: the whole frame less its LF. The size is checked first, so the
    // classifier never follows a length byte past what was read.
    if (count != kEphemerisFrameSize - 1 || frame[2] != 0 || frame[3] != kEphemerisPayloadSize ||
        ClassifyFrame(frame, count) != FrameEphemerisData) {
        return std::nullopt;
    }
    // Bytes 0 and 1 open the frame, 2 and 3 hold the payload length and 4 the id, so the record
    // begins at offset 5.
    return EphemerisRecord::FromBytes(frame + 5);
}

std::optional<EphemerisRecord> EphemerisRecordOfPayload(const std::vector<uint8_t>& payload,
                                                        uint8_t id) {
    // The size test comes first because front() on an empty vector is undefined.
    if (payload.size() != kEphemerisPayloadSize || payload.front() != id) {
        return std::nullopt;
    }
    return EphemerisRecord::FromBytes(payload.data() + 1);
}

}  // namespace orbilux
