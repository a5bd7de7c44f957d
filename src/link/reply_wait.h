#pragma once

#include <cstdint>
#include <functional>

namespace orbilux {

// How a reply wait reads the port: lines up to CR LF (ACKs), whole frames by their length field
// (replies, which may hold 0D 0A; counted through the CR like a line, the LF behind) or texts up
// to a NUL (the loader's replies).
enum class ReadUnit : uint8_t { Line, Frame, String };

// What a decoder makes of one read.
enum class ReplyVerdict : uint8_t { Continue, Done, Failed };

// How a reply wait ended. Halted: the user stopped the link or the receiver went away; the
// caller shows nothing of its own (the stop or the disconnect has its own message).
enum class WaitEnd : uint8_t { Done, Failed, TimedOut, Halted };

// One wait for a reply: read a unit into `buffer` (zeroed before each read) until `decide` says
// Done or Failed, `limitMs` of the link clock pass, or the link halts. `eachPass` runs after
// every read that settled nothing, with the milliseconds waited, before the time limit is checked
// (for texts such as "Waiting ACK... 3 sec.").
struct ReplyWait {
    ReadUnit unit = ReadUnit::Line;
    uint8_t* buffer = nullptr;
    int size = 0;
    uint32_t limitMs = 0;
    std::function<ReplyVerdict(const uint8_t* data, int count)> decide;
    std::function<void(uint32_t elapsedMs)> eachPass;
};

}  // namespace orbilux
