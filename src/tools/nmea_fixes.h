#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "nmea/nmea_parser.h"

namespace orbilux {

// A line of an NMEA text file holds at most this many bytes; a longer one goes on as the next.
inline constexpr int kNmeaFileLineLength = 200;

// Degrees from a ddmm.mmmm / dddmm.mmmm number as a sentence carries it.
double NmeaDegrees(double value);
// The same, negative for "S" and "W".
double SignedNmeaDegrees(double value, char hemisphere);

struct TrackPoint {
    double longitude = 0;  // degrees, west negative
    double latitude = 0;   // degrees, south negative
    bool operator==(const TrackPoint&) const = default;
};

// The fixes of an NMEA text as both KML converters take them. The bytes are cut into lines at
// LF (the CRs before it being the line end) or after 200 bytes; each line goes to a parser of
// this reader's own. After every line, whatever its kind, the last GGA's position is one fix when
// its fix quality is "1": a GGA is repeated for each line up to the next GGA, and a GGA that fails
// its checksum leaves the one before in force. What is left without a line end at the end of the
// text is no line.
class NmeaFixReader {
public:
    using FixHandler = std::function<void(const TrackPoint& point)>;
    // After each line, before the fix rule: the line's kind and the records as they stand.
    using LineHandler = std::function<void(SentenceType type, const StatusRecords& records)>;

    explicit NmeaFixReader(FixHandler handler) : m_handler(std::move(handler)) {}

    void Feed(const uint8_t* data, size_t size);
    void SetLineHandler(LineHandler handler) { m_lineHandler = std::move(handler); }

private:
    void EndLine(bool lineFeed);

    FixHandler m_handler;
    LineHandler m_lineHandler;
    NmeaParser m_parser;
    // One more byte than a line holds, for the CR a LF-only line is given.
    uint8_t m_line[kNmeaFileLineLength + 1] = {};
    int m_count = 0;
};

// Why a file conversion ended.
enum class KmlConversionStatus {
    Done,
    InputUnreadable,  // the input could not be opened or read; no output touched
    OutputFailed,     // the output could not be created or written
    Cancelled,        // stopped by the caller; the output was removed
};

struct KmlConversionResult {
    KmlConversionStatus status = KmlConversionStatus::Done;
    int points = 0;
    // For a failure: the file and the reason, ready for the user.
    std::string message;

    bool Ok() const { return status == KmlConversionStatus::Done; }
};

// Reads `input` to its end through an NmeaFixReader. Before the first byte `opened` is called
// (where a converter creates its output; returning false ends the run there). Stops early when
// `cancel` is set. The result carries the number of fixes; `status` InputUnreadable when the file
// cannot be opened or read.
KmlConversionResult ReadNmeaFileFixes(const std::string& input, const std::function<bool()>& opened,
                                      const NmeaFixReader::FixHandler& fix,
                                      const std::atomic<bool>* cancel = nullptr);
// The same for any reader of the bytes: `feed` gets the file's bytes in order; `points` is left 0.
KmlConversionResult ReadNmeaFileBytes(const std::string& input, const std::function<bool()>& opened,
                                      const std::function<void(const uint8_t*, size_t)>& feed,
                                      const std::atomic<bool>* cancel = nullptr);

}  // namespace orbilux
