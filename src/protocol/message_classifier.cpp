/*
 * Maps a received frame to its frame code in two steps: the frame check comes first, and the
 * message id is looked at only once that check has found a payload.
 */
#include "protocol/message_classifier.h"

#include "protocol/message_ids.h"
#include "protocol/reply_check.h"

namespace orbilux {

FrameCode ClassifyFrame(const uint8_t* frame, int count) {
    if (CheckedPayloadLength(frame, count) == 0) {
        return FrameUnknown;
    }
    // The payload follows two start bytes and the 16-bit length, so its first byte, the id, is at
    // index 4.
    switch (frame[4]) {
        case MsgUserEcefPvt:
            return FrameUserEcefPvt;
        case MsgUserGeodeticPvt:
            return FrameUserGeodeticPvt;
        case MsgUserSatelliteInformation:
            return FrameUserSatelliteInformation;
        case MsgUserMeasurementInformation:
            return FrameUserMeasurementInformation;
        case MsgLogData:
            return FrameLogData;
        case MsgLogStatus:
            return FrameLogStatus;
        case MsgEphemerisData:
            return FrameEphemerisData;
        default:
            return FrameUnknown;
    }
}

}  // namespace orbilux
