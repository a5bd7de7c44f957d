/*
 * Sends configurations and queries to the receiver and turns each answer into page rows and a
 * CommandEnd. A Run function claims the link with BeginCommand, idles the reader and hands a
 * worker part to StartWorker; that part then waits for the answer in SendConfiguration or
 * SendQuery. Choosers run earlier, on the caller's thread, and Building turns their records into
 * payloads. BeginCommand has to succeed before the reader is idled, and a command that has begun
 * but starts no worker must be closed with EndCommand.
 */
#include "protocol/configuration_commands.h"

#include <memory>
#include <optional>

#include "link/frame.h"
#include "link/link_controller.h"
#include "protocol/datum_table.h"
#include "protocol/message_catalogue.h"

namespace orbilux {

namespace {

CommandEnd EndOf(AckResult result) {
    switch (result) {
        case AckResult::Ack:
            return CommandEnd::Done;
        case AckResult::Nack:
            return CommandEnd::Refused;
        case AckResult::NoAnswer:
            break;
    }
    return CommandEnd::NoAnswer;
}

// Runs `worker` on the command worker; `done` hears its end after the reader is back.
void StartWorker(LinkController& link, std::function<CommandEnd()> worker, CommandDone done) {
    // Two separate callables share this slot and both can outlive this call, hence the shared
    // ownership. It starts at NoAnswer, so `done` gets a defined value even if `worker` stored
    // none.
    auto end = std::make_shared<CommandEnd>(CommandEnd::NoAnswer);
    link.RunCommand([end, worker = std::move(worker)] { *end = worker(); },
                    [end, done = std::move(done)] {
                        // Callers may leave `done` empty, and calling an empty std::function
                        // throws.
                        if (done) {
                            done(*end);
                        }
                    });
}

// A chooser of payloads from a chooser of records and the record's builder; `onSend` runs on the
// caller's thread before the payload goes to the worker.
template <class Record>
ChooseRecord<Payload> Building(const ChooseRecord<Record>& choose, Payload (*build)(const Record&),
                               std::function<void(const Record&)> onSend = {}) {
    // `choose` is held by reference, so the returned chooser must run while the caller's one still
    // exists; RunConfiguration calls it before returning.
    return [&choose, build, onSend = std::move(onSend)](const SendRecord<Payload>& send) {
        return choose([&](const Record& record) {
            if (onSend) {
                onSend(record);
            }
            send(build(record));
        });
    };
}

// Gives Building a function that takes its record by const reference; the builder it wraps takes
// the byte by value and would not match the pointer type.
Payload ElevationPayload(const uint8_t& degrees) {
    return ConfigureElevationMaskPayload(degrees);
}

// A byte other than OutputNone or OutputBinary falls to NMEA, so an unlisted type does not idle
// the reader.
ReaderMode ReaderModeOf(uint8_t outputType) {
    switch (outputType) {
        case OutputNone:
            return ModeIdle;
        case OutputBinary:
            return ModeBinary;
        default:
            return ModeNmea;
    }
}

}  // namespace

// Needs a payload of at least one byte: the first is the message id by which the catalogue is
// searched after an ACK.
CommandEnd SendConfiguration(LinkController& link, const Payload& payload, LogList rows) {
    link.PurgeInput();
    const auto frame = BuildFrame(payload);
    const CommandEnd end =
        EndOf(link.SendAndWaitAckResult(frame.data(), static_cast<int>(frame.size())));
    const auto addRow = [&link, rows](const std::string& text) {
        if (rows == LogList::Register) {
            link.AddRegisterRow(text);
        } else {
            link.AddBinaryRow(text);
        }
    };
    if (end == CommandEnd::Done) {
        // An acknowledged query adds no row here, nor does an id without a catalogue entry or with
        // an empty text; the result is Done all the same.
        const RequestInfo* request = FindRequest(payload.front());
        if (request != nullptr && request->awaited != AwaitedAnswer::Reply &&
            request->successText[0] != '\0') {
            addRow(request->successText);
        }
    } else if (end == CommandEnd::Refused) {
        addRow(kNackRow);
    }
    return end;
}

CommandEnd SendQuery(LinkController& link, const Payload& payload,
                     const std::function<void(const ReceivedPayload&)>& show, LogList rows) {
    const CommandEnd end = SendConfiguration(link, payload, rows);
    if (end != CommandEnd::Done) {
        return end;
    }
    std::optional<ReceivedPayload> reply;
    // Returning true ends the wait. A line that is not the awaited reply leaves `reply` empty and
    // reading goes on.
    const bool replied = link.ReadReply([&](const uint8_t* frame, int count) {
        reply = AwaitedReply(payload.front(), frame, count);
        return reply.has_value();
    });
    if (!replied) {
        return CommandEnd::NoAnswer;
    }
    show(*reply);
    return CommandEnd::Done;
}

CommandEnd QueryDatum(LinkController& link) {
    return SendQuery(link, QueryDatumPayload(), [&link](const ReceivedPayload& reply) {
        for (const auto& row : DatumReplyRows(DatumIndexOfReply(reply))) {
            link.AddBinaryRow(row);
        }
    });
}

// True means that the command began, not that the receiver accepted it or that a payload went out.
// When the chooser sends nothing, `done` is not called.
bool RunConfiguration(LinkController& link, const ChooseRecord<Payload>& choose, CommandDone done) {
    if (!link.BeginCommand()) {
        return false;
    }
    link.SetReaderMode(ModeIdle);
    bool sent = false;
    choose([&](const Payload& payload) {
        // The first send moves `done` away, so a second one is dropped instead of starting another
        // worker without it.
        if (sent) {
            return;
        }
        sent = true;
        // The payload is copied because the worker can outlast the chooser's record; `link` is
        // only referenced and must outlive the command.
        StartWorker(
            link, [&link, payload] { return SendConfiguration(link, payload); }, std::move(done));
    });
    if (!sent) {
        link.EndCommand();
    }
    return true;
}

bool RunSetFactoryDefaults(LinkController& link, FactoryDefaultsType type, CommandDone done) {
    return RunConfiguration(link, Chosen(SetFactoryDefaultsPayload(type)), std::move(done));
}

bool RunConfigurePowerMode(LinkController& link, PowerMode mode, CommandDone done) {
    return RunConfiguration(link, Chosen(ConfigurePowerModePayload(mode)), std::move(done));
}

bool RunConfigureNmea(LinkController& link, const ChooseRecord<NmeaIntervals>& choose,
                      CommandDone done) {
    return RunConfiguration(link, Building(choose, ConfigureNmeaPayload), std::move(done));
}

bool RunConfigureMessageType(LinkController& link, const ChooseRecord<MessageTypeConfig>& choose,
                             CommandDone done) {
    const auto followOutputType = [&link](const MessageTypeConfig& config) {
        // Runs after RunConfiguration has idled the reader and before the worker starts, so the
        // mode is set before the frame goes out.
        link.SetOutputMode(ReaderModeOf(config.outputType));
    };
    // The record type is spelled out because a lambda is not a std::function, and deducing it from
    // `followOutputType` would fail.
    return RunConfiguration(
        link, Building<MessageTypeConfig>(choose, ConfigureMessageTypePayload, followOutputType),
        std::move(done));
}

bool RunConfigureDatum(LinkController& link, const ChooseRecord<DatumConfig>& choose,
                       CommandDone done) {
    return RunConfiguration(link, Building(choose, ConfigureDatumPayload), std::move(done));
}

bool RunConfigureDopMask(LinkController& link, const ChooseRecord<DopMaskConfig>& choose,
                         CommandDone done) {
    return RunConfiguration(link, Building(choose, ConfigureDopMaskPayload), std::move(done));
}

bool RunConfigureElevationMask(LinkController& link, const ChooseRecord<uint8_t>& choose,
                               CommandDone done) {
    return RunConfiguration(link, Building(choose, ElevationPayload), std::move(done));
}

bool RunConfigureBinaryOutput(LinkController& link, const ChooseRecord<BinaryOutputConfig>& choose,
                              CommandDone done) {
    return RunConfiguration(link, Building(choose, ConfigureBinaryOutputPayload), std::move(done));
}

bool RunQueryDatum(LinkController& link, CommandDone done) {
    return RunQuery(link, QueryDatum, std::move(done));
}

// Has no EndCommand path, unlike RunConfiguration: once BeginCommand succeeds, the part is started
// unconditionally.
bool RunQuery(LinkController& link, std::function<CommandEnd(LinkController&)> part,
              CommandDone done) {
    if (!link.BeginCommand()) {
        return false;
    }
    StartCommandPart(link, std::move(part), std::move(done));
    return true;
}

void StartCommandPart(LinkController& link, std::function<CommandEnd(LinkController&)> part,
                      CommandDone done) {
    link.SetReaderMode(ModeIdle);
    StartWorker(
        link, [&link, part = std::move(part)] { return part(link); }, std::move(done));
}

}  // namespace orbilux
