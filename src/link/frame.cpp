/*
 * Builds frames for the receiver and sorts its answers. BuildFrame wraps a payload that starts
 * with the message id, and SerialPortFrame supplies one such payload. ClassifyAnswer goes by the
 * same layout in reverse, judging by start bytes and line end before it looks at the id.
 */
#include "link/frame.h"

namespace orbilux {

// Payload 09 01 becomes A0 A1 00 02 09 01 08 0D 0A: the XOR leaves out the length bytes.
std::vector<uint8_t> BuildFrame(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame;
    frame.reserve(payload.size() + 7);
    frame.push_back(0xA0);
    frame.push_back(0xA1);
    frame.push_back(static_cast<uint8_t>((payload.size() >> 8) & 0xFF));
    frame.push_back(static_cast<uint8_t>(payload.size() & 0xFF));
    uint8_t checksum = 0;
    for (uint8_t byte : payload) {
        frame.push_back(byte);
        checksum ^= byte;
    }
    frame.push_back(checksum);
    frame.push_back(0x0D);
    frame.push_back(0x0A);
    return frame;
}

std::vector<uint8_t> SerialPortFrame(int rateCode, uint8_t attribute, uint8_t receiverPort) {
    return BuildFrame({0x05, receiverPort, static_cast<uint8_t>(rateCode), attribute});
}

AnswerKind ClassifyAnswer(const uint8_t* buffer, int capacity) {
    if (capacity < 7 || buffer[0] != 0xA0 || buffer[1] != 0xA1) {
        return AnswerKind::NotFrame;
    }
    const int length = buffer[3];
    // Length 2 puts CR and LF at 7 and 8, so capacity must be at least 9.
    if (length + 6 >= capacity || buffer[length + 5] != 0x0D || buffer[length + 6] != 0x0A) {
        return AnswerKind::NotFrame;
    }
    if (buffer[4] == kAckId && buffer[5] != 0) {
        return AnswerKind::Ack;
    }
    if (buffer[4] == kNackId) {
        return AnswerKind::Nack;
    }
    return AnswerKind::OtherFrame;
}

}  // namespace orbilux
