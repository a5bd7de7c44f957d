/*
 * Checks the number formatting in tools/fixed_format.h. PutFixed must give the same characters as
 * printf's "%.*f", first on hand-picked hard values and then on a large pseudo-random set.
 * PutTrimmed is compared with a table of expected texts instead, since it drops trailing zeros and
 * printf's "%f" does not.
 */
#include "tools/fixed_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace orbilux::test {
namespace {

// The text is built from the buffer's start and the returned end pointer, so no terminating zero
// is needed. The largest double has 309 digits before the point, which leaves ample room in 400
// characters for a sign and the fraction.
std::string Ours(double value, int precision) {
    char text[400];
    return std::string(text, PutFixed(text, text + sizeof text, value, precision));
}

std::string Printf(double value, int precision) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", precision, value);
    return text;
}

// Ties, values one ulp beside them, signs of zero and magnitudes past the integer fast path.
TEST(PutFixed, AgreesWithPrintfOnTheHardCases) {
    // At precision 0 the exact ties go to the even digit: 0.5 gives "0", while 1.5 and 2.5 both
    // give "2". A negative value that rounds to zero keeps its sign, so -0.00001 at precision 2 is
    // "-0.00".
    const double cases[] = {0.0,
                            -0.0,
                            0.5,
                            1.5,
                            2.5,
                            -2.5,
                            0.125,
                            0.375,
                            -0.00001,
                            0.00005,
                            0.000049999999999999996,
                            121.4999885,
                            25.000057,
                            49.99375,
                            std::nextafter(0.5, 1.0),
                            std::nextafter(0.5, 0.0),
                            std::nextafter(1.00005, 0.0),
                            1e15 + 0.3,
                            4503599627.3704963,
                            -123456789012.5,
                            1e300,
                            -1e-300,
                            std::numeric_limits<double>::max()};
    for (const double value : cases) {
        for (int precision : {0, 1, 2, 4, 6, 9}) {
            SCOPED_TRACE(Printf(value, 20) + " %." + std::to_string(precision) + "f");
            EXPECT_EQ(Ours(value, precision), Printf(value, precision));
        }
    }
}

TEST(PutFixed, AgreesWithPrintfOnManyPositionsAndHeights) {
    // The fixed seed repeats the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937_64 random(20081004);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    std::uniform_real_distribution<double> exponent(-8.0, 12.0);
    int mismatches = 0;
    // The limit is tested once per round of four comparisons, so a broken formatter reports at
    // most 13 failures instead of flooding the log.
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        const double angle = degrees(random);
        // Drawing the exponent rather than the value spreads the magnitudes evenly from 1e-8 to
        // 1e12; the sign comes from the angle.
        const double scaled = std::copysign(std::pow(10.0, exponent(random)), angle);
        for (const auto& [value, precision] : {std::pair{angle, 6}, std::pair{angle, 4},
                                               std::pair{scaled, 4}, std::pair{scaled, 0}}) {
            if (Ours(value, precision) != Printf(value, precision)) {
                ADD_FAILURE() << Printf(value, 20) << " %." << precision
                              << "f: " << Ours(value, precision) << " vs "
                              << Printf(value, precision);
                ++mismatches;
            }
        }
    }
}

}  // namespace
}  // namespace orbilux::test

namespace orbilux::test {
namespace {

TEST(PutTrimmed, DropsTheFractionsTrailingZerosOnly) {
    struct Case {
        double value;
        int precision;
        const char* expected;
    };
    // Zeros before the point stay, so 100 at precision 0 is "100". Unlike PutFixed, a negative
    // value that rounds to zero loses its sign: -0.0001 gives "0". Rounding comes before trimming,
    // and the tie 1.25 goes to the even digit, "1.2".
    const Case cases[] = {
        {109.44, 3, "109.44"},
        {102.0, 3, "102"},
        {100.0, 0, "100"},
        {-4.34711, 9, "-4.34711"},
        {0.0, 9, "0"},
        {-0.0001, 3, "0"},
        {25.0520566666, 9, "25.052056667"},
        {1.25, 1, "1.2"},
        {10.0, 9, "10"},
    };
    for (const Case& c : cases) {
        char text[400];
        EXPECT_EQ(std::string(text, PutTrimmed(text, text + sizeof text, c.value, c.precision)),
                  c.expected)
            << c.value << " " << c.precision;
    }
}

}  // namespace
}  // namespace orbilux::test
