// Ephemeris files and the receiver's 0xB1 frames: a file is read only at its two sizes, and every
// record read goes out and comes back through the frames unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ephemeris/ephemeris_file.h"
#include "ephemeris/ephemeris_record.h"
#include "fuzz_check.h"
#include "protocol/message_ids.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    static fuzz::InputFile input;
    const std::string& path = input.Write(data, size);

    std::vector<EphemerisRecord> records;
    std::string why;
    const EphemerisFileStatus status = ReadEphemerisFile(path, records, why);
    FUZZ_CHECK(status != EphemerisFileStatus::CannotOpen);
    if (status == EphemerisFileStatus::Read) {
        FUZZ_CHECK(IsEphemerisFileSize(size));
        FUZZ_CHECK(records.size() * kEphemerisRecordSize == size);
    } else {
        FUZZ_CHECK(!IsEphemerisFileSize(size) && records.empty());
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const EphemerisRecord& record = records[i];
        FUZZ_CHECK(record == EphemerisRecord::FromBytes(data + i * kEphemerisRecordSize));
        (void)record.IsEmpty();
        const std::vector<uint8_t> frame = EphemerisDataFrame(record);
        FUZZ_CHECK(frame.size() == kEphemerisFrameSize);
        const auto back = EphemerisRecordOfFrame(frame.data(), static_cast<int>(frame.size()) - 1);
        FUZZ_CHECK(back && *back == record);
        for (const auto& sent : {SetEphemerisFrame(record), SetPredictedEphemerisFrame(record)}) {
            const std::vector<uint8_t> payload(sent.begin() + 4, sent.end() - 3);
            const auto carried = EphemerisRecordOfPayload(payload, payload.front());
            FUZZ_CHECK(carried && *carried == record);
        }
    }

    // The same bytes as a frame read from the port (counted through the CR) and as a payload.
    const std::vector<uint8_t> buffer(data, data + size);
    if (size > 0) {
        const auto record = EphemerisRecordOfFrame(buffer.data(), static_cast<int>(size) - 1);
        if (record) {
            FUZZ_CHECK(EphemerisDataFrame(*record) == buffer);
        }
    }
    for (const uint8_t id : {MsgSetEphemeris, MsgSetPredictedEphemeris, MsgEphemerisData}) {
        const auto record = EphemerisRecordOfPayload(buffer, id);
        if (record) {
            FUZZ_CHECK(size == kEphemerisPayloadSize && buffer[0] == id);
        }
    }
    return 0;
}
