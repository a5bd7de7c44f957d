#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/nmea_scenario.h"

namespace orbilux::sim {

using Payload = std::vector<uint8_t>;

// What message 0x09 selects; binary output is the navigation messages of message 0x2C.
enum class OutputType : uint8_t { None = 0, Nmea = 1, Binary = 2 };

// The datum in use as message 0x29 carries it: the index and the parameters that go with it,
// the axis as (a - 6 370 000 m) in mm and the inverse flattening as (1/f - 293) x 10^7.
struct DatumSetting {
    uint16_t index = 0;
    uint8_t ellipsoid = 0;
    int16_t deltaX = 0;
    int16_t deltaY = 0;
    int16_t deltaZ = 0;
    uint32_t semiMajorAxis = 0;
    uint32_t inverseFlattening = 0;

    friend bool operator==(const DatumSetting&, const DatumSetting&) = default;
};

// The datum `index` with its parameters from the datum table; an index past the table comes
// with zero parameters.
DatumSetting DatumOfIndex(uint16_t index);

// What the configuration requests set; the receiver keeps one copy in use and one in flash.
struct ReceiverSettings {
    // NMEA intervals in epochs, indexed by Sentence (0 = off).
    std::array<uint8_t, kSentenceTypes> intervals = Scenario{}.intervals;
    OutputType output = OutputType::Nmea;
    DatumSetting datum = DatumOfIndex(0);
    // Satellites lower than this (degrees) are not used for the fix.
    uint8_t elevationMaskDeg = Scenario{}.elevationMaskDeg;
    uint8_t dopMode = 0;                           // 0 off, 1 GDOP, 2 PDOP, 3 HDOP
    std::array<uint8_t, 3> dopLimits = {0, 0, 0};  // GDOP, PDOP, HDOP
    uint8_t binaryOutput = 0x0F;                   // enable flags, bits 0-3 (all four)
    uint8_t powerMode = 0;                         // 0 normal, 1 power save
    int lineRate = 9600;

    friend bool operator==(const ReceiverSettings&, const ReceiverSettings&) = default;
};

// The settings a receiver comes from the factory with, talking at `lineRate`.
ReceiverSettings FactorySettings(int lineRate);

// What the receiver's requests change and its replies report. The receiver thread owns it.
struct ReceiverState {
    // In use, and kept in flash: a request with attribute 1 changes both, and a power-up or a
    // reboot comes back with the flash copy.
    ReceiverSettings settings{};
    ReceiverSettings flash{};
    // The last epoch sent, and the first epoch of the current search for a fix.
    int64_t lastEpoch = -1;
    int64_t searchFromEpoch = 0;
    // Searches begun, so a new one is told from the last even within one epoch.
    uint32_t searches = 0;
    // The start mode of the restart that began this search (message 0x01's second byte); 0 when
    // power coming on began it.
    uint8_t searchStartMode = 0;

    friend bool operator==(const ReceiverState&, const ReceiverState&) = default;
};

// A restart: the fix is lost and the search starts over from the next epoch.
void RestartSearch(ReceiverState& state);
// Power back on (or a reboot): the flash settings come back and the search starts over.
void PowerUp(ReceiverState& state);

// What the receiver does once a request's ACK has gone out.
enum class AfterAck : uint8_t { Nothing, SwitchLineRate, EnterDownloadMode, Reboot };

// One row per request the receiver knows. A request of another length than `length` (id
// included; or `shortLength`, when not 0) or one `valid` turns down gets a NACK; otherwise
// `apply` changes the state, the ACK goes out, then what `after` says happens and, for a query,
// the frame `reply` builds follows. A new request is one row, plus its fields in
// ReceiverSettings.
struct RequestRow {
    uint8_t id = 0;
    size_t length = 1;
    size_t shortLength = 0;
    bool (*valid)(const Payload& request) = nullptr;                                 // any values
    void (*apply)(const Payload& request, ReceiverState& state) = nullptr;           // no state
    Payload (*reply)(const Payload& request, const ReceiverState& state) = nullptr;  // ACK only
    AfterAck (*after)(const Payload& request) = nullptr;                             // Nothing
};

// What follows the ACK of an accepted request.
AfterAck AfterAckOf(const RequestRow& row, const Payload& request);

// The row of a request the receiver accepts; nullptr when it refuses the request.
const RequestRow* AcceptedRequest(const Payload& request);

// The requests a receiver of this kind knows; anything else is refused.
bool IsKnownRequest(uint8_t id);

// Whether a request's body has its exact length and its values in range; a receiver refuses it
// otherwise.
bool IsValidRequest(const Payload& payload);

// Line rate of a rate code of message 0x05 (0-6), or 0.
int LineRateOfCode(uint8_t code);
// Whether the receiver can run at `rate` bit/s.
bool IsReceiverLineRate(int rate);

// The reply message a query gets after its ACK (0x80, 0x81, 0xAE or 0xC0), none for other
// requests. A register read reports the clock offset for register 1 and the inverted address as
// any other register's value; the datum reply carries the datum's parameters, laid out as in
// 0x29, after its index.
std::optional<Payload> QueryReply(const Payload& request, const ReceiverState& state);

}  // namespace orbilux::sim
