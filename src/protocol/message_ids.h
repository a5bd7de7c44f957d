#pragma once

#include <cstdint>

namespace orbilux {

// Binary message ids: requests the tool sends and the replies it reads.
enum MessageId : uint8_t {
    MsgSystemRestart = 0x01,
    MsgQuerySoftwareVersion = 0x02,
    MsgQuerySoftwareCrc = 0x03,
    MsgSetFactoryDefaults = 0x04,
    MsgConfigureSerialPort = 0x05,
    MsgConfigureNmea = 0x08,
    MsgConfigureMessageType = 0x09,
    MsgSoftwareImageDownload = 0x0B,
    MsgConfigurePowerMode = 0x0C,
    MsgLogRead = 0x16,
    MsgLogStatusQuery = 0x17,
    MsgLogConfigure = 0x18,
    MsgLogClear = 0x19,
    MsgConfigureDatum = 0x29,
    MsgConfigureDopMask = 0x2A,
    MsgConfigureElevationMask = 0x2B,
    MsgConfigureBinaryOutput = 0x2C,
    MsgQueryDatum = 0x2D,
    MsgGetEphemeris = 0x30,
    MsgSetEphemeris = 0x31,
    MsgSetPredictedEphemeris = 0x32,
    MsgConfigureRegister = 0x70,
    MsgGetRegister = 0x71,
    MsgSoftwareVersion = 0x80,
    MsgSoftwareCrc = 0x81,
    MsgLogStatus = 0x94,
    MsgLogData = 0x95,
    MsgUserEcefPvt = 0xA8,
    MsgUserGeodeticPvt = 0xA9,
    MsgUserSatelliteInformation = 0xAA,
    MsgUserMeasurementInformation = 0xAC,
    MsgDatum = 0xAE,
    MsgEphemerisData = 0xB1,
    MsgRegister = 0xC0,
};

// The enumerator's name of `id` ("MsgSystemRestart"); nullptr for an id not listed above.
const char* MessageName(uint8_t id);

}  // namespace orbilux
