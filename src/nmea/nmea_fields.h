#pragma once

#include <array>
#include <cstdint>

namespace orbilux {

// The value the receiver's digit rule gives a character: '1'-'9' and 'A'-'F' only; '0', lower
// case and every other character count as 0. The checksum and every number use it.
int HexDigitValue(uint8_t c);

struct FieldTime {
    uint16_t hour = 0;
    uint16_t minute = 0;
    float second = 0;
};

// One sentence line cut into fields at its separators. The separators are the ',' from position
// 6 up to count-5 and then count-4, where the '*' of a well-formed line sits; field k (from 1)
// lies between separators k-1 and k. Every read stays inside the line's count bytes: a position
// outside reads as 0, so a short or cut line can never read past its buffer.
class NmeaFields {
public:
    // More than the highest separator any sentence uses.
    static constexpr int kMaxSeparators = 32;

    NmeaFields(const uint8_t* line, int count);

    int SeparatorCount() const { return m_separatorCount; }
    int Separator(int index) const;

    uint8_t At(int position) const;
    bool IsEmpty(int field) const;
    // The field's first character; 0 when empty.
    char Character(int field) const;
    // `width` characters from `offset` in the field weighted 10^(width-1) .. 1, whatever the
    // field holds: a narrow field reads on into what follows it, as the receiver's readers do.
    uint16_t Digits(int field, int width, int offset = 0) const;
    // As Digits, but a '.' is skipped instead of counting as a digit.
    uint16_t DigitsSkippingPoint(int field, int width) const;
    // A decimal number placed by its '.'; a field without a point is a whole number.
    double Decimal(int field) const;
    // As Decimal, with an optional leading '-'.
    double SignedDecimal(int field) const;
    // A number whose first character weighs 10^firstExponent and each further one a tenth of
    // the one before, '.' skipped: latitude (3) and longitude (4) keep their ddmm.mmmm form.
    double FixedPoint(int field, int firstExponent) const;
    // hhmmss[.sss]; an empty field gives 0:0:0.
    FieldTime Time(int field) const;

private:
    int Start(int field) const;
    int Length(int field) const;
    double DecimalFrom(int start, int end) const;
    // Digit i of [start, end) ('.' skipped) weighted 10^(firstExponent - i).
    double WeightedDigits(int start, int end, int firstExponent) const;

    const uint8_t* m_line;
    int m_count;
    std::array<int, kMaxSeparators> m_separators{};
    int m_separatorCount = 0;
};

// Converts a decoded value into a 32-bit field without leaving the float range.
float ToFloat(double value);

}  // namespace orbilux
