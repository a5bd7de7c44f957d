#pragma once

#include <cstdint>
#include <vector>

namespace orbilux {

// A0 A1, payload length (big-endian), payload (id, body), XOR of the payload, CR LF.
std::vector<uint8_t> BuildFrame(const std::vector<uint8_t>& payload);

// Message 0x05 "configure serial port": the rate code (baud_rates.h), the attribute (0 SRAM,
// 1 SRAM+flash, 2 as the firmware update uses it) and the receiver's port (0 COM1, 1 COM2).
std::vector<uint8_t> SerialPortFrame(int rateCode, uint8_t attribute, uint8_t receiverPort = 0);

inline constexpr uint8_t kAckId = 0x83;
inline constexpr uint8_t kNackId = 0x84;

enum class AnswerKind { NotFrame, Ack, Nack, OtherFrame };

// Classifies a line read by ReadLine. `capacity` is the size of the buffer the line sits in: the
// CR and LF are looked for at L+5 and L+6 with L the low length byte, and a position outside the
// buffer means the line is no frame. An ACK whose acknowledged id is 0 is not an ACK.
AnswerKind ClassifyAnswer(const uint8_t* buffer, int capacity);

}  // namespace orbilux
