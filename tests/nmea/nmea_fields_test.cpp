/*
 * Runs short hand-made lines through the field reader and checks what each accessor makes of the
 * text between two separators. The number tests wrap one field in a complete line and ask for
 * field 1; the later ones check where separators are found and how a double is narrowed to float.
 * Odd or empty text comes back as a number, not as an error, so the expected values are the rule
 * for such input.
 */
#include "nmea/nmea_fields.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace orbilux {
namespace {

// A line whose field 1 is `field` and field 2 is "9", so that reads past field 1 are visible.
class OneField {
public:
    // The prefix and its comma take positions 0 to 6, so field 1 starts at position 7.
    explicit OneField(const std::string& field) : m_text("$GPTST," + field + ",9*00\r") {}
    // The pointer leads into m_text, so each test keeps its OneField in a named local while it
    // reads.
    NmeaFields Fields() const {
        return NmeaFields(reinterpret_cast<const uint8_t*>(m_text.data()),
                          static_cast<int>(m_text.size()));
    }

private:
    std::string m_text;
};

// A character that is no digit gives 0 just as '0' does, so the value alone cannot tell the two
// apart.
TEST(HexDigitValue, OnlyNonZeroDigitsAndUpperCaseLettersCount) {
    const struct {
        char c;
        int value;
    } cases[] = {{'0', 0}, {'1', 1}, {'5', 5}, {'9', 9}, {'A', 10}, {'F', 15},
                 {'a', 0}, {'f', 0}, {'G', 0}, {'.', 0}, {'-', 0},  {' ', 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(HexDigitValue(static_cast<uint8_t>(c.c)), c.value) << "'" << c.c << "'";
    }
}

// A letter keeps its hex value, so A.5 is 10.5, and a second point takes up no decimal place, so
// 1.2.3 is 1.23.
TEST(NmeaFields, DecimalNumbersArePlacedByTheirPoint) {
    const struct {
        const char* field;
        double value;
    } cases[] = {
        {"", 0},          {"0.9", 0.9},       {".5", 0.5},
        {"545.4", 545.4}, {"1234.5", 1234.5}, {"12345.6", 12345.6},
        {"00460.0", 460}, {"12", 12},         {"1.2.3", 1.23},
        {"A.5", 10.5},    {"054.70", 54.7},   {"999.9000", 999.9},
    };
    for (const auto& c : cases) {
        OneField line(c.field);
        EXPECT_DOUBLE_EQ(line.Fields().Decimal(1), c.value) << "\"" << c.field << "\"";
    }
}

TEST(NmeaFields, SignedDecimalsTakeALeadingMinus) {
    const struct {
        const char* field;
        double value;
    } cases[] = {{"-12.5", -12.5}, {"-44.296", -44.296}, {"46.9", 46.9}, {"-", 0}, {"", 0}};
    for (const auto& c : cases) {
        OneField line(c.field);
        EXPECT_DOUBLE_EQ(line.Fields().SignedDecimal(1), c.value) << "\"" << c.field << "\"";
    }
}

TEST(NmeaFields, CoordinatesKeepFixedWeights) {
    const struct {
        const char* field;
        // Power of ten of the first character: with 3, 04807.038 is 0*1000 + 4*100 + 8*10 + 0*1 +
        // 7*0.1 and so on, which makes 480.7038.
        int firstExponent;
        double value;
    } cases[] = {
        {"4807.038", 3, 4807.038},
        {"3842.86006889", 3, 3842.86006889},
        {"01131.000", 4, 1131.0},
        {"11705.43645510", 4, 11705.4364551},
        // The weights do not follow the point: a latitude sent with five integer digits shifts.
        {"04807.038", 3, 480.7038},
        {"", 3, 0},
    };
    for (const auto& c : cases) {
        OneField line(c.field);
        EXPECT_DOUBLE_EQ(line.Fields().FixedPoint(1, c.firstExponent), c.value)
            << "\"" << c.field << "\"";
    }
}

// An empty field gives 0 without being read: the two characters at its place are ',' and '9',
// which would make 9.
TEST(NmeaFields, FixedWidthNumbersReadTheirWidthWhateverTheFieldHolds) {
    const struct {
        const char* field;
        int width;
        // Characters skipped from the start of the field: 150309 with width 2 and offset 2 gives
        // 03.
        int offset;
        uint16_t value;
    } cases[] = {
        {"08", 2, 0, 8},
        {"2010", 4, 0, 2010},
        {"150309", 2, 2, 3},
        {"", 2, 0, 0},
        {"248", 3, 0, 248},
        // One character sent where two are read: the separator after it weighs 1 as a 0.
        {"8", 2, 0, 80},
        // Reads on into the next field ("9").
        {"1", 3, 0, 109},
    };
    for (const auto& c : cases) {
        OneField line(c.field);
        EXPECT_EQ(line.Fields().Digits(1, c.width, c.offset), c.value) << "\"" << c.field << "\"";
    }
    // The point does not use up one of the four digits asked for.
    OneField station("12.34");
    EXPECT_EQ(station.Fields().DigitsSkippingPoint(1, 4), 1234);
}

// Seconds are not read from a field that ends before them: after 1235 the next two characters are
// ",9", yet the second is 0.
TEST(NmeaFields, TimeFieldsByLength) {
    const struct {
        const char* field;
        uint16_t hour;
        uint16_t minute;
        float second;
    } cases[] = {
        {"", 0, 0, 0},
        {"123519", 12, 35, 19},
        {"123519.5", 12, 35, 19.5f},
        {"123519.00", 12, 35, 19},
        {"105153.408", 10, 51, 53.408f},
        {"1235", 12, 35, 0},
    };
    for (const auto& c : cases) {
        OneField line(c.field);
        const FieldTime time = line.Fields().Time(1);
        EXPECT_EQ(time.hour, c.hour) << "\"" << c.field << "\"";
        EXPECT_EQ(time.minute, c.minute) << "\"" << c.field << "\"";
        EXPECT_FLOAT_EQ(time.second, c.second) << "\"" << c.field << "\"";
    }
}

TEST(NmeaFields, SeparatorsRunFromPositionSixToTheStar) {
    const std::string text = "$GPVTG,303.60,T,,M*00\r";
    const NmeaFields fields(reinterpret_cast<const uint8_t*>(text.data()),
                            static_cast<int>(text.size()));
    ASSERT_EQ(fields.SeparatorCount(), 5);
    // The star closes the last field, so field n lies between separators n - 1 and n; 15 and 16
    // are neighbours, which makes field 3 empty.
    const int expected[] = {6, 13, 15, 16, 18};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fields.Separator(i), expected[i]) << i;
    }
    EXPECT_EQ(fields.Character(2), 'T');
    EXPECT_TRUE(fields.IsEmpty(3));
    EXPECT_EQ(fields.Character(4), 'M');
    // A field the line does not have reads as empty.
    EXPECT_TRUE(fields.IsEmpty(5));
    EXPECT_EQ(fields.Decimal(9), 0);
}

// Converting a double beyond the float range is undefined in C++, so such values are held at the
// largest float of their sign.
TEST(ToFloat, StaysInsideTheFloatRange) {
    EXPECT_EQ(ToFloat(1e300), FLT_MAX);
    EXPECT_EQ(ToFloat(-1e300), -FLT_MAX);
    EXPECT_EQ(ToFloat(545.4), 545.4f);
}

}  // namespace
}  // namespace orbilux
