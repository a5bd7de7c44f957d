/*
 * Builds the restart message, whose parameters come either from a start button or from the
 * dialog's form. The button path combines the UTC time with a fixed position; the form path starts
 * from DefaultRestartForm and goes through ValidateRestartForm, which turns text into numbers in
 * the message's units. SystemRestartPayload lays them out and SystemRestartFrame wraps the result
 * for sending.
 */
#include "protocol/system_restart.h"

#include "link/frame.h"
#include "protocol/byte_order.h"
#include "protocol/message_ids.h"
#include "protocol/text_to_integer.h"

namespace orbilux {

namespace {

// gmtime_r fills the caller's own struct, so calls on different threads do not share gmtime's
// static buffer.
std::tm UtcOf(std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc;
}

// One row of the validation table. `text` refers to the form's own string, so a row must not
// outlive the form.
struct RangeCheck {
    const char* label;
    const std::string& text;
    long minimum;
    long maximum;
    const char* refusal;
};

}  // namespace

// Two bytes of id and mode, two of year, five of date and time and six of position make the 15.
std::vector<uint8_t> SystemRestartPayload(const RestartParameters& p) {
    std::vector<uint8_t> payload{MsgSystemRestart, p.startMode};
    PutBigEndian16(payload, p.year);
    payload.insert(payload.end(), {p.month, p.day, p.hour, p.minute, p.second});
    // Negative values keep their two's complement bits: -9000 goes out as DC D8.
    PutBigEndian16(payload, static_cast<uint16_t>(p.latitude));
    PutBigEndian16(payload, static_cast<uint16_t>(p.longitude));
    PutBigEndian16(payload, static_cast<uint16_t>(p.altitude));
    return payload;
}

std::vector<uint8_t> SystemRestartFrame(const RestartParameters& parameters) {
    return BuildFrame(SystemRestartPayload(parameters));
}

RestartParameters StartButtonParameters(StartMode mode, std::time_t now) {
    const std::tm utc = UtcOf(now);
    RestartParameters p;
    p.startMode = mode;
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 mean January 2024.
    p.year = static_cast<uint16_t>(utc.tm_year + 1900);
    p.month = static_cast<uint8_t>(utc.tm_mon + 1);
    p.day = static_cast<uint8_t>(utc.tm_mday);
    p.hour = static_cast<uint8_t>(utc.tm_hour);
    p.minute = static_cast<uint8_t>(utc.tm_min);
    p.second = static_cast<uint8_t>(utc.tm_sec);
    p.latitude = 2400;
    p.longitude = 12100;
    p.altitude = 100;
    return p;
}

RestartForm DefaultRestartForm(uint8_t startMode, std::time_t now) {
    const std::tm utc = UtcOf(now);
    RestartForm form;
    form.startMode = startMode;
    form.year = std::to_string(utc.tm_year + 1900);
    form.month = utc.tm_mon + 1;
    form.day = utc.tm_mday;
    form.hour = utc.tm_hour;
    form.minute = utc.tm_min;
    // A leap second (60) is not in the dialog's list of 0-59.
    form.second = utc.tm_sec > 59 ? 59 : utc.tm_sec;
    return form;
}

std::optional<std::string> ValidateRestartForm(const RestartForm& form,
                                               RestartParameters& parameters,
                                               std::ostream& diagnostics) {
    // The year is held in 16 bits as the receiver takes it; 65536 + 2000 is 2000 again.
    const auto year = static_cast<uint16_t>(TextToInteger(form.year));
    diagnostics << "UTC Year: " << year << "\n";
    if (year < 1980) {
        return "UTC Year must be greater than 1980";
    }
    const RangeCheck checks[] = {
        {"Latitude :", form.latitude, -90, 90, "Latitude must be between -90 ~ 90"},
        {"Longitude: ", form.longitude, -180, 180, "Longitude must be between -180 ~ 180"},
        {"Altitude: ", form.altitude, -1000, 18300, "Altitude must be between -1000 ~ 18300"},
    };
    int16_t values[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Whole numbers only: "25.9" is read as 25.
        values[i] = static_cast<int16_t>(TextToInteger(checks[i].text));
        diagnostics << checks[i].label << values[i] << "\n";
        if (values[i] < checks[i].minimum || values[i] > checks[i].maximum) {
            return checks[i].refusal;
        }
    }
    // Reached only when every check has passed, so a refusal leaves `parameters` as it was.
    parameters.startMode = form.startMode;
    parameters.year = year;
    parameters.month = static_cast<uint8_t>(form.month);
    parameters.day = static_cast<uint8_t>(form.day);
    parameters.hour = static_cast<uint8_t>(form.hour);
    parameters.minute = static_cast<uint8_t>(form.minute);
    parameters.second = static_cast<uint8_t>(form.second);
    // Hundredths of a degree: 180 becomes 18000, which still fits in 16 signed bits. The altitude
    // is not scaled.
    parameters.latitude = static_cast<int16_t>(values[0] * 100);
    parameters.longitude = static_cast<int16_t>(values[1] * 100);
    parameters.altitude = values[2];
    return std::nullopt;
}

}  // namespace orbilux
