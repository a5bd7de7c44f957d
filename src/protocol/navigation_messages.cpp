/*
 * Converts navigation messages between payload bytes and lists of integers, and formats them as
 * text. One layout table drives it all: decoding, encoding, blank messages and the text line find
 * the layout by id and walk its fields in the same order, so value i of a message belongs to field
 * i of its layout. Offsets count from the start of the payload, where byte 0 is the id. The
 * layouts are built and checked at compile time.
 */
#include "protocol/navigation_messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "protocol/message_ids.h"

namespace orbilux {

namespace {

// Used both to size the expanded field arrays and to fill them, so the two cannot drift apart.
constexpr int kChannels = 12;

// 0xA8 user ECEF PVT, 42 bytes: three signed 32-bit values (ECEF position), three signed 16-bit
// values (velocity), then status, time and reserved bytes.
constexpr NavigationField kEcefPvt[] = {
    {1, 4, true},   {5, 4, true},   {9, 4, true},   {13, 2, true},  {15, 2, true},  {17, 2, true},
    {19, 1, false}, {20, 1, false}, {21, 2, false}, {23, 4, false}, {27, 2, false}, {29, 1, false},
    {30, 1, false}, {31, 2, false}, {33, 1, false}, {34, 1, false}, {35, 1, false}, {36, 1, false},
    {37, 1, false}, {38, 1, false}, {39, 1, false}, {40, 1, false}, {41, 1, false},
};

// 0xA9 user geodetic PVT, 38 bytes: latitude and longitude in 10^-7 degrees, then altitudes,
// status, time and reserved bytes.
constexpr NavigationField kGeodeticPvt[] = {
    {1, 4, true},   {5, 4, true},   {9, 2, false},  {11, 2, false}, {13, 2, false}, {15, 1, false},
    {16, 1, false}, {17, 2, false}, {19, 4, false}, {23, 2, false}, {25, 1, false}, {26, 1, false},
    {27, 2, false}, {29, 1, false}, {30, 1, false}, {31, 1, false}, {32, 1, false}, {33, 1, false},
    {34, 1, false}, {35, 1, false}, {36, 1, false}, {37, 1, false},
};

// 0xAA user satellite information, 103 bytes: twelve 8-byte channel entries from offset 1.
constexpr NavigationField kSatelliteEntry[] = {
    {0, 1, false}, {1, 1, false}, {2, 2, false}, {4, 1, false}, {5, 1, false}, {6, 2, false},
};
// The tail starts right behind the channels, at 1 + 12 x 8 = 97, and ends at 99 + 4 = 103, the
// payload length.
constexpr NavigationField kSatelliteTail[] = {{97, 2, false}, {99, 4, false}};

// 0xAC user measurement information, 153 bytes: twelve 12-byte channel entries from offset 1.
constexpr NavigationField kMeasurementEntry[] = {
    {0, 2, false}, {2, 4, false}, {6, 4, false}, {10, 2, false}};
// Starts at 1 + 12 x 12 = 145 and ends at 151 + 2 = 153.
constexpr NavigationField kMeasurementTail[] = {{145, 2, false}, {147, 4, false}, {151, 2, false}};

// Twelve channel entries of `entry` from offset 1, each `stride` bytes, then `tail`.
template <size_t E, size_t T>
constexpr std::array<NavigationField, kChannels * E + T> ChannelLayout(
    uint8_t stride, const NavigationField (&entry)[E], const NavigationField (&tail)[T]) {
    // The size is exact: 12 x 6 + 2 = 74 fields for satellites and 12 x 4 + 3 = 51 for
    // measurements.
    std::array<NavigationField, kChannels * E + T> fields{};
    size_t next = 0;
    for (int channel = 0; channel < kChannels; ++channel) {
        for (const NavigationField& field : entry) {
            // Entry offsets are relative to their channel. With stride 8, the field at offset 2 of
            // channel 2 lands at 1 + 16 + 2 = 19. The highest channel offset, 1 + 11 x 12 + 10 =
            // 143, still fits the uint8_t.
            fields[next++] = {static_cast<uint8_t>(1 + channel * stride + field.offset),
                              field.width, field.isSigned};
        }
    }
    for (const NavigationField& field : tail) {
        fields[next++] = field;
    }
    return fields;
}

// The stride must equal the bytes one entry covers, here 6 + 2 = 8, or the channels would overlap
// or leave gaps.
constexpr auto kSatelliteInformation = ChannelLayout(8, kSatelliteEntry, kSatelliteTail);
constexpr auto kMeasurementInformation = ChannelLayout(12, kMeasurementEntry, kMeasurementTail);

// The numbers after the fields start with the channel count and the fields per channel entry; 6
// and 4 have to follow the entry arrays above if those change.
constexpr NavigationLayout kLayouts[] = {
    {MsgUserEcefPvt, "User ECEF PVT", 42, kEcefPvt, 0, 0, 0},
    {MsgUserGeodeticPvt, "User Geodetic PVT", 38, kGeodeticPvt, 0, 0, 0},
    {MsgUserSatelliteInformation, "User Satellite Information", 103, kSatelliteInformation,
     kChannels, 6, 0},
    {MsgUserMeasurementInformation, "User Measurment Information", 153, kMeasurementInformation,
     kChannels, 4, 0},
};

// Each layout ends where its length says, so no field reads past a payload that long.
constexpr bool FieldsFit(const NavigationLayout& layout) {
    for (const NavigationField& field : layout.fields) {
        if (field.offset + field.width > layout.payloadLength) {
            return false;
        }
    }
    // Looks at the last field only, which works because the fields are listed in offset order.
    // `back()` also needs a layout with at least one field.
    return layout.fields.back().offset + layout.fields.back().width == layout.payloadLength;
}
static_assert(FieldsFit(kLayouts[0]) && FieldsFit(kLayouts[1]) && FieldsFit(kLayouts[2]) &&
              FieldsFit(kLayouts[3]));

// Fields are stored least significant byte first, so the loop runs from the highest byte down. For
// a signed field, flipping the sign bit and subtracting its weight extends the sign: bytes FE FF
// give 0xFFFE, then 0x7FFE, and 0x7FFE - 0x8000 = -2.
int64_t FieldValue(const uint8_t* payload, const NavigationField& field) {
    uint64_t value = 0;
    for (int i = field.width - 1; i >= 0; --i) {
        value = (value << 8) | payload[field.offset + i];
    }
    if (field.isSigned) {
        const uint64_t sign = uint64_t{1} << (field.width * 8 - 1);
        return static_cast<int64_t>(value ^ sign) - static_cast<int64_t>(sign);
    }
    return static_cast<int64_t>(value);
}

}  // namespace

std::span<const NavigationLayout> NavigationLayouts() {
    return kLayouts;
}

const NavigationLayout* FindNavigationLayout(uint8_t id) {
    const auto found =
        std::find_if(std::begin(kLayouts), std::end(kLayouts),
                     [id](const NavigationLayout& layout) { return layout.id == id; });
    return found == std::end(kLayouts) ? nullptr : &*found;
}

std::optional<NavigationMessage> DecodeNavigation(const uint8_t* payload, size_t length) {
    // Must come before the id is read from payload[0].
    if (length == 0) {
        return std::nullopt;
    }
    const NavigationLayout* layout = FindNavigationLayout(payload[0]);
    // A longer payload is accepted and its extra bytes are ignored; a shorter one is refused
    // because the last fields would be read past its end.
    if (layout == nullptr || length < layout->payloadLength) {
        return std::nullopt;
    }
    NavigationMessage message;
    message.id = layout->id;
    message.values.reserve(layout->fields.size());
    for (const NavigationField& field : layout->fields) {
        message.values.push_back(FieldValue(payload, field));
    }
    return message;
}

// The inverse of DecodeNavigation. An unknown id or a value count that differs from the layout
// gives an empty vector, so callers have to check for that before sending.
std::vector<uint8_t> EncodeNavigation(const NavigationMessage& message) {
    const NavigationLayout* layout = FindNavigationLayout(message.id);
    if (layout == nullptr || message.values.size() != layout->fields.size()) {
        return {};
    }
    std::vector<uint8_t> payload(layout->payloadLength, 0);
    payload[0] = layout->id;
    for (size_t i = 0; i < layout->fields.size(); ++i) {
        const NavigationField& field = layout->fields[i];
        // The unsigned cast keeps the two's complement bits, so -2 in a 2-byte field is written as
        // FE FF. Higher bytes are dropped without an error: 70000 in 2 bytes comes out as 4464.
        const auto value = static_cast<uint64_t>(message.values[i]);
        for (int byte = 0; byte < field.width; ++byte) {
            payload[field.offset + byte] = static_cast<uint8_t>(value >> (8 * byte));
        }
    }
    return payload;
}

// An unknown id is kept but gets no values, and EncodeNavigation turns such a message into an
// empty payload.
NavigationMessage BlankNavigation(uint8_t id) {
    const NavigationLayout* layout = FindNavigationLayout(id);
    return {id, std::vector<int64_t>(layout == nullptr ? 0 : layout->fields.size(), 0)};
}

// Only the first byte of a field matches. For MsgUserEcefPvt offset 5 gives index 1, while 6,
// inside that field, and 0, the id, give -1.
int NavigationFieldIndex(uint8_t id, int offset) {
    const NavigationLayout* layout = FindNavigationLayout(id);
    if (layout == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < layout->fields.size(); ++i) {
        if (layout->fields[i].offset == offset) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string DegreesText(int32_t value) {
    // Widened first because the magnitude of the lowest int32_t does not fit 32 bits.
    const int64_t magnitude = std::llabs(int64_t{value});
    char text[24];
    // The sign is written apart since the whole degrees may be 0: -1234567 becomes "-0.1234567".
    // The padding to seven digits keeps 10000005 as "1.0000005".
    std::snprintf(text, sizeof text, "%s%lld.%07lld", value < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 10'000'000),
                  static_cast<long long>(magnitude % 10'000'000));
    return text;
}

// Takes the first value without looking at the id, so it is a latitude only for a geodetic
// message. A result of 0 can also mean that there are no values.
int32_t LatitudeE7(const NavigationMessage& message) {
    return message.values.empty() ? 0 : static_cast<int32_t>(message.values[0]);
}

int32_t LongitudeE7(const NavigationMessage& message) {
    return message.values.size() < 2 ? 0 : static_cast<int32_t>(message.values[1]);
}

std::string NavigationLine(const NavigationMessage& message) {
    const NavigationLayout* layout = FindNavigationLayout(message.id);
    char id[8];
    std::snprintf(id, sizeof id, "%02X:", message.id);
    std::string line = id;
    // Without a matching layout the values have no offsets to be labelled with, so the line stays
    // at the id, for example "A9:".
    if (layout == nullptr || message.values.size() != layout->fields.size()) {
        return line;
    }
    if (message.id == MsgUserGeodeticPvt) {
        line += " lat=" + DegreesText(LatitudeE7(message)) +
                " lon=" + DegreesText(LongitudeE7(message));
    }
    // Each value is labelled with its payload offset, the same number NavigationFieldIndex takes.
    // The geodetic line therefore shows its position twice, in degrees and as raw values.
    for (size_t i = 0; i < message.values.size(); ++i) {
        line += ' ';
        line += std::to_string(layout->fields[i].offset);
        line += '=';
        line += std::to_string(message.values[i]);
    }
    return line;
}

std::string HexRow(const uint8_t* bytes, int count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string row;
    // A negative count would turn into a huge size in the cast, so it is raised to 0; the loop
    // then does not run and the row is empty.
    row.reserve(static_cast<size_t>(std::max(count, 0)) * 2);
    for (int i = 0; i < count; ++i) {
        // High nibble first, two digits per byte and no separator: 0x0A 0xFF gives "0AFF".
        row += kDigits[bytes[i] >> 4];
        row += kDigits[bytes[i] & 0x0F];
    }
    return row;
}

}  // namespace orbilux
