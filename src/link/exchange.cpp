#include <cstring>

#include "link/baud_rates.h"
#include "link/clock.h"
#include "link/frame.h"
#include "link/link_controller.h"
#include "link/timing.h"

namespace orbilux {

namespace {

// Rate codes of message 0x05: the six host rates and the receiver-only 230400.
constexpr int kReceiverRates[] = {4800, 9600, 19200, 38400, 57600, 115200, 230400};

int ReceiverRateCode(int lineRate) {
    for (int code = 0; code < static_cast<int>(std::size(kReceiverRates)); ++code) {
        if (kReceiverRates[code] == lineRate) {
            return code;
        }
    }
    return -1;
}

std::vector<uint8_t> SerialPortFrame(int rateCode, uint8_t attribute) {
    return BuildFrame({0x05, 0x00, static_cast<uint8_t>(rateCode), attribute});
}

// Loader error texts, compared with their NUL, in this order.
constexpr const char* kLoaderErrors[] = {"Error1", "Error4", "Error2"};

}  // namespace

void LinkController::AddLogRow(LogList list, int& counter, const std::string& text) {
    m_ui.AddListRow(list, text);
    ++counter;
}

int LinkController::WriteFrame(const uint8_t* data, int length) {
    PurgeInput();
    return m_pPort ? m_pPort->Write(data, length & 0xFFFF) : 0;
}

bool LinkController::SendAndWaitAck(const uint8_t* data, int length) {
    WriteFrame(data, length);
    const uint32_t start = GetClock().NowMs();
    if (m_linkClosed) {
        return false;
    }
    for (;;) {
        m_replyBuffer.fill(0);
        ReadPortLine(m_replyBuffer.data(), kReplyBufferSize);
        const AnswerKind answer = ClassifyAnswer(m_replyBuffer.data(), kReplyBufferSize);
        if (answer == AnswerKind::Ack) {
            return true;
        }
        if (answer == AnswerKind::Nack) {
            return false;
        }
        m_elapsedMs = ElapsedMs(start);
        if (m_elapsedMs > kTiming.ackWait) {
            m_ui.ShowMessage(kTimeoutMessage);
            return false;
        }
        if (m_linkClosed || WaitAborted()) {
            return false;
        }
    }
}

bool LinkController::SendAndLog(const uint8_t* data, int length, const std::string& text) {
    if (m_pPort) {
        m_pPort->Write(data, length & 0xFFFF);
    }
    GetClock().SleepMs(kTiming.sendAndLogPause);
    AddLogRow(LogList::Binary, m_binaryRow, text);
    return true;
}

bool LinkController::SendAndWaitAnswer(const uint8_t* data, int length, const std::string& text) {
    WriteFrame(data, length);
    const uint32_t start = GetClock().NowMs();
    for (;;) {
        m_replyBuffer.fill(0);
        ReadPortLine(m_replyBuffer.data(), kReplyBufferSize);
        const AnswerKind answer = ClassifyAnswer(m_replyBuffer.data(), kReplyBufferSize);
        if (answer == AnswerKind::Ack || answer == AnswerKind::Nack) {
            if (!text.empty()) {
                AddLogRow(LogList::Connect, m_connectRow, text);
            }
            return true;
        }
        m_elapsedMs = ElapsedMs(start);
        if (m_elapsedMs > kTiming.answerWait || WaitAborted()) {
            return false;
        }
    }
}

int LinkController::SendWithRetry(const uint8_t* data, int length) {
    PurgeInput();
    std::vector<uint8_t> line(1024);
    for (int round = 0; round < kTiming.retryRounds; ++round) {
        if (m_pPort) {
            m_pPort->Write(data, length);
        }
        const uint32_t start = GetClock().NowMs();
        while (ElapsedMs(start) <= kTiming.retryRoundWait) {
            if (WaitAborted()) {
                return kRetryNoAnswer;
            }
            std::fill(line.begin(), line.end(), 0);
            ReadPortLine(line.data(), static_cast<int>(line.size()));
            const AnswerKind answer = ClassifyAnswer(line.data(), static_cast<int>(line.size()));
            if (answer == AnswerKind::Ack) {
                return kRetryAck;
            }
            if (answer == AnswerKind::Nack) {
                return kRetryNack;
            }
        }
    }
    return kRetryNoAnswer;
}

bool LinkController::WaitLoaderReply(const std::string& expected) {
    const uint32_t start = GetClock().NowMs();
    PurgeInput();
    std::vector<uint8_t> text(1024);
    for (;;) {
        std::fill(text.begin(), text.end(), 0);
        int count = 0;
        if (m_pPort && m_pPort->IsOpen()) {
            count = m_pPort->ReadString(text.data(), static_cast<int>(text.size()) - 1);
        } else {
            GetClock().SleepMs(1);
        }
        if (count > 0) {
            // Compared with the terminating NUL: "OK" followed by more text is not "OK".
            if (expected.size() < text.size() &&
                std::memcmp(text.data(), expected.c_str(), expected.size() + 1) == 0) {
                return true;
            }
            for (const char* error : kLoaderErrors) {
                if (std::memcmp(text.data(), error, 7) == 0) {
                    return false;
                }
            }
        }
        m_elapsedMs = ElapsedMs(start);
        if (m_elapsedMs > kTiming.loaderReplyWait) {
            m_ui.ShowMessage(kTimeoutMessage);
            return false;
        }
        if (WaitAborted()) {
            return false;
        }
    }
}

bool LinkController::SendAndWaitLoaderReply(const uint8_t* data, int length,
                                            const std::string& expected) {
    WriteFrame(data, length);
    return WaitLoaderReply(expected);
}

void LinkController::ChangeReceiverBaud(int baudIndex) {
    const auto frame = SerialPortFrame(baudIndex, 0);
    WriteFrame(frame.data(), static_cast<int>(frame.size()));
    ReopenPort();
    m_pPort->SetBaudRate(static_cast<uint8_t>(baudIndex));
    GetClock().SleepMs(kTiming.changeBaudPause);
}

int LinkController::ConfigureReceiverBaud(int lineRate, uint8_t attribute) {
    const int code = ReceiverRateCode(lineRate);
    const auto frame = SerialPortFrame(code, attribute);
    SendWithRetry(frame.data(), static_cast<int>(frame.size()));
    GetClock().SleepMs(kTiming.configureBaudPause);
    ReopenPort();
    return m_pPort->SetBaudRate(static_cast<uint8_t>(code));
}

void LinkController::ReopenAtBaud(int baudIndex) {
    ReopenPort();
    m_pPort->SetBaudRate(static_cast<uint8_t>(baudIndex));
    m_ui.SelectBaud(LinkPage::Connect, baudIndex);
    m_baudIndex = baudIndex;
}

void LinkController::SelectRateAndConfigure(int lineRate, uint8_t attribute) {
    const int index = BaudIndexOf(lineRate);
    if (index >= 0) {
        m_ui.SelectBaud(LinkPage::View, index);
        m_baudIndex = index;
    }
    ConfigureReceiverBaud(lineRate, attribute);
}

void LinkController::SwitchHostBaud(int lineRate) {
    const int index = BaudIndexOf(lineRate);
    if (index >= 0) {
        m_ui.SelectBaud(LinkPage::View, index);
        m_baudIndex = index;
    }
    ReopenPort();
    m_pPort->SetBaudRate(static_cast<uint8_t>(m_baudIndex));
    GetClock().SleepMs(kTiming.switchHostBaudPause);
}

bool LinkController::ReadReply(const std::function<bool(const uint8_t*, int)>& decoder) {
    const uint32_t start = GetClock().NowMs();
    for (;;) {
        m_replyBuffer.fill(0);
        const int count = ReadPortLine(m_replyBuffer.data(), kReplyBufferSize);
        if (decoder(m_replyBuffer.data(), count)) {
            return true;
        }
        m_elapsedMs = ElapsedMs(start);
        if (m_elapsedMs > kTiming.ackWait) {
            m_ui.ShowMessage(kTimeoutMessage);
            return false;
        }
        if (WaitAborted()) {
            return false;
        }
    }
}

}  // namespace orbilux
