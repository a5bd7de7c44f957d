#pragma once

#include <cstdint>
#include <vector>

#include "protocol/message_catalogue.h"

namespace orbilux {

// A request's payload: the message id, then its fields. BuildFrame (link/frame.h) frames it.
using Payload = std::vector<uint8_t>;

// Which software a version or checksum query asks about.
enum SoftwareType : uint8_t { SoftwareRomCode = 0, SoftwareSystemCode = 1 };

enum FactoryDefaultsType : uint8_t { FactoryNoReboot = 0, FactoryReboot = 1 };

enum PowerMode : uint8_t { PowerNormal = 0, PowerSave = 1 };

enum OutputType : uint8_t { OutputNone = 0, OutputNmea = 1, OutputBinary = 2 };
inline constexpr const char* kOutputTypeNames[] = {"No output", "NMEA message", "Binary message"};

enum DopMode : uint8_t { DopDisable = 0, DopGdop = 1, DopPdop = 2, DopHdop = 3 };
inline constexpr const char* kDopModeNames[] = {"Disable", "GDOP", "PDOP", "HDOP"};

// The binary navigation messages, bits 0-3 of the enable byte.
inline constexpr const char* kBinaryOutputNames[] = {"User ECEF PVT", "User Geodetic PVT",
                                                     "User Satellite Information",
                                                     "User Measurment Information"};

struct SerialPortConfig {
    uint8_t receiverPort = 0;  // 0 COM1, 1 COM2
    uint8_t rateCode = 1;      // kReceiverRates index (link/baud_rates.h)
    uint8_t attribute = AttributeSram;
};

// Output interval of each sentence in seconds, 0 for off.
struct NmeaIntervals {
    uint8_t gga = 1;
    uint8_t gsa = 1;
    uint8_t gsv = 1;
    uint8_t gll = 0;
    uint8_t rmc = 1;
    uint8_t vtg = 0;
    uint8_t zda = 0;
    uint8_t attribute = AttributeSram;
};

// The seven sentences of the NMEA dialog, top to bottom: its label, the command line's option.
struct NmeaIntervalField {
    const char* label;
    const char* option;
    uint8_t NmeaIntervals::*interval;
};
inline constexpr NmeaIntervalField kNmeaIntervalFields[] = {
    {"GGA interval", "--gga", &NmeaIntervals::gga}, {"GSA interval", "--gsa", &NmeaIntervals::gsa},
    {"GSV interval", "--gsv", &NmeaIntervals::gsv}, {"GLL interval", "--gll", &NmeaIntervals::gll},
    {"RMC interval", "--rmc", &NmeaIntervals::rmc}, {"VTG interval", "--vtg", &NmeaIntervals::vtg},
    {"ZDA interval", "--zda", &NmeaIntervals::zda},
};

struct MessageTypeConfig {
    uint8_t outputType = OutputNmea;
    uint8_t attribute = AttributeSram;
};

// The fields of MsgConfigureDatum as they travel; DatumConfigOf (datum_table.h) fills them from
// a row of the datum table.
struct DatumConfig {
    uint16_t datumIndex = 0;
    uint8_t ellipsoidIndex = 0;
    int16_t deltaX = 0;
    int16_t deltaY = 0;
    int16_t deltaZ = 0;
    uint32_t semiMajorAxis = 0;      // (a - 6 370 000 m) in millimetres
    uint32_t inverseFlattening = 0;  // (1/f - 293) x 10^7
    uint8_t attribute = AttributeSram;

    friend bool operator==(const DatumConfig&, const DatumConfig&) = default;
};

struct DopMaskConfig {
    uint8_t mode = DopDisable;
    uint8_t gdop = 0;
    uint8_t pdop = 0;
    uint8_t hdop = 0;
};

struct BinaryOutputConfig {
    bool ecefPvt = false;
    bool geodeticPvt = false;
    bool satelliteInformation = false;
    bool measurementInformation = false;
};

struct RegisterConfig {
    uint8_t ms = 0;      // 0-63
    uint8_t ns = 0;      // 0-63
    uint8_t pllDiv = 0;  // 0-7
};

// One builder per request (MsgSystemRestart's is in system_restart.h).
Payload QuerySoftwareVersionPayload(SoftwareType type);
Payload QuerySoftwareCrcPayload(SoftwareType type);
Payload SetFactoryDefaultsPayload(FactoryDefaultsType type);
Payload ConfigureSerialPortPayload(const SerialPortConfig& config);
Payload ConfigureNmeaPayload(const NmeaIntervals& intervals);
Payload ConfigureMessageTypePayload(const MessageTypeConfig& config);
Payload ConfigurePowerModePayload(PowerMode mode);
Payload ConfigureDatumPayload(const DatumConfig& config);
Payload ConfigureDopMaskPayload(const DopMaskConfig& config);
Payload ConfigureElevationMaskPayload(uint8_t degrees);
Payload ConfigureBinaryOutputPayload(const BinaryOutputConfig& config);
Payload QueryDatumPayload();
Payload ConfigureRegisterPayload(const RegisterConfig& config);
Payload GetRegisterPayload(uint32_t address);

}  // namespace orbilux
