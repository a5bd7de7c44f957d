#pragma once

#include <cstdint>

namespace orbilux {

// What a frame from the receiver is, for the binary output decoder, the data logger and the
// ephemeris transfer. Codes 1-4 are the navigation messages.
enum FrameCode : uint8_t {
    FrameUnknown = 0,
    FrameUserEcefPvt = 1,
    FrameUserGeodeticPvt = 2,
    FrameUserSatelliteInformation = 3,
    FrameUserMeasurementInformation = 4,
    FrameLogData = 5,
    FrameLogStatus = 6,
    FrameEphemerisData = 7,
};

// The code of the frame at `frame`, `count` bytes read as the readers count them (through the
// CR, the LF behind). A frame whose 16-bit length reaches past what was read, whose checksum or
// line end is wrong, or whose id is none of the seven is FrameUnknown.
FrameCode ClassifyFrame(const uint8_t* frame, int count);

}  // namespace orbilux
