#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orbilux {

// Start modes of message 0x01, in the order of the restart dialog's list.
enum StartMode : uint8_t {
    StartNoChange = 0,
    StartHot = 1,
    StartWarm = 2,
    StartCold = 3,
    StartTestMode = 4,
};

inline constexpr const char* kStartModeNames[] = {
    "System Reset,Mode No Change", "System Restart,Hot Start", "System Restart,Warm start",
    "System Restart,Cold start", "Test mode"};

// What MsgSystemRestart carries. Latitude and longitude are whole degrees × 100.
struct RestartParameters {
    uint8_t startMode = StartHot;
    uint16_t year = 0;
    uint8_t month = 1;
    uint8_t day = 1;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    int16_t latitude = 2400;
    int16_t longitude = 12100;
    int16_t altitude = 100;
};

// The 15-byte payload and the 22-byte frame of MsgSystemRestart (0x01).
std::vector<uint8_t> SystemRestartPayload(const RestartParameters& parameters);
std::vector<uint8_t> SystemRestartFrame(const RestartParameters& parameters);

// The UTC date and time of `now`, with the start buttons' fixed position (24.00°, 121.00°, 100 m).
RestartParameters StartButtonParameters(StartMode mode, std::time_t now);

// The restart dialog's typed fields and list choices.
struct RestartForm {
    uint8_t startMode = StartWarm;
    std::string year;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::string latitude = "25";
    std::string longitude = "124";
    std::string altitude = "100";
};

// The dialog's opening values: the UTC time of `now`, 25°, 124°, 100 m.
RestartForm DefaultRestartForm(uint8_t startMode, std::time_t now);

// Checks year, latitude, longitude and altitude in that order and returns the first refusal's
// message ("UTC Year must be greater than 1980", ...), or nullopt with `parameters` filled.
// Each value read is also written to `diagnostics` ("UTC Year: %d\n", ...).
std::optional<std::string> ValidateRestartForm(const RestartForm& form,
                                               RestartParameters& parameters,
                                               std::ostream& diagnostics);

}  // namespace orbilux
