#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/nmea_scenario.h"

namespace orbilux::sim {

using Payload = std::vector<uint8_t>;

// What the receiver's requests change and its replies report. The receiver thread owns it.
struct ReceiverState {
    uint16_t datum = 0;
    // The NMEA sentences and their intervals, and whether NMEA goes out at all.
    Scenario scenario{};
    bool nmeaOutput = true;
    // The rate kept in flash, which a restart comes back at.
    int bootRate = 9600;
    // The rate an accepted serial-port request asks for; the line takes it once the ACK is out.
    int requestedLineRate = 0;
    // The last epoch sent, and the first epoch of the current search for a fix.
    int64_t lastEpoch = -1;
    int64_t searchFromEpoch = 0;

    friend bool operator==(const ReceiverState&, const ReceiverState&) = default;
};

// What the receiver does once a request's ACK has gone out.
enum class AfterAck : uint8_t { Nothing, SwitchLineRate, EnterDownloadMode };

// One row per request the receiver knows. A request shorter than `minimumLength` (id included)
// or one `valid` turns down gets a NACK; otherwise `apply` changes the state, the ACK goes out,
// then `after` happens and, for a query, the frame `reply` builds follows. A new request is one
// row, plus its fields in ReceiverState.
struct RequestRow {
    uint8_t id = 0;
    size_t minimumLength = 1;
    bool (*valid)(const Payload& request) = nullptr;                                 // any values
    void (*apply)(const Payload& request, ReceiverState& state) = nullptr;           // no state
    Payload (*reply)(const Payload& request, const ReceiverState& state) = nullptr;  // ACK only
    AfterAck after = AfterAck::Nothing;
};

// The row of a request the receiver accepts; nullptr when it refuses the request.
const RequestRow* AcceptedRequest(const Payload& request);

// The requests a receiver of this kind knows; anything else is refused.
bool IsKnownRequest(uint8_t id);

// Whether a request's body is complete and its values in range; a receiver refuses it otherwise.
bool IsValidRequest(const Payload& payload);

// Line rate of a rate code of message 0x05 (0-6), or 0.
int LineRateOfCode(uint8_t code);
// Whether the receiver can run at `rate` bit/s.
bool IsReceiverLineRate(int rate);

// The reply message a query gets after its ACK (0x80, 0x81, 0xAE or 0xC0), none for other
// requests. A register read reports the inverted address as the register's value.
std::optional<Payload> QueryReply(const Payload& request, const ReceiverState& state);

}  // namespace orbilux::sim
