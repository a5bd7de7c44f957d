// The data logger's records as the log decompression reads them, with the text line and the
// track coordinate of every fix: any bytes, a log cut anywhere, values at every extreme.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datalog/log_decompress.h"
#include "datalog/log_format.h"
#include "fuzz_check.h"
#include "tools/geodetic.h"
#include "tools/track_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    LogDecoder decoder;
    std::string text;
    std::string track;
    size_t at = 0;
    while (true) {
        size_t used = 0;
        const LogDecoder::Step step = decoder.Next(data + at, size - at, used);
        FUZZ_CHECK(used <= size - at);
        if (step == LogDecoder::Step::End || step == LogDecoder::Step::Cut) {
            FUZZ_CHECK(used == 0);
            break;
        }
        FUZZ_CHECK(used >= kLogEmptyRecordBytes);
        const uint16_t header = static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
        const LogRecordKind kind = LogRecordKindOf(header);
        FUZZ_CHECK(used == LogRecordBytes(kind));
        at += used;
        if (step == LogDecoder::Step::Skipped) {
            FUZZ_CHECK(!decoder.HasPosition());
            continue;
        }
        const LogFix& fix = decoder.Fix();
        const GeodeticPosition position = EcefToGeodetic(fix.x, fix.y, fix.z);
        text.clear();
        AppendLogTextLine(text, fix, position.longitude, position.latitude, position.height);
        FUZZ_CHECK(text.size() >= 2 && text.ends_with("\r\n"));
        FUZZ_CHECK(text.find('\n') == text.size() - 1);
        track.clear();
        AppendTrackCoordinate(track, position.longitude, position.latitude);

        // A full record written back from its fix reads as the same fix.
        if (kind == LogRecordKind::Full) {
            std::vector<uint8_t> again;
            AppendLogFullRecord(again, fix);
            FUZZ_CHECK(again.size() == kLogFullRecordBytes);
            LogDecoder reader;
            size_t usedAgain = 0;
            FUZZ_CHECK(reader.Next(again.data(), again.size(), usedAgain) == LogDecoder::Step::Fix);
            FUZZ_CHECK(reader.Fix() == fix);
        }
    }
    return 0;
}
