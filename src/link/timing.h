#pragma once

#include <cstdint>

namespace orbilux {

// Every wait and pause of the link in one table, in milliseconds of the link clock (clock.h).
struct Timing {
    uint32_t ackWait = 10000;            // SendAndWaitAck, query replies
    uint32_t answerWait = 2000;          // SendAndWaitAnswer
    uint32_t retryRoundWait = 2000;      // one round of SendWithRetry
    int retryRounds = 10;                // rounds of SendWithRetry
    uint32_t loaderReplyWait = 10000;    // WaitLoaderReply
    uint32_t sendAndLogPause = 500;      // SendAndLog
    uint32_t setBaudSettle = 800;        // CSerialPort::SetBaudRate
    uint32_t changeBaudPause = 50;       // ChangeReceiverBaud
    uint32_t configureBaudPause = 200;   // ConfigureReceiverBaud
    uint32_t switchHostBaudPause = 100;  // SwitchHostBaud
    uint32_t reopenPause = 200;          // ReopenPort
    uint32_t badChecksumPause = 1000;    // reader loop after a failed sentence
    uint32_t emptyReadPause = 100;       // reader loop after an empty read
    uint32_t timerPeriod = 1000;         // the one-second refresh
    uint32_t reconnectRetry = 1000;      // between tries of an unplugged receiver's port
    uint32_t scanOpenPause = 100;        // a search: between opening a candidate and its probe
    // Firmware update.
    uint32_t firmwareReplyWait = 10000;       // own loader waits of the Download page and window
    uint32_t firmwareRateSettle = 2000;       // after moving the receiver to 115200 (View page)
    uint32_t loaderStartPause = 2000;         // after the last record of the embedded loader
    uint32_t loaderFilePagePause = 500;       // host at 115200 after the loader file (page)
    uint32_t loaderFileWindowPause = 100;     // the same in the progress window's sequence
    uint32_t imageDonePause = 500;            // View page: the bar stays full before it resets
    uint32_t progressWindowClosePause = 500;  // time-out shown before the window closes
    uint32_t logReadDonePause = 1000;         // "Log read is completed!" before the wait closes
};

inline constexpr Timing kTiming{};

// Pauses and idle waits wake this often to see whether the link halted or the reader should stop.
inline constexpr uint32_t kPauseStepMs = 10;

}  // namespace orbilux
