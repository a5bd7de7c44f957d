#pragma once

#include <cstdint>

namespace orbilux {

// Which way bytes went: from the receiver ('<') or to it ('>').
enum class TrafficDirection : char { FromReceiver = '<', ToReceiver = '>' };

// Hears every line the reader hands on, every frame or reply a command reads and every write to
// the receiver, as the bytes went. Called on the thread that moved them (the reader or the command
// worker), so it must be quick and thread-safe; the link holds no lock while it runs.
class ITrafficObserver {
public:
    virtual ~ITrafficObserver() = default;
    // `msSinceConnect` on the link clock; `data` is the line or frame as read (a line's CR LF
    // included where it came) or the bytes written.
    virtual void OnTraffic(uint32_t msSinceConnect, TrafficDirection direction, const uint8_t* data,
                           int count) = 0;
};

}  // namespace orbilux
