/*
 * Cuts one sentence line into fields at its separators and turns them into characters, integers,
 * decimals and times. The constructor notes where the separators lie; Start and Length derive a
 * field's bounds from two neighbouring ones, and the readers fetch bytes through At, which checks
 * the position. Decimal values end in WeightedDigits, whose callers differ in the weight they give
 * the first digit. The object keeps a pointer to the line, not a copy, so the buffer must outlive
 * it.
 */
#include "nmea/nmea_fields.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace orbilux {

int HexDigitValue(uint8_t c) {
    if (c >= '1' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

namespace {

// The exponent indexes the table, so it must not be negative; WeightedDigits divides for negative
// powers. A double holds powers of ten exactly up to 10^22, so scaling within the table adds only
// one rounding.
double PowerOfTen(int exponent) {
    constexpr std::array<double, 23> kExact = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return exponent < static_cast<int>(kExact.size()) ? kExact[exponent] : std::pow(10.0, exponent);
}

}  // namespace

float ToFloat(double value) {
    const double limit = FLT_MAX;
    // Converting a double beyond the float range is undefined in C++, hence the clamp first; an
    // infinity from a very long run of digits becomes the limit too.
    return static_cast<float>(std::clamp(value, -limit, limit));
}

NmeaFields::NmeaFields(const uint8_t* line, int count) : m_line(line), m_count(count) {
    // The name ends at position 6; the last field ends at the '*' four bytes before the end.
    const int lastField = count - 4;
    for (int i = 6; i <= count - 5 && m_separatorCount < kMaxSeparators; ++i) {
        if (line[i] == ',') {
            m_separators[m_separatorCount++] = i;
        }
    }
    // Closes the last field. When 32 commas have already filled the array, the text after the last
    // of them belongs to no field.
    if (m_separatorCount < kMaxSeparators) {
        m_separators[m_separatorCount++] = lastField;
    }
}

int NmeaFields::Separator(int index) const {
    return index >= 0 && index < m_separatorCount ? m_separators[index] : -1;
}

uint8_t NmeaFields::At(int position) const {
    return position >= 0 && position < m_count ? m_line[position] : 0;
}

int NmeaFields::Start(int field) const {
    // Field k needs separators k-1 and k, so n separators give fields 1 to n-1.
    if (field < 1 || field >= m_separatorCount) {
        return -1;
    }
    return m_separators[field - 1] + 1;
}

int NmeaFields::Length(int field) const {
    if (field < 1 || field >= m_separatorCount) {
        return 0;
    }
    return std::max(0, m_separators[field] - m_separators[field - 1] - 1);
}

bool NmeaFields::IsEmpty(int field) const {
    return Length(field) == 0;
}

char NmeaFields::Character(int field) const {
    // An empty field starts on the separator that ends it, so without the check that ',' or '*'
    // would be returned.
    return IsEmpty(field) ? 0 : static_cast<char>(At(Start(field)));
}

uint16_t NmeaFields::Digits(int field, int width, int offset) const {
    if (IsEmpty(field)) {
        return 0;
    }
    const int start = Start(field) + offset;
    int value = 0;
    for (int i = 0; i < width; ++i) {
        // A separator counts as 0: "08" read with width 2 gives 8, but "8," gives 80.
        value = value * 10 + HexDigitValue(At(start + i));
    }
    return static_cast<uint16_t>(value);
}

uint16_t NmeaFields::DigitsSkippingPoint(int field, int width) const {
    if (IsEmpty(field)) {
        return 0;
    }
    int position = Start(field);
    int value = 0;
    // Only characters other than '.' count towards the width, so "12.34" with width 4 gives 1234.
    // Past the line At gives 0, which counts as a digit, so the loop ends.
    for (int read = 0; read < width; ++position) {
        const uint8_t c = At(position);
        if (c == '.') {
            continue;
        }
        value = value * 10 + HexDigitValue(c);
        ++read;
    }
    return static_cast<uint16_t>(value);
}

double NmeaFields::WeightedDigits(int start, int end, int firstExponent) const {
    // Summing digit times weight would round at every step; an integer mantissa scaled once
    // gives the nearest double to what was sent. Digits beyond 20 significant ones are below
    // a double's precision, and dropping them keeps the mantissa finite on any line.
    constexpr double kMantissaLimit = 1e20;
    double mantissa = 0;
    int kept = 0;
    for (int i = start; i < end; ++i) {
        const uint8_t c = At(i);
        if (c == '.' || mantissa >= kMantissaLimit) {
            continue;
        }
        mantissa = mantissa * 10 + HexDigitValue(c);
        ++kept;
    }
    if (mantissa == 0) {
        return 0;
    }
    // Leading zeros count in `kept` and so hold their place. "00420.8266" with first exponent 4
    // keeps 9 digits and mantissa 4208266; the exponent is 4 - 8 = -4, giving 420.8266.
    const int exponent = firstExponent - (kept - 1);
    return exponent >= 0 ? mantissa * PowerOfTen(exponent) : mantissa / PowerOfTen(-exponent);
}

double NmeaFields::DecimalFrom(int start, int end) const {
    // The first digit weighs 10^(p-2) with p the place of the '.' counted from 1; without a
    // point the whole field is the integer part.
    int point = start;
    while (point < end && At(point) != '.') {
        ++point;
    }
    // For "545.4" the point is 3 places in, so the first digit weighs 10^2; ".5" gives 10^-1.
    return WeightedDigits(start, end, point - start - 1);
}

double NmeaFields::Decimal(int field) const {
    if (IsEmpty(field)) {
        return 0;
    }
    const int start = Start(field);
    return DecimalFrom(start, start + Length(field));
}

double NmeaFields::SignedDecimal(int field) const {
    if (IsEmpty(field)) {
        return 0;
    }
    const int start = Start(field);
    const int end = start + Length(field);
    if (At(start) == '-') {
        return -DecimalFrom(start + 1, end);
    }
    return DecimalFrom(start, end);
}

double NmeaFields::FixedPoint(int field, int firstExponent) const {
    // Needs no check for an empty field: its length is 0, so WeightedDigits reads nothing and
    // returns 0.
    const int start = Start(field);
    return WeightedDigits(start, start + Length(field), firstExponent);
}

FieldTime NmeaFields::Time(int field) const {
    FieldTime time;
    const int length = Length(field);
    if (length == 0) {
        return time;
    }
    const int start = Start(field);
    time.hour = Digits(field, 2, 0);
    time.minute = Digits(field, 2, 2);
    if (length == 6) {
        time.second = Digits(field, 2, 4);
    } else if (length > 6) {
        // The tens of seconds weigh 10^1: "123519.25" reads "19.25" as 1925 / 10^2. A field
        // shorter than six characters leaves the seconds at 0.
        time.second = ToFloat(WeightedDigits(start + 4, start + length, 1));
    }
    return time;
}

}  // namespace orbilux
