/*
 * Reads one receiver register or sends the MS, NS and PLL DIV settings. Address text becomes a
 * 32-bit number by a strict or a lenient parser, a query asks for that register, and its
 * big-endian reply becomes one list row. Divider values are checked as whole numbers before they
 * are narrowed to bytes. The Run functions start the work; GetRegister and ConfigureRegister are
 * the parts the worker runs.
 */
#include "protocol/register_commands.h"

#include <charconv>
#include <cstdio>

#include "link/link_controller.h"
#include "protocol/byte_order.h"
#include "protocol/text_to_integer.h"

namespace orbilux {

namespace {

struct DividerLimit {
    long highest;
    const char* refusal;
};

// In the order they are checked.
constexpr DividerLimit kMsLimit = {63, "MS must be between 0 ~ 63"};
constexpr DividerLimit kNsLimit = {63, "NS must be between 0 ~ 63"};
constexpr DividerLimit kPllDivLimit = {7, "PLL DIV must be between 0 ~ 7"};

constexpr size_t kMaxHexDigits = 8;

// The bare prefix counts as well, so ParseRegisterAddress refuses "0x" for want of digits while
// RegisterAddressFromField reads it as 0.
bool IsHexPrefixed(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string RegisterValueText(uint32_t address, uint32_t value) {
    char text[32];
    if (address == kClockOffsetRegister) {
        // Two's complement: 0xFFFFFFFB is shown as -5.
        std::snprintf(text, sizeof text, "Clock Offset : %d", static_cast<int32_t>(value));
    } else {
        std::snprintf(text, sizeof text, "0x %x", value);
    }
    return text;
}

std::optional<std::string> DividerProblem(long ms, long ns, long pllDiv) {
    const std::pair<long, DividerLimit> checks[] = {
        {ms, kMsLimit}, {ns, kNsLimit}, {pllDiv, kPllDivLimit}};
    for (const auto& [value, limit] : checks) {
        // Compared as long, before a cast to a byte could turn 300 into 44.
        if (value < 0 || value > limit.highest) {
            return limit.refusal;
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> ParseRegisterAddress(std::string_view text) {
    int base = 10;
    if (IsHexPrefixed(text)) {
        text.remove_prefix(2);
        // Leading zeros count too: "0x000000001" has nine digits and is refused.
        if (text.size() > kMaxHexDigits) {
            return std::nullopt;
        }
        base = 16;
    }
    // from_chars takes no sign for unsigned values, and no blanks.
    uint32_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value, base);
    // Text left over ("12a"), or a number past 32 bits such as 4294967296, is refused rather than
    // cut.
    if (text.empty() || error != std::errc{} || end != last) {
        return std::nullopt;
    }
    return value;
}

uint32_t RegisterAddressFromField(std::string_view text) {
    if (!IsHexPrefixed(text)) {
        return static_cast<uint32_t>(TextToInteger(text));
    }
    uint32_t value = 0;
    for (size_t i = 2; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        // Each digit pushes the older ones up four bits, so only the last eight remain:
        // "0x123456789" gives 0x23456789.
        value = (value << 4) | static_cast<uint32_t>(HexDigit(text[i]));
    }
    return value;
}

CommandEnd GetRegister(LinkController& link, uint32_t address) {
    return SendQuery(
        link, GetRegisterPayload(address),
        [&link, address](const ReceivedPayload& reply) {
            // The value is the four bytes behind the id, which is why the reply needs five.
            link.AddRegisterRow(RegisterValueText(address, GetBigEndian32(&reply.at(1))));
        },
        LogList::Register);
}

CommandEnd ConfigureRegister(LinkController& link, const RegisterConfig& config) {
    return SendConfiguration(link, ConfigureRegisterPayload(config), LogList::Register);
}

bool RunGetRegister(LinkController& link, uint32_t address, CommandDone done) {
    return RunQuery(
        link, [address](LinkController& l) { return GetRegister(l, address); }, std::move(done));
}

bool RunConfigureRegister(LinkController& link, long ms, long ns, long pllDiv, CommandDone done) {
    if (!link.BeginCommand()) {
        return false;
    }
    if (const auto problem = DividerProblem(ms, ns, pllDiv)) {
        link.Ui().ShowMessage(*problem);
        // BeginCommand succeeded but no worker will run, so the command is ended here.
        link.EndCommand();
        return false;
    }
    const RegisterConfig config{static_cast<uint8_t>(ms), static_cast<uint8_t>(ns),
                                static_cast<uint8_t>(pllDiv)};
    StartCommandPart(
        link, [config](LinkController& l) { return ConfigureRegister(l, config); },
        std::move(done));
    return true;
}

}  // namespace orbilux
