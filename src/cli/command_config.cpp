/*
 * Turns the words and options of each config form into a receiver command and returns the exit
 * status. RunConfig picks a handler by the first word; the handler checks what arguments it has,
 * builds a configuration on the stack and gives RunReceiverCommand a lambda that starts the
 * matching protocol routine with the CommandDone it receives. Refusals return before
 * RunReceiverCommand is called, so a refused value is not sent. The helpers at the top share one
 * contract: a value is either wholly valid or refused, not clamped.
 */
#include <array>
#include <charconv>
#include <map>
#include <optional>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "link/baud_rates.h"
#include "protocol/configuration_commands.h"
#include "protocol/datum_table.h"

namespace orbilux::cli {

namespace {

constexpr const char* kByteAdvice = "give a whole number 0-255";

// A whole decimal 0-255, nothing else: the command line has no dialog to show what was kept.
std::optional<uint8_t> ParseByte(const std::string& text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing end with the end of the text refuses a valid prefix: "12x" parses as 12 but stops
    // at the x. The value is held in an int so that 256 is seen as out of range instead of
    // wrapping to 0.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

uint8_t AttributeOf(const CliContext& context) {
    return context.args.Has("--flash") ? AttributeSramFlash : AttributeSram;
}

// The second word of the form ("none" in "config output none").
const std::string& Word(const CliContext& context) {
    // at() throws when there is no second word, so callers rely on the parser having demanded one.
    return context.args.Words().at(1);
}

// Reads the byte option `option` into `field` when given; false after refusing it.
bool TakeByteOption(CliContext& context, const std::string& option, uint8_t& field, int& status) {
    const auto text = context.args.Value(option);
    // An option not given counts as success and leaves the field at the value the caller put
    // there.
    if (!text) {
        return true;
    }
    const auto value = ParseByte(*text);
    if (!value) {
        status = RefuseValue(context, option + " " + *text, kByteAdvice);
        return false;
    }
    field = *value;
    return true;
}

// `word` as an index of `names`, or nullopt.
template <size_t N>
std::optional<uint8_t> IndexOfWord(const std::string& word,
                                   const std::array<const char*, N>& names) {
    // The position in the array becomes the number passed on, so the order of the words matters:
    // in {none, nmea, binary}, "binary" gives 2. Matching is exact, case included.
    for (size_t i = 0; i < N; ++i) {
        if (word == names[i]) {
            return static_cast<uint8_t>(i);
        }
    }
    return std::nullopt;
}

int ConfigSerial(CliContext& context) {
    SerialPortConfig config;
    config.attribute = AttributeOf(context);
    if (!context.args.Has("--rate")) {
        return RefuseWith(context, "needs --rate RATE");
    }
    const std::string rateText = *context.args.Value("--rate");
    int rate = 0;
    const auto [end, error] =
        std::from_chars(rateText.data(), rateText.data() + rateText.size(), rate);
    // "9600x" leaves 9600 in rate but makes whole false, so rate means something only together
    // with whole.
    const bool whole = error == std::errc() && end == rateText.data() + rateText.size();
    // This has to come before the general refusal below, which would also catch these rates: a
    // rate the receiver has a code for but the host has no index for gets its own explanation.
    if (whole && ReceiverRateCode(rate) >= 0 && BaudIndexOf(rate) < 0) {
        return RefuseValue(context, "--rate " + rateText,
                           "give a rate up to 115200: the host cannot follow the receiver to " +
                               rateText + " bit/s");
    }
    if (!whole || BaudIndexOf(rate) < 0) {
        return RefuseValue(context, "--rate " + rateText,
                           "give 4800, 9600, 19200, 38400, 57600 or 115200");
    }
    // The host's baud index is sent as the rate code. A negative index was refused above, so the
    // cast cannot wrap one.
    config.rateCode = static_cast<uint8_t>(BaudIndexOf(rate));
    if (const auto port = context.args.Value("--receiver-port")) {
        if (*port != "1" && *port != "2") {
            return RefuseValue(context, "--receiver-port " + *port, "give 1 or 2");
        }
        // The user counts ports from 1, the configuration from 0: port 2 is stored as 1. Without
        // the option the SerialPortConfig default stands.
        config.receiverPort = *port == "1" ? 0 : 1;
    }
    const int status = RunReceiverCommand(context, [&](CommandDone done) {
        return RunConfigureSerialPort(context.link, Chosen(config), std::move(done));
    });
    if (status == kExitSilent) {
        // The host switched all the same (the row said so); the silence is still a failure.
        context.ui.ShowMessage(kTimeoutMessage);
    }
    return status;
}

int ConfigNmea(CliContext& context) {
    NmeaIntervals intervals;
    intervals.attribute = AttributeOf(context);
    int status = kExitUsage;
    for (const NmeaIntervalField& field : kNmeaIntervalFields) {
        // field.interval is a member pointer, so each table row names both an option and the
        // interval it fills. The first bad value ends the loop before anything is sent; intervals
        // not mentioned keep their NmeaIntervals defaults.
        if (!TakeByteOption(context, field.option, intervals.*field.interval, status)) {
            return status;
        }
    }
    return RunReceiverCommand(context, [&](CommandDone done) {
        return RunConfigureNmea(context.link, Chosen(intervals), std::move(done));
    });
}

int ConfigOutput(CliContext& context) {
    constexpr std::array<const char*, 3> kWords = {"none", "nmea", "binary"};
    const auto type = IndexOfWord(Word(context), kWords);
    if (!type) {
        return RefuseValue(context, Word(context), "give none, nmea or binary");
    }
    const MessageTypeConfig config{*type, AttributeOf(context)};
    return RunReceiverCommand(context, [&](CommandDone done) {
        return RunConfigureMessageType(context.link, Chosen(config), std::move(done));
    });
}

int ConfigDatum(CliContext& context) {
    const std::string& word = Word(context);
    // A name is tried first, and a number only when no name matches. Text such as "12x" stops the
    // number parse early, leaves index empty and ends in the refusal below.
    std::optional<int> index = DatumIndexOf(word);
    int number = -1;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (!index && error == std::errc() && end == word.data() + word.size()) {
        index = number;
    }
    // DatumConfigOf can also return nothing, so the one test of config covers unknown names and
    // rejected indexes alike.
    const auto config = index ? DatumConfigOf(*index, AttributeOf(context)) : std::nullopt;
    if (!config) {
        return RefuseValue(context, word,
                           "give an index 0-218 or a datum name exactly as orbilux-cli datums "
                           "lists it");
    }
    return RunReceiverCommand(context, [&](CommandDone done) {
        return RunConfigureDatum(context.link, Chosen(*config), std::move(done));
    });
}

int ConfigDop(CliContext& context) {
    constexpr std::array<const char*, 4> kWords = {"disable", "gdop", "pdop", "hdop"};
    const auto mode = IndexOfWord(Word(context), kWords);
    if (!mode) {
        return RefuseValue(context, Word(context), "give disable, gdop, pdop or hdop");
    }
    // The limits start at 0 and are sent whether or not the chosen mode names them: "pdop" with
    // --pdop 6 gives mode 2, pdop 6, and 0 for gdop and hdop.
    DopMaskConfig config{*mode, 0, 0, 0};
    int status = kExitUsage;
    // The chain stops at the first refusal, so one error is printed and status belongs to it.
    if (!TakeByteOption(context, "--gdop", config.gdop, status) ||
        !TakeByteOption(context, "--pdop", config.pdop, status) ||
        !TakeByteOption(context, "--hdop", config.hdop, status)) {
        return status;
    }
    return RunReceiverCommand(context, [&](CommandDone done) {
        return RunConfigureDopMask(context.link, Chosen(config), std::move(done));
    });
}

int ConfigElevation(CliContext& context) {
    const auto degrees = ParseByte(Word(context));
    if (!degrees) {
        return RefuseValue(context, Word(context), kByteAdvice);
    }
    return RunReceiverCommand(context, [&](CommandDone done) {
        return RunConfigureElevationMask(context.link, Chosen(*degrees), std::move(done));
    });
}

int ConfigBinaryOutput(CliContext& context) {
    // A flag not given is sent as off, not left as the receiver has it. The order here must follow
    // the fields of BinaryOutputConfig: swapped bools would still compile.
    const BinaryOutputConfig config{context.args.Has("--ecef"), context.args.Has("--geodetic"),
                                    context.args.Has("--satellites"),
                                    context.args.Has("--measurements")};
    return RunReceiverCommand(context, [&](CommandDone done) {
        return RunConfigureBinaryOutput(context.link, Chosen(config), std::move(done));
    });
}

int ConfigPower(CliContext& context) {
    constexpr std::array<const char*, 2> kWords = {"normal", "save"};
    const auto mode = IndexOfWord(Word(context), kWords);
    if (!mode) {
        return RefuseValue(context, Word(context), "give normal or save");
    }
    return RunReceiverCommand(context, [&](CommandDone done) {
        // The cast relies on PowerMode numbering normal as 0 and save as 1, in step with kWords.
        return RunConfigurePowerMode(context.link, static_cast<PowerMode>(*mode), std::move(done));
    });
}

int ConfigFactoryDefaults(CliContext& context) {
    const FactoryDefaultsType type = context.args.Has("--reboot") ? FactoryReboot : FactoryNoReboot;
    return RunReceiverCommand(context, [&](CommandDone done) {
        return RunSetFactoryDefaults(context.link, type, std::move(done));
    });
}

}  // namespace

int RunConfig(CliContext& context) {
    // The parser let only the listed forms through.
    static const std::map<std::string, int (*)(CliContext&)> kForms = {
        {"serial", ConfigSerial},
        {"nmea", ConfigNmea},
        {"output", ConfigOutput},
        {"datum", ConfigDatum},
        {"dop", ConfigDop},
        {"elevation", ConfigElevation},
        {"binary-output", ConfigBinaryOutput},
        {"power", ConfigPower},
        {"factory-defaults", ConfigFactoryDefaults},
    };
    // Both at() calls throw when nothing is found, so a form added to the parser needs its entry
    // in the table too.
    return kForms.at(context.args.Words().at(0))(context);
}

}  // namespace orbilux::cli
