/*
 * Takes a firmware update byte by byte and answers with a list of actions for the caller to carry
 * out in order. WatchForCommand and AnswerCommand, or Enter alone, open download mode; Feed then
 * drives the states from Records through Header to Blocks. A start record leads to the header, the
 * header to the image, and the last image byte to Verdict. Errors end in Failed, where further
 * bytes are ignored. Injected faults are looked up at each step and used up there, and Tick has to
 * be called regularly for a stalled block to be noticed.
 */
#include "sim/loader_mode.h"

#include <algorithm>
#include <cstdio>

#include "firmware/loader_images.h"
#include "firmware/srecord.h"
#include "link/baud_rates.h"

namespace orbilux::sim {

namespace {

// The command and its NUL (sizeof counts the NUL).
constexpr char kLoaderCommand[] = "$LOADER DOWNLOAD";
// Longer records and headers are noise, not something to wait for.
constexpr size_t kMaxText = 600;
constexpr int kDefaultLoaderRate = 115200;

// Null for None and Silence, which have no text to send; callers test for that.
const char* FaultText(LoaderFault fault) {
    switch (fault) {
        case LoaderFault::Error1:
            return "Error1";
        case LoaderFault::Error2:
            return "Error2";
        case LoaderFault::Error3:
            return "Error3";
        case LoaderFault::Error4:
            return "Error4";
        case LoaderFault::Error5:
            return "Error5";
        default:
            return nullptr;
    }
}

LoaderAction Reply(std::string text) {
    return {LoaderAction::Kind::Reply, std::move(text), 0};
}

// The loader talks at the rate whose baud index it carries.
int LoaderRate(const LoaderProgram& program) {
    const uint8_t index = program.Bytes(kLoaderRateByteAddress, 1)[0];
    return IsValidBaudIndex(index) ? kBaudRates[index] : kDefaultLoaderRate;
}

}  // namespace

std::vector<uint8_t> LoaderProgram::Bytes(uint32_t address, size_t count) const {
    std::vector<uint8_t> bytes(count, 0xFF);
    for (size_t i = 0; i < count; ++i) {
        // The cast wraps the address at 32 bits, so a read past FFFFFFFF goes on at 0.
        const auto it = memory.find(static_cast<uint32_t>(address + i));
        if (it != memory.end()) {
            bytes[i] = it->second;
        }
    }
    return bytes;
}

bool LoaderMode::WatchForCommand(uint8_t byte) {
    if (byte == static_cast<uint8_t>(kLoaderCommand[m_commandMatched])) {
        // The array has 17 bytes with its NUL, so the text alone does not match; the NUL behind it
        // does.
        if (++m_commandMatched == sizeof kLoaderCommand) {
            m_commandMatched = 0;
            return true;
        }
        return false;
    }
    // '$' occurs only at the start, so a mismatch restarts the match at this byte.
    m_commandMatched = byte == static_cast<uint8_t>(kLoaderCommand[0]) ? 1 : 0;
    return false;
}

// The OK is queued before download mode begins. An error text leaves the state as it was, so the
// command can be sent again.
void LoaderMode::AnswerCommand(int lineRate, std::vector<LoaderAction>& actions) {
    const LoaderFault fault = TakeFault(LoaderStep::Command);
    if (fault == LoaderFault::None) {
        actions.push_back(Reply("OK"));
        Enter(lineRate);
    } else if (const char* text = FaultText(fault)) {
        actions.push_back(Reply(text));
    }
}

// Starts a fresh program, but the header and image of an earlier transfer stay readable until a
// new header replaces them.
void LoaderMode::Enter(int lineRate) {
    m_state = State::Records;
    m_program = LoaderProgram{};
    m_program.recordsLineRate = lineRate;
    m_text.clear();
}

void LoaderMode::Feed(const uint8_t* data, size_t count, Clock::time_point now,
                      std::vector<LoaderAction>& actions) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = data[i];
        // The state is looked at anew for each byte, since one call may carry the last record, the
        // header and the first block together.
        switch (m_state) {
            case State::Records:
                ++m_program.wireBytes;
                if (byte == 0) {
                    // A record's bytes past kMaxText are dropped until its NUL, while a header
                    // that long fails at once.
                    TakeRecord(actions);
                } else if (m_text.size() < kMaxText) {
                    m_text.push_back(static_cast<char>(byte));
                }
                break;
            case State::Header:
                if (byte == 0) {
                    TakeHeader(actions);
                } else if (m_text.size() < kMaxText) {
                    m_text.push_back(static_cast<char>(byte));
                } else {
                    Fail("Error3", actions);
                }
                break;
            case State::Blocks:
                TakeBlockByte(byte, actions);
                break;
            default:
                break;
        }
    }
    m_lastByte = now;
}

void LoaderMode::Tick(Clock::time_point now, std::vector<LoaderAction>& actions) {
    // Silence between blocks is no stall: with 8192 bytes in, the remainder is 0 and the host may
    // take its time; with 8193 the clock counts.
    const bool midBlock = m_image.size() % kBlockSize != 0;
    if (m_state == State::Blocks && midBlock && now - m_lastByte > kBlockStall) {
        Fail("Error5", actions);
    }
}

void LoaderMode::InjectFault(LoaderStep step, LoaderFault fault, int block) {
    // Steps other than Block store 0, the number TakeFault looks for by default; otherwise the
    // fault would never match.
    m_faults.push_back({step, fault, step == LoaderStep::Block ? block : 0});
}

void LoaderMode::Reset() {
    m_state = State::Off;
    m_commandMatched = 0;
    m_faults.clear();
    m_program = LoaderProgram{};
    m_text.clear();
    m_header.clear();
    m_imageSize = 0;
    m_expectedSum = 0;
    m_image.clear();
}

void LoaderMode::PowerCut() {
    m_state = State::Off;
    m_commandMatched = 0;
    m_text.clear();
}

// Takes the oldest matching fault and removes it, so each one acts once and two equal ones hit two
// successive passes.
LoaderFault LoaderMode::TakeFault(LoaderStep step, int block) {
    const auto it = std::find_if(m_faults.begin(), m_faults.end(), [&](const Injected& fault) {
        return fault.step == step && fault.block == block;
    });
    if (it == m_faults.end()) {
        return LoaderFault::None;
    }
    const LoaderFault fault = it->fault;
    m_faults.erase(it);
    return fault;
}

// True means Fail has already set Failed, so the caller must return without touching the state
// again.
bool LoaderMode::ApplyFault(LoaderFault fault, std::vector<LoaderAction>& actions) {
    const char* text = FaultText(fault);
    if (text) {
        Fail(text, actions);
    }
    return text != nullptr;
}

void LoaderMode::TakeRecord(std::vector<LoaderAction>& actions) {
    // A view into m_text, which therefore must not be cleared before the parse.
    std::string_view line = m_text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    // A bare line end between records counts neither as good nor as bad.
    if (line.empty()) {
        m_text.clear();
        return;
    }
    const auto record = ParseSRecord(line);
    m_text.clear();
    if (!record) {
        // A program with a broken record is never started.
        ++m_program.badRecords;
        m_state = State::Failed;
        return;
    }
    ++m_program.records;
    if (record->type == '0') {
        m_program.name.assign(record->data.begin(), record->data.end());
    } else if (record->type >= '1' && record->type <= '3') {
        for (size_t i = 0; i < record->data.size(); ++i) {
            // A later record overwrites an earlier one at the same address.
            m_program.memory[static_cast<uint32_t>(record->address + i)] = record->data[i];
        }
    } else if (IsStartRecord(record->type)) {
        m_program.startAddress = record->address;
        m_program.started = true;
        m_state = State::Header;
        // The rate is read from the memory received so far, so the record holding that byte must
        // come before the start record.
        actions.push_back({LoaderAction::Kind::SwitchRate, {}, LoaderRate(m_program)});
    }
}

void LoaderMode::TakeHeader(std::vector<LoaderAction>& actions) {
    m_header = m_text;
    m_text.clear();
    unsigned size = 0;
    unsigned sum = 0;
    unsigned loops = 0;
    // All three numbers must be there, as in "BINSIZE = 10000 Checksum = 52 Loopnumber = 2". The
    // checksum is a byte sum, so more than 255 cannot be right.
    if (m_header.rfind("BIN", 0) != 0 ||
        std::sscanf(m_header.c_str(), "BINSIZE = %u Checksum = %u Loopnumber = %u", &size, &sum,
                    &loops) != 3 ||
        sum > 0xFF) {
        Fail("Error3", actions);
        return;
    }
    m_imageSize = size;
    m_expectedSum = static_cast<uint8_t>(sum);
    m_image.clear();
    const LoaderFault fault = TakeFault(LoaderStep::Header);
    if (ApplyFault(fault, actions)) {
        return;
    }
    if (fault != LoaderFault::Silence) {
        actions.push_back(Reply("OK"));
    }
    m_state = State::Blocks;
    // With no image bytes to come, TakeBlockByte would never run and so never reach the verdict.
    if (m_imageSize == 0) {
        Verdict(actions);
    }
}

void LoaderMode::TakeBlockByte(uint8_t byte, std::vector<LoaderAction>& actions) {
    m_image.push_back(byte);
    const size_t received = m_image.size();
    // The end of the block this byte belongs to, with the last block cut at the image size. For
    // 10000 bytes, byte 1 gives 8192 and byte 8193 gives min(16384, 10000), so replies follow
    // bytes 8192 and 10000.
    const size_t blockEnd =
        std::min<size_t>((received - 1) / kBlockSize * kBlockSize + kBlockSize, m_imageSize);
    if (received != blockEnd) {
        return;
    }
    // Rounded up, so the short last block counts too: 8192 gives 1, 10000 gives 2.
    const int block = static_cast<int>((received + kBlockSize - 1) / kBlockSize);
    const LoaderFault fault = TakeFault(LoaderStep::Block, block);
    if (ApplyFault(fault, actions)) {
        return;
    }
    if (fault != LoaderFault::Silence) {
        actions.push_back(Reply("OK"));
    }
    if (received == m_imageSize) {
        Verdict(actions);
    }
}

void LoaderMode::Verdict(std::vector<LoaderAction>& actions) {
    // Looked up before the sum is checked, so an injected fault decides the outcome even for a
    // good image.
    const LoaderFault fault = TakeFault(LoaderStep::Verdict);
    if (fault == LoaderFault::Silence) {
        m_state = State::Failed;
        return;
    }
    if (ApplyFault(fault, actions)) {
        return;
    }
    uint8_t sum = 0;
    for (uint8_t byte : m_image) {
        // The sum wraps at 256: FF and 02 make 01.
        sum = static_cast<uint8_t>(sum + byte);
    }
    if (sum != m_expectedSum) {
        Fail("Error2", actions);
        return;
    }
    // Said twice, then the receiver restarts with the new firmware.
    actions.push_back(Reply("END"));
    actions.push_back(Reply("END"));
    actions.push_back({LoaderAction::Kind::Restart, {}, 0});
    m_state = State::Off;
}

// Failed is left only through Enter, Reset or PowerCut.
void LoaderMode::Fail(const char* text, std::vector<LoaderAction>& actions) {
    actions.push_back(Reply(text));
    m_state = State::Failed;
}

}  // namespace orbilux::sim
