/*
 * Checks how a restart request is built, both from a start button and from the dialog's form. The
 * form goes through validation, which fills the parameters, and these are then turned into payload
 * bytes. Clock values are made as UTC, so the expected bytes do not depend on the machine's time
 * zone. The last test pins the lenient reading of numbers that the validation cases show as well.
 */
#include "protocol/system_restart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "protocol/text_to_integer.h"

namespace orbilux {
namespace {

using ::testing::ElementsAre;

// The tm fields count years from 1900 and months from 0, so May 2009 is stored as 109 and 4.
// timegm reads them as UTC, where mktime would apply the local zone.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

TEST(SystemRestartTest, HotStartCarriesTheClockAndTheFixedPosition) {
    const auto parameters = StartButtonParameters(StartHot, Utc(2009, 5, 6, 7, 8, 9));
    // Numbers wider than a byte go high byte first: 0x07D9 is the year 2009. The position is in
    // hundredths of a degree, 0x0960 being 2400 for latitude 24 and 0x2F44 being 12100 for
    // longitude 121; the altitude is 0x0064, or 100.
    EXPECT_THAT(SystemRestartPayload(parameters),
                ElementsAre(0x01, 0x01, 0x07, 0xD9, 0x05, 0x06, 0x07, 0x08, 0x09, 0x09, 0x60, 0x2F,
                            0x44, 0x00, 0x64));
    const auto frame = SystemRestartFrame(StartButtonParameters(StartCold, 0));
    // Fifteen payload bytes plus seven of framing: two start bytes, two for the length, one
    // checksum and CR LF. The payload begins at index 4 with the id, which puts the start mode at
    // 5.
    EXPECT_EQ(frame.size(), 22u);
    EXPECT_EQ(frame[5], StartCold);
}

TEST(SystemRestartTest, TheDialogOpensWithTheUtcTimeAndItsDefaultPosition) {
    const RestartForm form = DefaultRestartForm(StartWarm, Utc(2026, 12, 15, 23, 59, 58));
    EXPECT_EQ(form.year, "2026");
    EXPECT_EQ(form.month, 12);
    EXPECT_EQ(form.day, 15);
    EXPECT_EQ(form.hour, 23);
    EXPECT_EQ(form.minute, 59);
    EXPECT_EQ(form.second, 58);
    EXPECT_EQ(form.latitude, "25");
    EXPECT_EQ(form.longitude, "124");
    EXPECT_EQ(form.altitude, "100");
}

TEST(SystemRestartTest, ValidationRefusesInOrderAndAcceptsTheLimits) {
    struct Case {
        const char* year;
        const char* latitude;
        const char* longitude;
        const char* altitude;
        const char* refusal;  // nullptr: accepted
        int16_t sentLatitude;
        const char* diagnostics;
    };
    // Checking stops at the first bad field, and the diagnostics end with that field: 1979 with
    // latitude 91 logs the year alone.
    const Case cases[] = {
        {"1979", "91", "0", "0", "UTC Year must be greater than 1980", 0, "UTC Year: 1979\n"},
        {"1980", "90", "124", "100", nullptr, 9000,
         "UTC Year: 1980\nLatitude :90\nLongitude: 124\nAltitude: 100\n"},
        {"2009", "91", "999", "0", "Latitude must be between -90 ~ 90", 0,
         "UTC Year: 2009\nLatitude :91\n"},
        {"2009", "-33", "181", "0", "Longitude must be between -180 ~ 180", 0,
         "UTC Year: 2009\nLatitude :-33\nLongitude: 181\n"},
        {"2009", "-33", "-180", "18301", "Altitude must be between -1000 ~ 18300", 0,
         "UTC Year: 2009\nLatitude :-33\nLongitude: -180\nAltitude: 18301\n"},
        {"2009", "-33", "-180", "-1000", nullptr, -3300,
         "UTC Year: 2009\nLatitude :-33\nLongitude: -180\nAltitude: -1000\n"},
        // Whole degrees only: what follows the digits is ignored.
        {" 2010x", "24.9", "121.5E", "12abc", nullptr, 2400,
         "UTC Year: 2010\nLatitude :24\nLongitude: 121\nAltitude: 12\n"},
    };
    for (const auto& c : cases) {
        RestartForm form = DefaultRestartForm(StartWarm, Utc(2009, 5, 6, 7, 8, 9));
        form.year = c.year;
        form.latitude = c.latitude;
        form.longitude = c.longitude;
        form.altitude = c.altitude;
        RestartParameters parameters;
        std::ostringstream diagnostics;
        const auto refusal = ValidateRestartForm(form, parameters, diagnostics);
        if (c.refusal) {
            EXPECT_EQ(refusal, c.refusal) << c.year << " " << c.latitude;
        } else {
            // The text after the expectation is evaluated only when it fails, and then the
            // optional does hold a value to print.
            EXPECT_FALSE(refusal.has_value()) << *refusal;
            EXPECT_EQ(parameters.latitude, c.sentLatitude);
            EXPECT_EQ(parameters.startMode, StartWarm);
        }
        EXPECT_EQ(diagnostics.str(), c.diagnostics);
    }
}

TEST(SystemRestartTest, MinusThirtyThreeDegreesIsSentAsF31C) {
    RestartForm form = DefaultRestartForm(StartWarm, Utc(2009, 5, 6, 7, 8, 9));
    form.latitude = "-33";
    RestartParameters parameters;
    std::ostringstream diagnostics;
    ASSERT_FALSE(ValidateRestartForm(form, parameters, diagnostics).has_value());
    // -33 degrees is -3300 hundredths, and 65536 - 3300 = 62236 = 0xF31C. The latitude starts at
    // byte 9, after the id, the mode, two year bytes and five bytes from month to second.
    const auto payload = SystemRestartPayload(parameters);
    EXPECT_EQ(payload[9], 0xF3);
    EXPECT_EQ(payload[10], 0x1C);
    EXPECT_EQ(payload[1], StartWarm);
}

TEST(TextToIntegerTest, ReadsLikeTypedNumbers) {
    struct Case {
        const char* text;
        long value;
    };
    // Reading stops at the first character that is no digit, so " 0x1F" gives 0, and a number too
    // large for a long is held at LONG_MAX.
    const Case cases[] = {
        {"42", 42},   {"  -17", -17}, {"+8", 8}, {"12abc", 12},
        {"abc", 0},   {"", 0},        {"-", 0},  {"99999999999999999999", LONG_MAX},
        {" 0x1F", 0}, {"\t256", 256}};
    for (const auto& c : cases) {
        EXPECT_EQ(TextToInteger(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace orbilux
