// NmeaParser over any stream, cut into lines as the serial reader cuts them, and the View page's
// texts made from what it parsed after every line.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "nmea/line_splitter.h"
#include "nmea/nmea_parser.h"
#include "nmea/status_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    NmeaParser parser;
    size_t timeTexts = 0;
    parser.SetTimeTextHandler([&](const std::string& text) { timeTexts += text.size(); });
    int hooked = 0;
    parser.SetRecordingHook([&](const uint8_t*, int count) { hooked += count; });

    const std::span<const uint8_t> stream(data, size);
    int parsedBytes = 0;
    for (const LineSpan& line : SplitLines(stream)) {
        // Exactly what the reader's buffer promises: the line and the one byte behind it, so any
        // read further out is caught.
        std::vector<uint8_t> buffer(data + line.offset, data + line.offset + line.count);
        const size_t behind = line.offset + static_cast<size_t>(line.count);
        buffer.push_back(behind < size ? data[behind] : 0);

        const SentenceType type = NmeaParser::Identify(buffer.data(), line.count);
        (void)NmeaParser::IsSentence(buffer.data(), line.count);
        const bool parsed = parser.Parse(buffer.data(), line.count);
        parsedBytes += line.count;
        FUZZ_CHECK(parsed == (type != SentenceType::BadChecksum));

        const StatusRecords& records = parser.Records();
        const SatelliteTable& satellites = parser.Satellites();
        const int used = UsedSatelliteCount(records.gsa, satellites, records.gsv.satellitesInView);
        FUZZ_CHECK(used >= 0 && used <= kSatelliteTableSize);
        FUZZ_CHECK(satellites.writeIndex < kSatelliteTableSize);
        (void)FixStatusText(records, used, 0);
        (void)DateText(records);
        (void)PositionText(records);
        (void)HdopText(records);
        (void)SpeedText(records);
        (void)AltitudeText(records);
        (void)DirectionText(records);
    }
    FUZZ_CHECK(hooked == parsedBytes);
    return 0;
}
