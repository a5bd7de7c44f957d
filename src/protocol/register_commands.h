#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/configuration_commands.h"
#include "protocol/configuration_messages.h"

namespace orbilux {

class LinkController;

// The register that holds the receiver's clock offset, shown as a signed number.
inline constexpr uint32_t kClockOffsetRegister = 1;

// "Clock Offset : -5" for the clock offset register, "0x 1a2b" for any other.
std::string RegisterValueText(uint32_t address, uint32_t value);

// The divider values as typed, whole numbers checked before anything is sent: the first of
// "MS must be between 0 ~ 63", "NS must be between 0 ~ 63", "PLL DIV must be between 0 ~ 7"
// that applies, or nullopt. The whole number counts: 300 or -200 is no divider.
std::optional<std::string> DividerProblem(long ms, long ns, long pllDiv);

// The command line's address: decimal 0-4294967295, or "0x" and 1-8 hexadecimal digits; nothing
// else (no blanks, no sign).
std::optional<uint32_t> ParseRegisterAddress(std::string_view text);
// The Register page's "Address" field: "0x..." as hexadecimal digits up to the first other
// character, anything else by the text-to-integer rule (text without digits is 0), kept to its
// low 32 bits.
uint32_t RegisterAddressFromField(std::string_view text);

// --- worker parts; rows go to the Register page's list ---
// MsgGetRegister, then on ACK the reply wait for MsgRegister (5 payload bytes at least); the
// value's row (RegisterValueText).
CommandEnd GetRegister(LinkController& link, uint32_t address);
// MsgConfigureRegister; "Configure Register Successful" on ACK.
CommandEnd ConfigureRegister(LinkController& link, const RegisterConfig& config);

// --- commands (configuration_commands.h says how `done` is told) ---
bool RunGetRegister(LinkController& link, uint32_t address, CommandDone done = {});
// BeginCommand, then the divider check: a refusal shows its message, sends nothing, leaves the
// reader running and returns false, as does no link.
bool RunConfigureRegister(LinkController& link, long ms, long ns, long pllDiv,
                          CommandDone done = {});

}  // namespace orbilux
