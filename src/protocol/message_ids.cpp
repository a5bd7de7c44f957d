/*
 * Translates a message id byte into the spelling of its enumerator through one switch, with no
 * state and no table to keep in step at run time. The results are string literals, so callers may
 * keep the pointer and must not free it.
 */
#include "protocol/message_ids.h"

namespace orbilux {

// The cast is well defined for every byte because MessageId has uint8_t as its fixed underlying
// type, so an unlisted value such as 0x06 simply matches no case and reaches the end. A new
// enumerator needs its own case here, or its name comes back as nullptr.
const char* MessageName(uint8_t id) {
    // No default: the compiler names an id added above but missing here.
    switch (static_cast<MessageId>(id)) {
        case MsgSystemRestart:
            return "MsgSystemRestart";
        case MsgQuerySoftwareVersion:
            return "MsgQuerySoftwareVersion";
        case MsgQuerySoftwareCrc:
            return "MsgQuerySoftwareCrc";
        case MsgSetFactoryDefaults:
            return "MsgSetFactoryDefaults";
        case MsgConfigureSerialPort:
            return "MsgConfigureSerialPort";
        case MsgConfigureNmea:
            return "MsgConfigureNmea";
        case MsgConfigureMessageType:
            return "MsgConfigureMessageType";
        case MsgSoftwareImageDownload:
            return "MsgSoftwareImageDownload";
        case MsgConfigurePowerMode:
            return "MsgConfigurePowerMode";
        case MsgLogRead:
            return "MsgLogRead";
        case MsgLogStatusQuery:
            return "MsgLogStatusQuery";
        case MsgLogConfigure:
            return "MsgLogConfigure";
        case MsgLogClear:
            return "MsgLogClear";
        case MsgConfigureDatum:
            return "MsgConfigureDatum";
        case MsgConfigureDopMask:
            return "MsgConfigureDopMask";
        case MsgConfigureElevationMask:
            return "MsgConfigureElevationMask";
        case MsgConfigureBinaryOutput:
            return "MsgConfigureBinaryOutput";
        case MsgQueryDatum:
            return "MsgQueryDatum";
        case MsgGetEphemeris:
            return "MsgGetEphemeris";
        case MsgSetEphemeris:
            return "MsgSetEphemeris";
        case MsgSetPredictedEphemeris:
            return "MsgSetPredictedEphemeris";
        case MsgConfigureRegister:
            return "MsgConfigureRegister";
        case MsgGetRegister:
            return "MsgGetRegister";
        // The replies start here, with ids from 0x80 up; the requests above end at 0x71.
        case MsgSoftwareVersion:
            return "MsgSoftwareVersion";
        case MsgSoftwareCrc:
            return "MsgSoftwareCrc";
        case MsgLogStatus:
            return "MsgLogStatus";
        case MsgLogData:
            return "MsgLogData";
        case MsgUserEcefPvt:
            return "MsgUserEcefPvt";
        case MsgUserGeodeticPvt:
            return "MsgUserGeodeticPvt";
        case MsgUserSatelliteInformation:
            return "MsgUserSatelliteInformation";
        case MsgUserMeasurementInformation:
            return "MsgUserMeasurementInformation";
        case MsgDatum:
            return "MsgDatum";
        case MsgEphemerisData:
            return "MsgEphemerisData";
        case MsgRegister:
            return "MsgRegister";
    }
    // Has to stay outside the switch: as a default label it would silence the compiler's warning
    // about a missing case. Callers that print the name must test for nullptr first.
    return nullptr;
}

}  // namespace orbilux
