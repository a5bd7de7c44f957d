#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "link/user_interface.h"
#include "protocol/configuration_messages.h"
#include "protocol/reply_check.h"

namespace orbilux {

class LinkController;

// The Binary page's row when the receiver turns a command down.
inline constexpr const char* kNackRow = "The receiver refused the command (NACK).";
// A serial port request may reach a receiver that switches before it answers; the host follows.
std::string SerialPortNoAnswerRow(int lineRate);
// A receiver rate (code 6) that the host's port cannot take.
inline constexpr const char* kHostCannotFollowMessage =
    "The host cannot follow the receiver to 230400 bit/s: choose a rate up to 115200.";

// How a configuration or query ended. Done: ACK, and for a query its reply, shown. Refused: NACK.
// NoAnswer: nothing within the wait, an ACK without its reply, or the link halted under it.
enum class CommandEnd : uint8_t { Done, Refused, NoAnswer };
using CommandDone = std::function<void(CommandEnd)>;

// Hands the chosen values on; called at most once, from inside the chooser.
template <class Record>
using SendRecord = std::function<void(const Record&)>;
// Shows a dialog (or takes the command line's values) and calls `send` on Set; returns whether
// it sent. Nothing is sent without `send`.
template <class Record>
using ChooseRecord = std::function<bool(const SendRecord<Record>& send)>;

// A chooser that sends `record` at once: what the command line and the quick commands use.
template <class Record>
ChooseRecord<Record> Chosen(Record record) {
    return [record = std::move(record)](const SendRecord<Record>& send) {
        send(record);
        return true;
    };
}

// --- worker parts: on the command worker, reader stopped ---

// PurgeInput, the framed payload through SendAndWaitAckResult, then the row of the answer into
// `rows` (the Binary or the Register list): the request's success text on ACK (none when it has
// none, or when it is a query, whose reply speaks for it), kNackRow on NACK.
CommandEnd SendConfiguration(LinkController& link, const Payload& payload,
                             LogList rows = LogList::Binary);
// SendConfiguration, then on ACK the reply wait: lines are read until one is a reply the request
// awaits (AwaitedReply) or the wait times out ("Timeout: GPS device no response."); `show` gets
// the reply.
CommandEnd SendQuery(LinkController& link, const Payload& payload,
                     const std::function<void(const ReceivedPayload& reply)>& show,
                     LogList rows = LogList::Binary);
// MsgConfigureSerialPort: the frame, the answer read at the current rate during the 500 ms, then
// on ACK the success row, the host at the new rate and the rate saved; on NACK kNackRow and the
// host stays; with no answer the host switches and saves all the same, with
// SerialPortNoAnswerRow. A halted link switches nothing.
CommandEnd ConfigureSerialPort(LinkController& link, const SerialPortConfig& config);
// MsgQueryDatum; the reply's rows (DatumReplyRows) go to the Binary page.
CommandEnd QueryDatum(LinkController& link);

// --- commands: from the window's thread or the command line ---
// Each one: BeginCommand (false when no link runs, its message shown), the reader idle, then the
// worker part on the command worker. `done` hears how it ended, on the worker, once the reader
// runs again. Where a dialog chooses the values, a choice that sends nothing restarts the reader.

// A configuration whose payload the chooser builds; the others below are this with a builder.
bool RunConfiguration(LinkController& link, const ChooseRecord<Payload>& choose,
                      CommandDone done = {});
bool RunSetFactoryDefaults(LinkController& link, FactoryDefaultsType type, CommandDone done = {});
bool RunConfigurePowerMode(LinkController& link, PowerMode mode, CommandDone done = {});
// A rate the host cannot follow (code 6) is refused with kHostCannotFollowMessage, unsent.
bool RunConfigureSerialPort(LinkController& link, const ChooseRecord<SerialPortConfig>& choose,
                            CommandDone done = {});
bool RunConfigureNmea(LinkController& link, const ChooseRecord<NmeaIntervals>& choose,
                      CommandDone done = {});
// The reader's mode after the command follows the chosen output type at once, whatever the
// receiver answers: the host stops reading NMEA when it asked for none.
bool RunConfigureMessageType(LinkController& link, const ChooseRecord<MessageTypeConfig>& choose,
                             CommandDone done = {});
// With the fields of a table row (DatumConfigOf).
bool RunConfigureDatum(LinkController& link, const ChooseRecord<DatumConfig>& choose,
                       CommandDone done = {});
bool RunConfigureDopMask(LinkController& link, const ChooseRecord<DopMaskConfig>& choose,
                         CommandDone done = {});
bool RunConfigureElevationMask(LinkController& link, const ChooseRecord<uint8_t>& choose,
                               CommandDone done = {});
bool RunConfigureBinaryOutput(LinkController& link, const ChooseRecord<BinaryOutputConfig>& choose,
                              CommandDone done = {});
bool RunQueryDatum(LinkController& link, CommandDone done = {});
// A command whose values are already checked: BeginCommand, then StartCommandPart.
bool RunQuery(LinkController& link, std::function<CommandEnd(LinkController&)> part,
              CommandDone done = {});
// After BeginCommand: the reader idle, then `part` on the command worker.
void StartCommandPart(LinkController& link, std::function<CommandEnd(LinkController&)> part,
                      CommandDone done = {});

}  // namespace orbilux
