#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orbilux {

// One field of a navigation message: its payload offset (the id is at 0), width in bytes, and
// whether it is two's complement. Multi-byte fields come least significant byte first.
struct NavigationField {
    uint8_t offset;
    uint8_t width;
    bool isSigned;
};

// The layout of one navigation message: every field in offset order, channel entries expanded
// (entry by entry, field by field). The satellite and measurement messages carry twelve channel
// entries: `channels` of `fieldsPerChannel` fields each, starting at field `firstChannelField`.
struct NavigationLayout {
    uint8_t id;
    // The binary output dialog's name ("User ECEF PVT").
    const char* title;
    // The least payload (id included) that holds every field.
    size_t payloadLength;
    std::span<const NavigationField> fields;
    int channels;
    int fieldsPerChannel;
    int firstChannelField;
};

// The four layouts: 0xA8, 0xA9, 0xAA, 0xAC.
std::span<const NavigationLayout> NavigationLayouts();
const NavigationLayout* FindNavigationLayout(uint8_t id);

// A navigation message split into its fields: one value per field of its layout, in order.
struct NavigationMessage {
    uint8_t id = 0;
    std::vector<int64_t> values;
};

// The message in `payload` (id first); nullopt for an id without a layout or a payload shorter
// than its layout, whose fields would lie beyond it.
std::optional<NavigationMessage> DecodeNavigation(const uint8_t* payload, size_t length);

// The payload of `message` laid out by its layout (the receiver's side of DecodeNavigation): each
// value's low bytes, least significant first; empty for an id without a layout or a value count
// that does not match it.
std::vector<uint8_t> EncodeNavigation(const NavigationMessage& message);

// A message of layout `id` with every field 0, for filling in by field index.
NavigationMessage BlankNavigation(uint8_t id);

// The index of the field at payload offset `offset` in the layout of `id`; -1 when none starts
// there.
int NavigationFieldIndex(uint8_t id, int offset);

// Degrees from a value in 10^-7 degrees, exactly seven decimals: -1234567 -> "-0.1234567".
std::string DegreesText(int32_t value);

// The geodetic message's latitude and longitude in 10^-7 degrees (offsets 1 and 5).
int32_t LatitudeE7(const NavigationMessage& message);
int32_t LongitudeE7(const NavigationMessage& message);

// One line per message: the id in two upper-case hex digits and ":", then " offset=value" per
// field; the geodetic message starts with " lat=... lon=..." in degrees.
// "A9: lat=25.0330123 lon=121.5654321 1=250330123 5=1215654321 9=..."
std::string NavigationLine(const NavigationMessage& message);

// The bytes as two upper-case hex digits each, without separators: A0 A1 00 2A -> "A0A1002A".
std::string HexRow(const uint8_t* bytes, int count);

}  // namespace orbilux
