/*
 * Builds the unframed bytes of each request: the message id first, then the fields in wire order,
 * with numbers wider than a byte written high byte first. The builders keep no state and check no
 * ranges, so a value reaches the receiver as the caller gave it.
 */
#include "protocol/configuration_messages.h"

#include "link/frame.h"
#include "protocol/byte_order.h"
#include "protocol/message_ids.h"

namespace orbilux {

Payload QuerySoftwareVersionPayload(SoftwareType type) {
    return {MsgQuerySoftwareVersion, type};
}

Payload QuerySoftwareCrcPayload(SoftwareType type) {
    return {MsgQuerySoftwareCrc, type};
}

Payload SetFactoryDefaultsPayload(FactoryDefaultsType type) {
    return {MsgSetFactoryDefaults, type};
}

Payload ConfigureSerialPortPayload(const SerialPortConfig& config) {
    // The link's rate changes send the same message; its frame keeps the one layout.
    const auto frame = SerialPortFrame(config.rateCode, config.attribute, config.receiverPort);
    // Cuts the four framing bytes in front and the three behind, since the payload is framed again
    // when sent. The braces pick the vector's iterator constructor, which copies the bytes out of
    // the local frame.
    return {frame.begin() + 4, frame.end() - 3};
}

// The order of the list is the wire order; a default record gives 1, 1, 1, 0, 1, 0, 0 after the
// id, then the attribute.
Payload ConfigureNmeaPayload(const NmeaIntervals& n) {
    return {MsgConfigureNmea, n.gga, n.gsa, n.gsv, n.gll, n.rmc, n.vtg, n.zda, n.attribute};
}

Payload ConfigureMessageTypePayload(const MessageTypeConfig& config) {
    return {MsgConfigureMessageType, config.outputType, config.attribute};
}

Payload ConfigurePowerModePayload(PowerMode mode) {
    return {MsgConfigurePowerMode, mode};
}

Payload ConfigureDatumPayload(const DatumConfig& c) {
    // Braces make a vector holding the id; parentheses would make one of that many zero bytes. The
    // finished payload has 19 bytes.
    Payload payload{MsgConfigureDatum};
    PutBigEndian16(payload, c.datumIndex);
    payload.push_back(c.ellipsoidIndex);
    // The cast keeps the two's complement bits of a negative shift: -118 becomes 0xFF8A and
    // travels as FF 8A.
    PutBigEndian16(payload, static_cast<uint16_t>(c.deltaX));
    PutBigEndian16(payload, static_cast<uint16_t>(c.deltaY));
    PutBigEndian16(payload, static_cast<uint16_t>(c.deltaZ));
    PutBigEndian32(payload, c.semiMajorAxis);
    PutBigEndian32(payload, c.inverseFlattening);
    payload.push_back(c.attribute);
    return payload;
}

Payload ConfigureDopMaskPayload(const DopMaskConfig& c) {
    return {MsgConfigureDopMask, c.mode, c.gdop, c.pdop, c.hdop};
}

Payload ConfigureElevationMaskPayload(uint8_t degrees) {
    return {MsgConfigureElevationMask, degrees};
}

Payload ConfigureBinaryOutputPayload(const BinaryOutputConfig& c) {
    // Bits 4-7 stay zero: a record of four flags cannot set them.
    const auto flags = static_cast<uint8_t>((c.ecefPvt ? 0x01 : 0) | (c.geodeticPvt ? 0x02 : 0) |
                                            (c.satelliteInformation ? 0x04 : 0) |
                                            (c.measurementInformation ? 0x08 : 0));
    // ECEF and satellite information together give 0x01 | 0x04 = 0x05 as the last byte.
    return {MsgConfigureBinaryOutput, 0x00, flags};
}

Payload QueryDatumPayload() {
    return {MsgQueryDatum};
}

Payload ConfigureRegisterPayload(const RegisterConfig& c) {
    return {MsgConfigureRegister, c.ms, c.ns, c.pllDiv};
}

Payload GetRegisterPayload(uint32_t address) {
    Payload payload{MsgGetRegister};
    PutBigEndian32(payload, address);
    return payload;
}

}  // namespace orbilux
