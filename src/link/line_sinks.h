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

// A sink in front of another: every call goes on to `inner`, when there is one. A watcher
// overrides what it looks at and calls this class's version to pass the call on.
class ForwardingNmeaSink : public INmeaSink {
public:
    explicit ForwardingNmeaSink(INmeaSink* inner) : m_inner(inner) {}

    bool Parse(const uint8_t* line, int count) override {
        return m_inner ? m_inner->Parse(line, count) : true;
    }
    void CopyWorkingToSnapshot() override { Forward(&INmeaSink::CopyWorkingToSnapshot); }
    void CopySnapshotToDisplay() override { Forward(&INmeaSink::CopySnapshotToDisplay); }
    void UpdateTtff() override { Forward(&INmeaSink::UpdateTtff); }
    void ShowStatusTexts(IUserInterface& ui) override {
        if (m_inner) {
            m_inner->ShowStatusTexts(ui);
        }
    }
    void ClearStatus() override { Forward(&INmeaSink::ClearStatus); }
    void ResetTtff() override { Forward(&INmeaSink::ResetTtff); }
    void ClearHistory() override { Forward(&INmeaSink::ClearHistory); }

private:
    void Forward(void (INmeaSink::*call)()) {
        if (m_inner) {
            (m_inner->*call)();
        }
    }

    INmeaSink* m_inner;
};

// Where the reader loop hands frames while the receiver sends binary output.
class IBinarySink {
public:
    virtual ~IBinarySink() = default;
    // One good frame, whole: `count` bytes from A0 through the CR, the LF stored behind them.
    virtual void OnBinaryFrame(const uint8_t* frame, int count) = 0;
};

}  // namespace orbilux
