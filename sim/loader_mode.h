#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orbilux::sim {

// Steps of the firmware update at which a test can make the receiver misbehave. Blocks count
// from 1.
enum class LoaderStep : uint8_t { Command, Header, Block, Verdict };

// What the receiver does at a step instead of its usual reply: an error text, after which the
// loader stops (Error1 flash not identified, Error2 checksum, Error3 bad header, Error4 flash
// test, Error5 block cut short), or Silence: that one reply is not sent and the loader goes on.
enum class LoaderFault : uint8_t { None, Error1, Error2, Error3, Error4, Error5, Silence };

// What the receiver is to do, in order.
struct LoaderAction {
    enum class Kind : uint8_t { Reply, SwitchRate, Restart };
    Kind kind = Kind::Reply;
    std::string text;  // Reply: the text, sent with a NUL behind it
    int lineRate = 0;  // SwitchRate: the loader's own rate
};

// The program the receiver's download mode took in.
struct LoaderProgram {
    std::string name;  // S0 data
    int records = 0;
    int badRecords = 0;
    // Bytes heard in download mode, NULs included.
    int wireBytes = 0;
    // The rate the records came at.
    int recordsLineRate = 0;
    uint32_t startAddress = 0;
    bool started = false;
    std::map<uint32_t, uint8_t> memory;

    // `count` bytes from `address`; bytes no record wrote read 0xFF, as erased memory.
    std::vector<uint8_t> Bytes(uint32_t address, size_t count) const;
};

// The receiver's side of a firmware update as a state machine without I/O: the loader-mode
// command in normal operation, the S-records of download mode, then the loader's header,
// blocks and verdict. Its caller reads the line and carries out the actions.
class LoaderMode {
public:
    using Clock = std::chrono::steady_clock;
    enum class State : uint8_t { Off, Records, Header, Blocks, Failed };

    static constexpr uint32_t kBlockSize = 8192;
    // A block not completed within this much silence was not received whole.
    static constexpr std::chrono::milliseconds kBlockStall{2000};

    State CurrentState() const { return m_state; }
    bool Active() const { return m_state != State::Off; }

    // Normal operation: true when `byte` completes "$LOADER DOWNLOAD" and its NUL.
    bool WatchForCommand(uint8_t byte);
    // The command's answer: "OK" and download mode at `lineRate`, or an injected fault.
    void AnswerCommand(int lineRate, std::vector<LoaderAction>& actions);
    // Download mode after an accepted binary request.
    void Enter(int lineRate);

    void Feed(const uint8_t* data, size_t count, Clock::time_point now,
              std::vector<LoaderAction>& actions);
    // Gives up on a block that stopped arriving.
    void Tick(Clock::time_point now, std::vector<LoaderAction>& actions);

    // The next time the loader reaches `step` (for Block: block number `block`).
    void InjectFault(LoaderStep step, LoaderFault fault, int block = 1);
    // Power on: normal operation, nothing received, no faults.
    void Reset();
    // The power went: download mode or the loader ends half way; what it received stays
    // readable, and injected faults stay armed.
    void PowerCut();

    const LoaderProgram& Program() const { return m_program; }
    // The bytes of the last image transfer, complete or not.
    const std::vector<uint8_t>& Image() const { return m_image; }
    const std::string& HeaderText() const { return m_header; }

private:
    struct Injected {
        LoaderStep step;
        LoaderFault fault;
        int block;
    };

    LoaderFault TakeFault(LoaderStep step, int block = 0);
    // Sends the fault's text (if any); true when the loader stops.
    bool ApplyFault(LoaderFault fault, std::vector<LoaderAction>& actions);
    void TakeRecord(std::vector<LoaderAction>& actions);
    void TakeHeader(std::vector<LoaderAction>& actions);
    void TakeBlockByte(uint8_t byte, std::vector<LoaderAction>& actions);
    void Verdict(std::vector<LoaderAction>& actions);
    void Fail(const char* text, std::vector<LoaderAction>& actions);

    State m_state = State::Off;
    size_t m_commandMatched = 0;
    std::vector<Injected> m_faults;
    LoaderProgram m_program;
    std::string m_text;  // record or header being received
    std::string m_header;
    uint32_t m_imageSize = 0;
    uint8_t m_expectedSum = 0;
    std::vector<uint8_t> m_image;
    Clock::time_point m_lastByte{};
};

}  // namespace orbilux::sim
