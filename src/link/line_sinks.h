#pragma once

#include <cstdint>

namespace orbilux {

class IUserInterface;

// Where the reader loop hands NMEA lines, and what the timer asks of the live status. The NMEA
// parser and status model implement it; the link controller holds the status lock around the
// two copies.
class INmeaSink {
public:
    virtual ~INmeaSink() = default;
    // One line as ReadLine returned it (count includes the CR, the LF sits behind it). False for
    // a recognised sentence with a bad checksum.
    virtual bool Parse(const uint8_t* line, int count) = 0;
    virtual void CopyWorkingToSnapshot() = 0;
    virtual void CopySnapshotToDisplay() = 0;
    virtual void UpdateTtff() = 0;
    // The status line and the View page's fields from the display copy.
    virtual void ShowStatusTexts(IUserInterface& ui) = 0;
    virtual void ClearStatus() = 0;
    virtual void ResetTtff() = 0;
    // Forget the sentence history (on every connect).
    virtual void ClearHistory() = 0;
};

// A sink that does nothing, for stand-ins that override only what they use.
class NullNmeaSink : public INmeaSink {
public:
    bool Parse(const uint8_t*, int) override { return true; }
    void CopyWorkingToSnapshot() override {}
    void CopySnapshotToDisplay() override {}
    void UpdateTtff() override {}
    void ShowStatusTexts(IUserInterface&) override {}
    void ClearStatus() override {}
    void ResetTtff() override {}
    void ClearHistory() override {}
};

// Where the reader loop hands frames while the receiver sends binary output.
class IBinarySink {
public:
    virtual ~IBinarySink() = default;
    // One good frame, whole: `count` bytes from A0 through the CR, the LF stored behind them.
    virtual void OnBinaryFrame(const uint8_t* frame, int count) = 0;
};

}  // namespace orbilux
