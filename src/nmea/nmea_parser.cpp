/*
 * Takes one line at a time, identifies its sentence by prefix and checksum, and lets the matching
 * row of a table fill the records. Parse drives the rest: it hands the line to the recording hook,
 * notes its type in the history, reads it, then updates the satellite table or the combined sky
 * and reports the time. Which of the two satellite stores is fed depends on the talkers taken. The
 * history decides when GSV data counts as stale and is emptied.
 */
#include "nmea/nmea_parser.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "nmea/nmea_fields.h"
#include "nmea/sentence_readers.h"

namespace orbilux {

namespace {

// Counts '$', talker, sentence name and the comma after it, so a longer name with the same start
// does not match.
constexpr int kPrefixLength = 7;
// Separators past this position make a sentence unusable.
constexpr int kLastSeparatorPosition = 500;

// One row per sentence, in the order Identify tries them. `needed` is the highest separator
// the sentence must carry, `used` the highest it may read (GSV and RMC take optional fields).
struct SentenceReader {
    const char* prefix;
    SentenceType type;
    int needed;
    int used;
    void (*read)(const NmeaFields& fields, StatusRecords& records);
};

// Separators are numbered from 0, so 14 means that fields 1 to 14 are present. GSV needs its three
// leading fields and may read four more for each of four satellites: 3 + 16 = 19.
constexpr SentenceReader kReaders[] = {
    {"$GPGGA,", SentenceType::Gga, 14, 14,
     [](const NmeaFields& f, StatusRecords& r) { ReadGga(f, r.gga); }},
    {"$GPVTG,", SentenceType::Vtg, 9, 9,
     [](const NmeaFields& f, StatusRecords& r) { ReadVtg(f, r.vtg); }},
    {"$GPGLL,", SentenceType::Gll, 6, 6,
     [](const NmeaFields& f, StatusRecords& r) { ReadGll(f, r.gll); }},
    {"$GPGSA,", SentenceType::Gsa, 17, 17,
     [](const NmeaFields& f, StatusRecords& r) { ReadGsa(f, r.gsa); }},
    {"$GPGSV,", SentenceType::Gsv, 3, 19,
     [](const NmeaFields& f, StatusRecords& r) { ReadGsv(f, r.gsv); }},
    {"$GPRMC,", SentenceType::Rmc, 11, 12,
     [](const NmeaFields& f, StatusRecords& r) { ReadRmc(f, r.rmc); }},
    {"$GPZDA,", SentenceType::Zda, 6, 6,
     [](const NmeaFields& f, StatusRecords& r) { ReadZda(f, r.zda); }},
};

// The talkers taken besides GP when every talker is.
constexpr const char* kOtherTalkers[] = {"GN", "GL", "GA", "GB", "BD", "GQ"};

// Reads the two characters after the '$', so the line must hold at least three bytes; Identify
// checks the length first.
bool IsOtherTalker(const uint8_t* line) {
    return std::any_of(std::begin(kOtherTalkers), std::end(kOtherTalkers), [line](const char* t) {
        return line[1] == static_cast<uint8_t>(t[0]) && line[2] == static_cast<uint8_t>(t[1]);
    });
}

const SentenceReader* FindReader(SentenceType type) {
    for (const SentenceReader& reader : kReaders) {
        if (reader.type == type) {
            return &reader;
        }
    }
    // Unknown and BadChecksum have no row.
    return nullptr;
}

bool ChecksumMatches(const uint8_t* line, int count) {
    uint8_t sum = 0;
    // Covers what lies between '$' and '*', with the '*' taken to be at count-4, two hex digits
    // after it and the CR last. For "$X*hh\r" the count is 6 and only position 1 enters the sum.
    // HexDigitValue takes lower-case letters as 0, so the sent digits must be upper case.
    for (int i = 1; i <= count - 5; ++i) {
        sum ^= line[i];
    }
    const int sent = HexDigitValue(line[count - 3]) * 16 + HexDigitValue(line[count - 2]);
    return sum == sent;
}

}  // namespace

SentenceType NmeaParser::Identify(const uint8_t* line, int count) {
    return Identify(line, count, Talkers::Gp);
}

SentenceType NmeaParser::Identify(const uint8_t* line, int count, Talkers talkers) {
    if (line == nullptr || count < kPrefixLength) {
        return SentenceType::Unknown;
    }
    // The sentence name after the talker: "GGA," in "$GNGGA,".
    const bool otherTalker = talkers == Talkers::All && line[0] == '$' && IsOtherTalker(line);
    for (const SentenceReader& reader : kReaders) {
        // For another talker the two talker letters are left out, and the four characters from
        // position 3, such as "GGA,", decide.
        if (std::memcmp(line, reader.prefix, kPrefixLength) == 0 ||
            (otherTalker && std::memcmp(line + 3, reader.prefix + 3, kPrefixLength - 3) == 0)) {
            return ChecksumMatches(line, count) ? reader.type : SentenceType::BadChecksum;
        }
    }
    return SentenceType::Unknown;
}

bool NmeaParser::IsSentence(const uint8_t* line, int count) {
    // The shortest is "$X*hh\r".
    return line != nullptr && count >= 6 && line[0] == '$' && line[count - 4] == '*' &&
           line[count - 1] == '\r' && ChecksumMatches(line, count);
}

bool NmeaParser::Parse(const uint8_t* line, int count) {
    if (line == nullptr || count <= 0) {
        return true;
    }
    const SentenceType type = Identify(line, count, m_talkers);
    // Runs before the checksum result is acted on, so lines that are unknown or damaged reach the
    // hook as well.
    if (m_recording) {
        m_recording(line, count);
    }
    // Must come before the reader: it may empty the GSV record, which would otherwise wipe what
    // this line has just filled in.
    RecordHistory(type);
    if (type == SentenceType::BadChecksum) {
        return false;
    }
    const SentenceReader* reader = FindReader(type);
    if (reader == nullptr) {
        return true;
    }

    const NmeaFields fields(line, count);
    // Takes the highest separator the line has, up to what the reader may use. A GSV with one
    // satellite has separators 0 to 7, so `used` is 7, above the needed 3. An RMC without its mode
    // field gives 11, just enough. With too few, or with that separator past the limit, the reader
    // is skipped and the record keeps its values.
    const int used = std::min(fields.SeparatorCount() - 1, reader->used);
    const bool read = used >= reader->needed && fields.Separator(used) <= kLastSeparatorPosition;
    if (read) {
        reader->read(fields, m_records);
    }

    if (m_talkers == Talkers::All) {
        const SatelliteSource source{
            .talker = {static_cast<char>(line[1]), static_cast<char>(line[2])}};
        if (read && type == SentenceType::Gsv) {
            m_sky.AddGsv(fields, source);
        } else if (read && type == SentenceType::Gsa) {
            m_sky.AddGsa(fields, source);
        }
    }
    if (type == SentenceType::Gsv && m_talkers == Talkers::Gp) {
        UpdateSatelliteTable();
    } else if (type == SentenceType::Gga) {
        ShowTime(m_records.gga.hour, m_records.gga.minute, m_records.gga.second);
    } else if (type == SentenceType::Rmc) {
        ShowTime(m_records.rmc.hour, m_records.rmc.minute, m_records.rmc.second);
    }
    return true;
}

void NmeaParser::ClearRecords() {
    m_records = {};
    m_satellites.entries = {};
    m_sky.Clear();
}

void NmeaParser::ClearHistory() {
    // The index stays, so a window cleared after 20 lines is judged by its last 10 alone.
    m_history.fill(SentenceType::Unknown);
}

void NmeaParser::RecordHistory(SentenceType type) {
    m_history[m_historyIndex++] = type;
    // The ring is judged only when 30 lines have filled it, and unknown and bad lines count among
    // them. The flag then holds until the next 30 are in; it starts true, so nothing is emptied
    // during the first window.
    if (m_historyIndex == kSentenceHistoryLength) {
        m_historyIndex = 0;
        m_gsvSeen =
            std::find(m_history.begin(), m_history.end(), SentenceType::Gsv) != m_history.end();
        ClearHistory();
    }
    // A receiver that stopped sending GSV leaves no stale sky behind.
    if (!m_gsvSeen) {
        m_records.gsv = {};
        if (m_talkers == Talkers::All && m_sky.Table().count > 0) {
            m_sky.Clear();
        }
    }
}

void NmeaParser::UpdateSatelliteTable() {
    const GsvRecord& gsv = m_records.gsv;
    for (const SatelliteEntry& block : gsv.blocks) {
        // An empty or missing number reads as 0 and must not take up a table entry.
        if (block.satellite == 0) {
            continue;
        }
        m_satellites.entries[m_satellites.writeIndex] = block;
        // After entry 15 comes 0 again, so a cycle with more than 16 satellites overwrites its own
        // first ones.
        m_satellites.writeIndex = (m_satellites.writeIndex + 1) % kSatelliteTableSize;
    }
    // The next cycle starts again at the top; entries a shorter cycle leaves keep older data.
    if (gsv.messageNumber == gsv.messageCount) {
        m_satellites.writeIndex = 0;
    }
}

void NmeaParser::ShowTime(uint16_t hour, uint16_t minute, float second) {
    // Calling an empty std::function would throw. A time of 0:0:0 is also what an empty field
    // reads as, so it is not reported.
    if (!m_timeText || (hour == 0 && minute == 0 && second == 0)) {
        return;
    }
    // The parts are not padded and the seconds lose their fraction: 9 h 5 min 3.75 s becomes
    // "9:5:3".
    m_timeText(std::to_string(hour) + ":" + std::to_string(minute) + ":" +
               std::to_string(static_cast<int>(second)));
}

}  // namespace orbilux
