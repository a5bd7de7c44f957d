/*
 * Reads NMEA text from a file and reports the positions it contains. ReadNmeaFileBytes supplies
 * raw blocks, Feed cuts them into lines and EndLine parses each one, then passes on a point if the
 * GGA record holds a fix. Blocks may end anywhere, because the reader keeps the unfinished line in
 * m_line and m_count between calls. ReadNmeaFileFixes joins these steps and counts the points.
 */
#include "tools/nmea_fixes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace orbilux {

double NmeaDegrees(double value) {
    const int degrees = static_cast<int>(value * 0.01);
    return degrees + (value - 100.0 * degrees) * 0.016666666666666666;
}

double SignedNmeaDegrees(double value, char hemisphere) {
    const double degrees = NmeaDegrees(value);
    // Only 'S' and 'W' negate; any other character leaves the value positive.
    return hemisphere == 'S' || hemisphere == 'W' ? -degrees : degrees;
}

void NmeaFixReader::Feed(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte == '\n') {
            EndLine(true);
            continue;
        }
        m_line[m_count++] = byte;
        // A full buffer is parsed as it stands, without an added CR, and the rest of the long line
        // starts a new one. This also leaves room for the CR that EndLine adds at a line feed.
        if (m_count == kNmeaFileLineLength) {
            EndLine(false);
        }
    }
}

void NmeaFixReader::EndLine(bool lineFeed) {
    if (lineFeed) {
        // The parser wants the line up to one CR, as a CR LF line arrives without its LF.
        while (m_count > 0 && m_line[m_count - 1] == '\r') {
            --m_count;
        }
        m_line[m_count++] = '\r';
    }
    const SentenceType type =
        m_lineHandler ? NmeaParser::Identify(m_line, m_count) : SentenceType::Unknown;
    m_parser.Parse(m_line, m_count);
    // The bytes are used up by now, so the next line starts empty.
    m_count = 0;
    if (m_lineHandler) {
        m_lineHandler(type, m_parser.Records());
    }
    const GgaRecord& gga = m_parser.Records().gga;
    // The check follows each parsed line, whatever its type, and accepts only quality '1'; a
    // record with '2' yields no point.
    if (gga.fixQuality == '1') {
        m_handler({SignedNmeaDegrees(gga.longitude, gga.eastWest),
                   SignedNmeaDegrees(gga.latitude, gga.northSouth)});
    }
}

KmlConversionResult ReadNmeaFileFixes(const std::string& input, const std::function<bool()>& opened,
                                      const NmeaFixReader::FixHandler& fix,
                                      const std::atomic<bool>* cancel) {
    int points = 0;
    NmeaFixReader reader([&](const TrackPoint& point) {
        ++points;
        fix(point);
    });
    KmlConversionResult result = ReadNmeaFileBytes(
        input, opened, [&](const uint8_t* data, size_t size) { reader.Feed(data, size); }, cancel);
    // Set whatever the status, so a cancelled or failed run still tells how many points it passed
    // on.
    result.points = points;
    return result;
}

KmlConversionResult ReadNmeaFileBytes(const std::string& input, const std::function<bool()>& opened,
                                      const std::function<void(const uint8_t*, size_t)>& feed,
                                      const std::atomic<bool>* cancel) {
    KmlConversionResult result;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(input.c_str(), "rb"),
                                                         &std::fclose);
    struct stat info {};
    if (file && fstat(fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
        // A folder opens for reading here but holds no text.
        file.reset();
        // Set after the reset, since closing the file may change errno and the message below is
        // built from it.
        errno = EISDIR;
    }
    if (!file) {
        result.status = KmlConversionStatus::InputUnreadable;
        result.message = input + ": " + std::strerror(errno);
        return result;
    }
    // Runs only once the input is known to be open, so a bad input path leaves the output alone.
    // An empty function is skipped.
    if (opened && !opened()) {
        result.status = KmlConversionStatus::OutputFailed;
        return result;
    }
    std::vector<uint8_t> buffer(1 << 16);
    while (true) {
        // Checked before each block of 65536 bytes, so a cancel takes effect at the next block and
        // not in the middle of one.
        if (cancel != nullptr && cancel->load()) {
            result.status = KmlConversionStatus::Cancelled;
            return result;
        }
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        feed(buffer.data(), got);
        // A short read means the end or an error, told apart by ferror below. A file of exactly
        // 65536 bytes takes a second read that feeds 0 bytes.
        if (got < buffer.size()) {
            break;
        }
    }
    if (std::ferror(file.get())) {
        result.status = KmlConversionStatus::InputUnreadable;
        result.message = input + ": " + std::strerror(errno);
    }
    return result;
}

}  // namespace orbilux
