/*
 * Carries the link's exchanges with the receiver. Writes go out in pieces, and replies are
 * gathered by one loop, AwaitReply, which reads a line, frame or string, lets the caller's
 * `decide` judge it and ends on a verdict, a halt or the time limit. The send methods differ in
 * whether they purge old input, how they take a NACK and whether they show a time-out. Many of
 * them share m_replyBuffer, so a later wait overwrites an earlier answer. Where a method changes
 * both ends' rate, the command goes out before the port is reopened, since the receiver still
 * listens at the old rate.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "link/baud_rates.h"
#include "link/clock.h"
#include "link/frame.h"
#include "link/link_controller.h"
#include "link/timing.h"

namespace orbilux {

namespace {

// Loader error texts, compared with their NUL, in this order.
constexpr const char* kLoaderErrors[] = {"Error1", "Error4", "Error2"};
// Writes go out in pieces of this size, so a stop ends a long write within one piece.
constexpr int kWriteStopPiece = 512;

// ACK or NACK ends the wait; `nackFails` says whether a NACK counts as a failure.
ReplyVerdict AckVerdict(const uint8_t* data, int size, bool nackFails) {
    const AnswerKind answer = ClassifyAnswer(data, size);
    if (answer == AnswerKind::Ack) {
        return ReplyVerdict::Done;
    }
    if (answer == AnswerKind::Nack) {
        return nackFails ? ReplyVerdict::Failed : ReplyVerdict::Done;
    }
    return ReplyVerdict::Continue;
}

}  // namespace

void LinkController::AddLogRow(LogList list, std::atomic<int>& counter, const std::string& text) {
    m_ui.AddListRow(list, text);
    ++counter;
}

// The lock is held across all pieces, so writes from two threads do not mix. 1200 bytes go out as
// 512, 512 and 176. A stop, a cancel or a missing port ends the loop early, and the result is then
// smaller than `length`.
int LinkController::WriteBytes(const uint8_t* data, int length) {
    std::lock_guard lock(m_writeLock);
    int written = 0;
    for (int offset = 0; offset < length; offset += kWriteStopPiece) {
        if (m_stopRequested || m_commandCancelled || !m_pPort) {
            break;
        }
        written += m_pPort->Write(data + offset, std::min(kWriteStopPiece, length - offset));
    }
    if (written > 0) {
        ReportTraffic(TrafficDirection::ToReceiver, data, written);
    }
    return written;
}

// True once `ms` have passed, false only on a halt. Zero returns true at once unless the command
// is already halted.
bool LinkController::Pause(uint32_t ms) {
    const uint32_t start = GetClock().NowMs();
    for (;;) {
        if (CommandHalted()) {
            return false;
        }
        const uint32_t elapsed = ElapsedMs(start);
        if (elapsed >= ms) {
            return true;
        }
        // Short steps let a halt be noticed within one of them. The last step is cut to the time
        // left, which cannot underflow because `elapsed` was found smaller than `ms` just above.
        GetClock().SleepMs(std::min(kPauseStepMs, ms - elapsed));
    }
}

int LinkController::ReadPortFrame(uint8_t* buffer, int maximum) {
    CSerialPort* port = m_pPort.get();
    if (!port || !port->IsOpen()) {
        // A closed port answers at once; pause like one poll so no wait loop spins.
        GetClock().SleepMs(1);
        return 0;
    }
    std::array<uint8_t, kLineBufferSize> chunk{};
    // Bounded like a line read, so a stream of noise still lets the caller look at its clock.
    for (int taken = 0; taken < kLineBufferSize;) {
        // Frames left over from an earlier read are handed out before the port is touched, and
        // m_frameReader keeps an unfinished one for the next call. A frame larger than `maximum`
        // is dropped and the next one tried.
        while (m_frameReader.NextFrame(m_frame)) {
            const int size = static_cast<int>(m_frame.size());
            if (size <= maximum) {
                std::copy(m_frame.begin(), m_frame.end(), buffer);
                // One less than the bytes copied: a frame of 12 bytes returns 11.
                return size - 1;
            }
        }
        // Wait for input only once a call: between calls the reader looks at its mode again, so a
        // switch to NMEA never loses the lines that follow it to the frame reader.
        if (taken > 0 && port->QueuedBytes() == 0) {
            return 0;
        }
        // What is queued, in one read; one byte (waited for) when nothing is.
        const int wanted = std::clamp(port->QueuedBytes(), 1, static_cast<int>(chunk.size()));
        const int count = port->ReadBytes(chunk.data(), wanted);
        if (count < 0 && m_frameReader.GiveUpCutFrame()) {
            // The line went quiet with a good frame behind a cut one: hand the good one on.
            continue;
        }
        if (count <= 0) {
            return 0;
        }
        m_frameReader.Append(chunk.data(), static_cast<size_t>(count));
        taken += count;
    }
    return 0;
}

// Each pass reads once, then judges, then looks at the clock. A reply that arrives in the last
// pass therefore still counts, and even a limit of 0 allows one read. `decide` is also called when
// nothing came, with a count of 0 and a zeroed buffer, so it must answer Continue to that.
// `eachPass` runs only after a Continue.
WaitEnd LinkController::AwaitReply(const ReplyWait& wait) {
    const uint32_t start = GetClock().NowMs();
    for (;;) {
        if (CommandHalted()) {
            return WaitEnd::Halted;
        }
        // Removes the tail of a longer earlier answer. The ACK checks judge the whole buffer
        // instead of `count` bytes, and the loader checks compare a closing NUL, so both depend on
        // these zeros.
        std::fill(wait.buffer, wait.buffer + wait.size, 0);
        int count = 0;
        if (wait.unit == ReadUnit::Line) {
            count = ReadPortLine(wait.buffer, wait.size);
        } else if (wait.unit == ReadUnit::Frame) {
            count = ReadPortFrame(wait.buffer, wait.size);
        } else if (m_pPort && m_pPort->IsOpen() && wait.size >= 2) {
            // One byte less than the buffer, so the text always ends in a zero. A negative result
            // counts as nothing read.
            count = std::max(m_pPort->ReadString(wait.buffer, wait.size - 1), 0);
        } else {
            // A closed port answers at once; pause like one poll so no wait spins.
            GetClock().SleepMs(1);
        }
        // An answer that comes after the stop is not taken.
        if (CommandHalted()) {
            return WaitEnd::Halted;
        }
        if (count > 0) {
            ReportTraffic(TrafficDirection::FromReceiver, wait.buffer, count);
        }
        const ReplyVerdict verdict = wait.decide(wait.buffer, count);
        if (verdict == ReplyVerdict::Done) {
            return WaitEnd::Done;
        }
        if (verdict == ReplyVerdict::Failed) {
            return WaitEnd::Failed;
        }
        m_elapsedMs = ElapsedMs(start);
        if (wait.eachPass) {
            wait.eachPass(m_elapsedMs);
        }
        if (m_elapsedMs > wait.limitMs) {
            return WaitEnd::TimedOut;
        }
    }
}

// Purging first keeps an old answer from being taken for the answer to this frame. Only the low 16
// bits of `length` are used, so it must not exceed 65535.
int LinkController::WriteFrame(const uint8_t* data, int length) {
    PurgeInput();
    return WriteBytes(data, length & 0xFFFF);
}

bool LinkController::SendAndWaitAck(const uint8_t* data, int length) {
    return SendAndWaitAckResult(data, length) == AckResult::Ack;
}

// A time-out and a halt both return NoAnswer, but only the time-out shows a message.
AckResult LinkController::SendAndWaitAckResult(const uint8_t* data, int length) {
    WriteFrame(data, length);
    const WaitEnd end = AwaitReply(
        {ReadUnit::Line,
         m_replyBuffer.data(),
         kReplyBufferSize,
         kTiming.ackWait,
         [](const uint8_t* line, int) { return AckVerdict(line, kReplyBufferSize, true); },
         {}});
    switch (end) {
        case WaitEnd::Done:
            return AckResult::Ack;
        case WaitEnd::Failed:
            return AckResult::Nack;
        case WaitEnd::TimedOut:
            m_ui.ShowMessage(kTimeoutMessage);
            return AckResult::NoAnswer;
        case WaitEnd::Halted:
            break;
    }
    return AckResult::NoAnswer;
}

// Neither sends nor purges, so an answer that is already queued is accepted. It shows no message,
// and the caller cannot tell a time-out from a halt.
AckResult LinkController::ReadAck(uint32_t limitMs) {
    const WaitEnd end = AwaitReply(
        {ReadUnit::Line,
         m_replyBuffer.data(),
         kReplyBufferSize,
         limitMs,
         [](const uint8_t* line, int) { return AckVerdict(line, kReplyBufferSize, true); },
         {}});
    if (end == WaitEnd::Done) {
        return AckResult::Ack;
    }
    return end == WaitEnd::Failed ? AckResult::Nack : AckResult::NoAnswer;
}

// Does not wait for an answer: true means written and paused, not accepted. After a halt during
// the pause the row is missing although bytes may have gone out.
bool LinkController::SendAndLog(const uint8_t* data, int length, const std::string& text) {
    WriteBytes(data, length & 0xFFFF);
    if (!Pause(kTiming.sendAndLogPause)) {
        return false;
    }
    AddLogRow(LogList::Binary, m_binaryRow, text);
    return true;
}

// A NACK ends this wait as Done, so true means that the receiver answered, not that it agreed. A
// time-out is silent, and an empty `text` adds no row.
bool LinkController::SendAndWaitAnswer(const uint8_t* data, int length, const std::string& text) {
    WriteFrame(data, length);
    const WaitEnd end = AwaitReply(
        {ReadUnit::Line,
         m_replyBuffer.data(),
         kReplyBufferSize,
         kTiming.answerWait,
         [](const uint8_t* line, int) { return AckVerdict(line, kReplyBufferSize, false); },
         {}});
    if (end != WaitEnd::Done) {
        return false;
    }
    if (!text.empty()) {
        AddLogRow(LogList::Connect, m_connectRow, text);
    }
    return true;
}

// Only a round that timed out sends again; ACK, NACK and halt end the loop at once. Input is
// purged just before the first round, so a late answer to one round can still settle the next.
int LinkController::SendWithRetry(const uint8_t* data, int length) {
    PurgeInput();
    std::vector<uint8_t> line(1024);
    for (int round = 0; round < kTiming.retryRounds; ++round) {
        WriteBytes(data, length);
        const WaitEnd end =
            AwaitReply({ReadUnit::Line,
                        line.data(),
                        static_cast<int>(line.size()),
                        kTiming.retryRoundWait,
                        [&line](const uint8_t* answer, int) {
                            return AckVerdict(answer, static_cast<int>(line.size()), true);
                        },
                        {}});
        if (end == WaitEnd::Done) {
            return kRetryAck;
        }
        if (end == WaitEnd::Failed) {
            return kRetryNack;
        }
        if (end == WaitEnd::Halted) {
            return kRetryNoAnswer;
        }
    }
    return kRetryNoAnswer;
}

// Input that arrived before the call is discarded. A reply must equal `expected` with its NUL, or
// one of the loader errors, to end the wait; other text is passed over until the limit. Only a
// time-out shows a message, so a caller has to report a loader error itself.
bool LinkController::WaitLoaderReply(const std::string& expected) {
    PurgeInput();
    std::vector<uint8_t> text(1024);
    const WaitEnd end =
        AwaitReply({ReadUnit::String,
                    text.data(),
                    static_cast<int>(text.size()),
                    kTiming.loaderReplyWait,
                    [&expected, &text](const uint8_t* reply, int count) {
                        if (count <= 0) {
                            return ReplyVerdict::Continue;
                        }
                        // Compared with the terminating NUL: "OK" followed by more text is not
                        // "OK".
                        if (expected.size() < text.size() &&
                            std::memcmp(reply, expected.c_str(), expected.size() + 1) == 0) {
                            return ReplyVerdict::Done;
                        }
                        for (const char* error : kLoaderErrors) {
                            // Seven bytes are the six characters of an error text and its NUL, so
                            // "Error10" does not pass as "Error1".
                            if (std::memcmp(reply, error, 7) == 0) {
                                return ReplyVerdict::Failed;
                            }
                        }
                        return ReplyVerdict::Continue;
                    },
                    {}});
    if (end == WaitEnd::TimedOut) {
        m_ui.ShowMessage(kTimeoutMessage);
    }
    return end == WaitEnd::Done;
}

bool LinkController::SendAndWaitLoaderReply(const uint8_t* data, int length,
                                            const std::string& expected) {
    WriteFrame(data, length);
    return WaitLoaderReply(expected);
}

// Awaits no ACK: the host follows as soon as the frame is written. `baudIndex` must be an index of
// kBaudRates.
void LinkController::ChangeReceiverBaud(int baudIndex) {
    // The 0x05 rate codes 0-5 are the baud indexes.
    const auto frame = SerialPortFrame(baudIndex, 0);
    WriteFrame(frame.data(), static_cast<int>(frame.size()));
    if (!ReopenPort()) {
        return;
    }
    m_pPort->SetBaudRate(static_cast<uint8_t>(baudIndex));
    Pause(kTiming.changeBaudPause);
}

// The result of the retries is not looked at, so the host changes its rate after a NACK or silence
// too. 0 means that the command was halted or the port did not reopen. `lineRate` has to be one of
// kReceiverRates; 115200, for example, is code 5 on both sides.
int LinkController::ConfigureReceiverBaud(int lineRate, uint8_t attribute) {
    const int code = ReceiverRateCode(lineRate);
    const auto frame = SerialPortFrame(code, attribute);
    SendWithRetry(frame.data(), static_cast<int>(frame.size()));
    if (!Pause(kTiming.configureBaudPause) || !ReopenPort()) {
        return 0;
    }
    // The host follows with the same number as its baud index (no host rate has code 6).
    return m_pPort->SetBaudRate(static_cast<uint8_t>(code));
}

// Moves the host alone; the receiver is told nothing. Lists and m_baudIndex change only after the
// port has reopened, so a failure leaves them as they were.
void LinkController::ReopenAtBaud(int baudIndex) {
    if (!ReopenPort()) {
        return;
    }
    m_pPort->SetBaudRate(static_cast<uint8_t>(baudIndex));
    // Both pages that connect read the rate from their list: each shows the new one.
    m_ui.SelectBaud(LinkPage::View, baudIndex);
    m_ui.SelectBaud(LinkPage::Connect, baudIndex);
    m_baudIndex = baudIndex;
}

void LinkController::SelectRateAndConfigure(int lineRate, uint8_t attribute) {
    const int index = BaudIndexOf(lineRate);
    // 230400 has no host index, so the list and m_baudIndex keep their old value while the
    // receiver is still sent code 6.
    if (index >= 0) {
        m_ui.SelectBaud(LinkPage::View, index);
        m_baudIndex = index;
    }
    ConfigureReceiverBaud(lineRate, attribute);
}

// Sends nothing to the receiver, which must already use this rate. Unlike ReopenAtBaud, it updates
// the list and m_baudIndex before reopening, so they keep the new rate even if that fails.
void LinkController::SwitchHostBaud(int lineRate) {
    const int index = BaudIndexOf(lineRate);
    if (index >= 0) {
        m_ui.SelectBaud(LinkPage::View, index);
        m_baudIndex = index;
    }
    if (!ReopenPort()) {
        return;
    }
    // For a rate outside kBaudRates this is the previous index, so the port comes back at that
    // rate.
    m_pPort->SetBaudRate(static_cast<uint8_t>(m_baudIndex));
    Pause(kTiming.switchHostBaudPause);
}

// Sends nothing itself. `decoder` sees every frame and also the empty passes, with a count of 0;
// while it returns false the wait goes on, so unrelated frames are skipped until the wanted one or
// the limit comes.
bool LinkController::ReadReply(const std::function<bool(const uint8_t*, int)>& decoder) {
    const WaitEnd end =
        AwaitReply({ReadUnit::Frame,
                    m_replyBuffer.data(),
                    static_cast<int>(m_replyBuffer.size()),
                    kTiming.ackWait,
                    [&decoder](const uint8_t* line, int count) {
                        return decoder(line, count) ? ReplyVerdict::Done : ReplyVerdict::Continue;
                    },
                    {}});
    if (end == WaitEnd::TimedOut) {
        m_ui.ShowMessage(kTimeoutMessage);
    }
    return end == WaitEnd::Done;
}

}  // namespace orbilux
