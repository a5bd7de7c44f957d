#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/configuration_messages.h"
#include "protocol/reply_check.h"

namespace orbilux {

// A local geodetic datum: its list text (datum, a comma and the region), the shift from it to
// WGS 84 in metres, and its reference ellipsoid (1-23).
struct DatumRow {
    const char* name;
    int16_t deltaX;
    int16_t deltaY;
    int16_t deltaZ;
    uint8_t ellipsoid;
};

inline constexpr int kDatumCount = 219;

// The datums in list order; the index travels in MsgConfigureDatum and MsgDatum.
std::span<const DatumRow> Datums();
// Row `index`, or nullptr outside 0-218.
const DatumRow* DatumAt(int index);
// The row whose text is exactly `name`.
std::optional<int> DatumIndexOf(std::string_view name);

// A reference ellipsoid, held exactly: a in millimetres and 1/f with nine decimals as integers,
// so the message fields come out to the last digit.
struct Ellipsoid {
    const char* name;
    int64_t semiMajorAxisMm;
    int64_t inverseFlatteningE9;
};

inline constexpr int kEllipsoidCount = 23;

// Ellipsoid 1-23; nullptr for an index outside the list and for 11, which no datum uses.
const Ellipsoid* EllipsoidAt(int index);

// The message fields: (a - 6 370 000 m) in millimetres, (1/f - 293) x 10^7 truncated.
uint32_t SemiMajorAxisField(const Ellipsoid& ellipsoid);
uint32_t InverseFlatteningField(const Ellipsoid& ellipsoid);

// MsgConfigureDatum's fields for row `index`; nullopt outside the table.
std::optional<DatumConfig> DatumConfigOf(int index, uint8_t attribute);

// The datum index a MsgDatum reply reports (payload from AwaitedReply: 3 bytes at least).
int DatumIndexOfReply(const ReceivedPayload& payload);

// The Binary page's rows for a datum reply: "Datum index: %d", "Datum name: %s", then the shift,
// a and 1/f from our table; an index past the table gives "Datum name: not in the table" alone.
std::vector<std::string> DatumReplyRows(int index);

}  // namespace orbilux
