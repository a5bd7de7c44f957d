/*
 * Drives a CSerialPort against a pseudo-terminal whose master end plays the receiver, so opening,
 * reading, writing, rate changes and unplugging run through the real tty layer without hardware. A
 * test assigns a device path to a slot of the global port map, opens the port by slot number, and
 * then compares results, stored bytes, the termios seen from the master and the error texts. Bytes
 * cross the pty asynchronously, so tests that depend on a queue length wait for it first. The
 * abort flag and the port map are process-wide and are reset around each test. Timing checks use
 * real time with wide upper bounds, and checks that depend on privileges run on a thread that
 * gives them up, or are skipped.
 */
#include "link/serial_port.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "link/baud_rates.h"
#include "link/clock.h"
#include "link/port_map.h"
#include "sim/pseudo_terminal.h"
#include "support/recording_user_interface.h"

namespace orbilux {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Steady = std::chrono::steady_clock;

// Slots 61 and 70 to 72 are used beside this one; 70 has to stay unassigned, because a test
// expects it to have no device.
constexpr int kSlot = 60;
// An index into kBaudRates, not a rate.
constexpr int kBaud9600 = 1;
// The length is given because the third byte is zero: built from the bare literal, the string
// would end after two bytes.
const std::string kAck30("\xA0\xA1\x00\x02\x83\x30\xB3\r\n", 9);
// Fills read buffers beforehand, so a byte written past the expected answer shows up.
constexpr uint8_t kUntouched = 0xEE;

long MillisSince(Steady::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count());
}

// The iterator's own descriptor on the directory is counted too. It is in each count alike, so
// only comparisons between two counts mean anything.
int OpenFdCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Takes an explicit length so that zero bytes stay part of the compared text.
std::string Text(const uint8_t* data, int length) {
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
}

// Runs `body` on a thread whose effective capabilities lack `dropped`. Capabilities belong to
// the thread, so the rest of the test program keeps its own; false when the drop is refused.
bool RunWithout(std::initializer_list<int> dropped, const std::function<void()>& body) {
    // Stays false when either system call fails. The body has not run in that case, so callers
    // must check the result before they trust anything the body was to set.
    bool dropOk = false;
    std::thread worker([&] {
        // Process id 0 addresses the calling thread, which is why this runs inside the worker.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the interface spreads the capabilities over two 32-bit words, and the
        // kernel fills both.
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0) {
            return;
        }
        for (const int cap : dropped) {
            // Picks the word, then the bit: capability 21 is bit 21 of word 0, capability 33 would
            // be bit 1 of word 1. Only the effective set shrinks, and nothing is restored because
            // the thread ends after the body.
            data[cap / 32].effective &= ~(1u << (cap % 32));
        }
        if (::syscall(SYS_capset, &header, data) != 0) {
            return;
        }
        dropOk = true;
        body();
    });
    // Joining before the return keeps the captured references valid and makes whatever the body
    // wrote readable by the caller.
    worker.join();
    return dropOk;
}

// The slave's termios as the receiver side sees it (on a pty master the mode ioctls reach the
// slave).
termios HostTermios(const sim::PseudoTerminal& pty) {
    termios tio{};
    EXPECT_EQ(::tcgetattr(pty.MasterFd(), &tio), 0);
    return tio;
}

// Changes a setting from the master side, so that a later test step can tell whether the port kept
// or cleared it. A failed assertion here ends only this helper, not the calling test.
void SetHostTwoStopBits(const sim::PseudoTerminal& pty) {
    termios tio = HostTermios(pty);
    tio.c_cflag |= CSTOPB;
    ASSERT_EQ(::tcsetattr(pty.MasterFd(), TCSANOW, &tio), 0);
    // Read back because tcsetattr reports success as soon as any of the requested changes was
    // made.
    ASSERT_TRUE(HostTermios(pty).c_cflag & CSTOPB);
}

// A receiver end and the host's port on it.
struct Line {
    // Members are destroyed in reverse order, so the port goes before the terminal it is opened
    // on.
    sim::PseudoTerminal pty;
    CSerialPort port;
};

// What arrives for one call of a read function, and what it must count and store.
struct ReadCase {
    const char* name;
    std::string input;
    int maximum;
    // May be one less than the size of `stored`: "ABC\r\n" yields 4, with the LF written to the
    // buffer but not counted.
    int result;
    std::string stored;  // the counted bytes plus an uncounted terminator, if one is stored
};

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(nullptr);
        // Left set, this global flag would make the reads of the next test return 0 at once.
        g_abortTransfer = false;
    }
    void TearDown() override {
        g_abortTransfer = false;
        GlobalPortMap().ResetToDefaults();
        if (!m_scratch.empty()) {
            // The overload with an error code does not throw, so a failed clean-up cannot fail the
            // test.
            std::error_code ignored;
            std::filesystem::remove_all(m_scratch, ignored);
        }
    }

    // Opens a fresh pseudo-terminal on kSlot and, unless `openPort` is false, the port on it.
    AssertionResult Connect(Line& line, int baudIndex = kBaud9600, bool openPort = true) {
        if (!line.pty.Open()) {
            return AssertionFailure() << "no pseudo-terminal: " << std::strerror(errno);
        }
        // Done even when the port stays closed, so the test can prepare the line first and then
        // call Open on kSlot itself.
        GlobalPortMap().Assign(kSlot, line.pty.SlavePath());
        if (openPort && line.port.Open(kSlot, baudIndex) != 1) {
            return AssertionFailure() << "Open failed: " << line.port.LastOpenErrorText();
        }
        return AssertionSuccess();
    }

    // The pty hands bytes over asynchronously; wait (bounded) until the port's queue has them.
    static bool WaitQueued(const CSerialPort& port, int count) {
        // Two seconds is the limit for a loaded machine; normally the loop ends after a few polls.
        // More bytes than asked for also satisfy it.
        const auto start = Steady::now();
        while (port.QueuedBytes() < count) {
            if (MillisSince(start) > 2000) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Collects until `count` bytes are there, a read fails or two seconds pass. The result may be
    // shorter or longer than `count`; callers compare the whole string, so either shows as a
    // mismatch.
    static std::string ReceiveOnMaster(sim::PseudoTerminal& pty, size_t count) {
        std::string received;
        uint8_t chunk[4096];
        const auto start = Steady::now();
        while (received.size() < count && MillisSince(start) < 2000) {
            const int n = pty.Read(chunk, sizeof chunk, 100);
            if (n < 0) {
                break;
            }
            received += Text(chunk, n);
        }
        return received;
    }

    // Runs one table against whichever read function is passed as a member pointer; the read
    // functions share the signature (buffer, maximum).
    void RunReadCases(const std::vector<ReadCase>& cases, int (CSerialPort::*read)(uint8_t*, int)) {
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A new line for each case, so input left unread, such as the "NEXT" behind a finished
            // line, cannot leak into the following case.
            Line line;
            ASSERT_TRUE(Connect(line));
            if (!c.input.empty()) {
                ASSERT_TRUE(line.pty.Write(c.input));
            }
            // The eight spare bytes keep the check behind the answer inside the buffer even when
            // the answer fills the whole maximum.
            std::vector<uint8_t> buffer(static_cast<size_t>(c.maximum) + 8, kUntouched);

            EXPECT_EQ((line.port.*read)(buffer.data(), c.maximum), c.result);
            EXPECT_EQ(Text(buffer.data(), static_cast<int>(c.stored.size())), c.stored);
            EXPECT_EQ(buffer[c.stored.size()], kUntouched) << "read past the end of the answer";
        }
    }

    // Creates an empty regular file in a directory made on first use. The process id in the
    // directory name keeps test programs running at the same time apart.
    std::string ScratchFile(const std::string& name) {
        if (m_scratch.empty()) {
            m_scratch = std::filesystem::temp_directory_path() /
                        ("orbilux-serial-" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_scratch);
        }
        const auto path = m_scratch / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0) << path;
        if (fd >= 0) {
            ::close(fd);
        }
        return path;
    }

private:
    // Empty until ScratchFile is first called; TearDown uses that to know whether there is
    // anything to remove.
    std::filesystem::path m_scratch;
};

TEST_F(SerialPortTest, OpenSetsRawEightBitsAtTheRateAndKeepsStopBits) {
    for (int baud = 0; baud < static_cast<int>(kBaudRates.size()); ++baud) {
        SCOPED_TRACE("baud index " + std::to_string(baud));
        Line line;
        ASSERT_TRUE(Connect(line, baud, false));
        // Must come before Open: the port is left closed by Connect so that the stop bits differ
        // from the usual single one when Open reads the settings.
        SetHostTwoStopBits(line.pty);

        ASSERT_EQ(line.port.Open(kSlot, baud), 1) << line.port.LastOpenErrorText();
        EXPECT_TRUE(line.port.IsOpen());
        EXPECT_EQ(line.port.DevicePath(), line.pty.SlavePath());
        EXPECT_EQ(line.port.BaudIndex(), baud);
        EXPECT_EQ(line.port.LastOpenError(), OpenError::None);
        EXPECT_EQ(line.port.LastOpenErrorText(), "");
        EXPECT_EQ(line.pty.HostLineRate(), kBaudRates[baud]);
        const termios tio = HostTermios(line.pty);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_TRUE(tio.c_cflag & CSTOPB) << "Open must leave the stop bits as they were";
        // Each of these flags would change binary traffic. ICANON would hold bytes back until a
        // line ends, ECHO would send input back to the receiver, and ISIG would act on control
        // characters.
        EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
        // ICRNL would turn CR into LF, so the CR LF that ends a line would never be seen; IXON
        // would swallow the bytes 0x11 and 0x13.
        EXPECT_FALSE(tio.c_iflag & (ICRNL | IXON));
        EXPECT_FALSE(tio.c_oflag & OPOST);

        line.port.Close();
        EXPECT_FALSE(line.port.IsOpen());
    }
}

TEST_F(SerialPortTest, OpenWhenAlreadyOpenKeepsDeviceAndRate) {
    Line line;
    ASSERT_TRUE(Connect(line, kBaud9600));
    sim::PseudoTerminal other;
    ASSERT_TRUE(other.Open());
    GlobalPortMap().Assign(kSlot + 1, other.SlavePath());

    // Answers 1 although neither the slot nor the rate is taken over: an open port has to be
    // closed before it can move to another device.
    EXPECT_EQ(line.port.Open(kSlot + 1, 5), 1);
    EXPECT_EQ(line.port.DevicePath(), line.pty.SlavePath());
    EXPECT_EQ(line.port.BaudIndex(), kBaud9600);
    EXPECT_EQ(line.pty.HostLineRate(), 9600);
    // The port still talks to the first device.
    const uint8_t byte = 'Q';
    EXPECT_EQ(line.port.Write(&byte, 1), 1);
    EXPECT_EQ(ReceiveOnMaster(line.pty, 1), "Q");
    EXPECT_EQ(other.Pending(), 0);
}

TEST_F(SerialPortTest, FailedOpenLeavesThePortClosedAndExplainsWhy) {
    const std::string regularFile = ScratchFile("not-a-tty");
    const std::string missing = "/dev/orbilux-test-missing-device";
    struct Case {
        const char* name;
        int portNumber;
        int baudIndex;
        OpenError error;
        std::string text;  // a part of the explanation
    };
    // One row for each way to fail. The baud index rows use the good device on kSlot, so the index
    // alone can be the cause.
    const std::vector<Case> cases = {
        {"unassigned slot", 70, kBaud9600, OpenError::NoDevice, "COM70 has no device"},
        {"port number 0", 0, kBaud9600, OpenError::NoDevice, "COM0 has no device"},
        {"port number 101", 101, kBaud9600, OpenError::NoDevice, "COM101 has no device"},
        {"missing device", 71, kBaud9600, OpenError::NoDevice,
         missing + " does not exist. Check that the receiver is plugged in, or pick another port."},
        {"baud index past the table", kSlot, 6, OpenError::Settings, "Baud index 6"},
        {"negative baud index", kSlot, -1, OpenError::Settings, "Baud index -1"},
        {"not a terminal", 72, kBaud9600, OpenError::Other, regularFile + " is not a serial port."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        ASSERT_TRUE(Connect(line, kBaud9600, false));
        GlobalPortMap().Assign(71, missing);
        GlobalPortMap().Assign(72, regularFile);
        // Counted after the pseudo-terminal is open, so a difference later can come only from the
        // port.
        const int fdsBefore = OpenFdCount();

        EXPECT_EQ(line.port.Open(c.portNumber, c.baudIndex), 0);
        EXPECT_FALSE(line.port.IsOpen());
        EXPECT_EQ(line.port.LastOpenError(), c.error);
        EXPECT_THAT(line.port.LastOpenErrorText(), HasSubstr(c.text));
        EXPECT_EQ(OpenFdCount(), fdsBefore) << "a descriptor leaked on the error path";

        // Closing after a failed open must be harmless and must not close a descriptor that
        // belongs to someone else.
        line.port.Close();
        EXPECT_FALSE(line.port.IsOpen());
        EXPECT_EQ(OpenFdCount(), fdsBefore);
        uint8_t buffer[8] = {};
        EXPECT_EQ(line.port.Write(buffer, 4), 0);
        EXPECT_EQ(line.port.ReadBytes(buffer, 1), 0);
    }
}

// Both ports live in one process here, and no capability is dropped. When the test runs as root,
// the exclusive flag alone would not refuse the second open, so the port needs a further lock to
// report Busy.
TEST_F(SerialPortTest, SecondInstanceOnTheSameDeviceIsBusyUntilTheFirstCloses) {
    Line line;
    ASSERT_TRUE(Connect(line));
    CSerialPort second;
    const int fdsBefore = OpenFdCount();

    EXPECT_EQ(second.Open(kSlot, kBaud9600), 0);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.LastOpenError(), OpenError::Busy);
    EXPECT_EQ(second.LastOpenErrorText(),
              line.pty.SlavePath() + " is in use by another program. Close it and try again.");
    EXPECT_EQ(OpenFdCount(), fdsBefore);

    // The same object that failed is used again: an earlier Busy must not stick.
    line.port.Close();
    EXPECT_EQ(second.Open(kSlot, kBaud9600), 1) << second.LastOpenErrorText();
}

TEST_F(SerialPortTest, OtherProgramsAreLockedOutOnlyWhileOpen) {
    Line line;
    ASSERT_TRUE(Connect(line));
    const std::string path = line.pty.SlavePath();
    // A plain open, as another terminal program would do it, without the privilege that ignores
    // the exclusive flag.
    const auto plainOpenErrno = [&path] {
        // Returns the error number, 0 for success. It is handed back as a value because errno
        // belongs to the thread that made the call, which is gone once RunWithout returns.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
        return 0;
    };
    // Neither 0 nor an error number, so a body that never ran cannot pass for a result.
    int whileOpen = -1;
    if (!RunWithout({CAP_SYS_ADMIN}, [&] { whileOpen = plainOpenErrno(); })) {
        GTEST_SKIP() << "cannot drop CAP_SYS_ADMIN here, and it overrides the exclusive flag";
    }
    EXPECT_EQ(whileOpen, EBUSY);

    // The simulator keeps the device open, so the flag would outlive our descriptor.
    line.port.Close();
    int afterClose = -1;
    ASSERT_TRUE(RunWithout({CAP_SYS_ADMIN}, [&] { afterClose = plainOpenErrno(); }));
    EXPECT_EQ(afterClose, 0) << std::strerror(afterClose);
}

TEST_F(SerialPortTest, DeviceHeldExclusivelyByAnotherProgramIsBusy) {
    Line line;
    ASSERT_TRUE(Connect(line, kBaud9600, false));
    // Plays the other program: a plain descriptor plus the exclusive flag, without any lock of the
    // port's own.
    const int holder =
        ::open(line.pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0) << std::strerror(errno);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);

    int result = -1;
    // The result is kept rather than tested at once, so the holder lets go of the flag and its
    // descriptor on the skip path too.
    const bool dropped =
        RunWithout({CAP_SYS_ADMIN}, [&] { result = line.port.Open(kSlot, kBaud9600); });
    ::ioctl(holder, TIOCNXCL);
    ::close(holder);
    if (!dropped) {
        GTEST_SKIP() << "cannot drop CAP_SYS_ADMIN here, and it overrides the exclusive flag";
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(line.port.LastOpenError(), OpenError::Busy);
    EXPECT_THAT(line.port.LastOpenErrorText(), HasSubstr("is in use by another program"));
}

TEST_F(SerialPortTest, PermissionDeniedNamesTheDeviceAndItsGroup) {
    const std::string path = ScratchFile("locked-device");
    // A serial device usually belongs to this group, so the file imitates one where the system has
    // the group and allows the change.
    if (const group* dialout = ::getgrnam("dialout")) {
        // Only succeeds with the privilege to do so; otherwise the file keeps our own group.
        [[maybe_unused]] const int changed = ::chown(path.c_str(), -1, dialout->gr_gid);
    }
    // Mode 0 shuts out the owner as well, so the open is refused whoever runs the test, once the
    // overriding capabilities are gone.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const group* owner = ::getgrgid(info.st_gid);
    // The expected text names a group, so the test needs one that has a name and is not root.
    if (info.st_gid == 0 || owner == nullptr) {
        GTEST_SKIP() << "the scratch file could not be given a group other than root";
    }
    // Copied because getgrgid returns storage that a later group lookup, on any path, may
    // overwrite.
    const std::string groupName = owner->gr_name;
    GlobalPortMap().Assign(kSlot, path);

    CSerialPort port;
    int result = -1;
    // Linux splits the bypass of file permissions over two capabilities, so both are dropped.
    if (!RunWithout({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH},
                    [&] { result = port.Open(kSlot, kBaud9600); })) {
        GTEST_SKIP() << "cannot drop the capabilities that override file permissions";
    }
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenError(), OpenError::PermissionDenied);
    EXPECT_EQ(port.LastOpenErrorText(),
              "Permission denied on " + path + ". Add yourself to the group '" + groupName +
                  "' (sudo usermod -aG " + groupName + " $USER), then log in again.");
}

TEST_F(SerialPortTest, ReadBytesWithNothingArrivingGivesUpAfterAboutTwoHundredPolls) {
    Line line;
    ASSERT_TRUE(Connect(line));
    uint8_t buffer[4] = {};
    const auto start = Steady::now();
    // -1 stands for silence; 0 is kept for a read that was ended, by a cancel, an abort or an
    // unplug.
    EXPECT_EQ(line.port.ReadBytes(buffer, 1), -1);
    const long elapsed = MillisSince(start);
    EXPECT_GE(elapsed, 190);  // 199 sleeps of at least 1 ms
    EXPECT_LT(elapsed, 2000);
    EXPECT_FALSE(line.port.IsDisconnected());
}

TEST_F(SerialPortTest, ReadBytesDeliversWhatArrives) {
    // Holds the bytes a terminal treats specially, among them NUL, CR, LF and the flow control
    // characters, so any processing left switched on alters the text.
    std::string allValues;
    for (int i = 0; i < 256; ++i) {
        allValues += static_cast<char>(i);
    }
    struct Case {
        const char* name;
        std::vector<std::string> chunks;  // the first at once, each further one 30 ms later
        int count;
        int result;
        std::string stored;
    };
    // The 30 ms between chunks is well below the silence limit of about 200 ms, so "AB", "CD", "E"
    // fill one read of 5. With "AB" alone the read of 4 gives -1, yet both bytes are in the
    // buffer: the result does not tell how many arrived.
    const std::vector<Case> cases = {
        {"one byte", {"A"}, 1, 1, "A"},
        {"a block at once", {"HELLO"}, 5, 5, "HELLO"},
        {"fewer than queued", {"HELLO"}, 3, 3, "HEL"},
        {"arriving in parts", {"AB", "CD", "E"}, 5, 5, "ABCDE"},
        {"incomplete, then silence", {"AB"}, 4, -1, "AB"},
        {"every byte value unchanged", {allValues}, 256, 256, allValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        ASSERT_TRUE(Connect(line));
        ASSERT_TRUE(line.pty.Write(c.chunks.front()));
        std::thread sender([&] {
            for (size_t i = 1; i < c.chunks.size(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                line.pty.Write(c.chunks[i]);
            }
        });
        std::vector<uint8_t> buffer(512, kUntouched);
        const int result = line.port.ReadBytes(buffer.data(), c.count);
        // Joined before the checks, because the sender uses the case and the line by reference.
        sender.join();

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Text(buffer.data(), static_cast<int>(c.stored.size())), c.stored);
        EXPECT_EQ(buffer[c.stored.size()], kUntouched);
        EXPECT_EQ(line.pty.Pending(), 0) << "the line echoed input back";
    }
}

TEST_F(SerialPortTest, ReadBytesDiscardsTheQueueWhenMoreThanAThousandBytesWait) {
    struct Case {
        int queued;
        int result;
        int left;
    };
    // The limit itself is still accepted: 1000 queued bytes are read in full, while 1001 make the
    // read return 0 and throw the whole queue away.
    for (const Case c : {Case{1000, 1000, 0}, Case{1001, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.queued) + " bytes queued");
        Line line;
        ASSERT_TRUE(Connect(line));
        ASSERT_TRUE(line.pty.Write(std::string(static_cast<size_t>(c.queued), 'x')));
        // The overrun depends on what is queued when the read starts; without the wait it could
        // see fewer bytes and deliver them normally.
        ASSERT_TRUE(WaitQueued(line.port, c.queued));
        std::vector<uint8_t> buffer(static_cast<size_t>(c.queued));

        EXPECT_EQ(line.port.ReadBytes(buffer.data(), c.queued), c.result);
        EXPECT_EQ(line.port.QueuedBytes(), c.left);
    }
}

TEST_F(SerialPortTest, PurgeInputEmptiesTheQueue) {
    Line line;
    ASSERT_TRUE(Connect(line));
    ASSERT_TRUE(line.pty.Write("0123456789"));
    // Purging earlier would miss bytes still on their way, and they would turn up in the queue
    // afterwards.
    ASSERT_TRUE(WaitQueued(line.port, 10));
    EXPECT_EQ(line.port.QueuedBytes(), 10);
    line.port.PurgeInput();
    EXPECT_EQ(line.port.QueuedBytes(), 0);
}

TEST_F(SerialPortTest, CancelReadEndsAWaitingReadOnce) {
    Line line;
    ASSERT_TRUE(Connect(line));
    // Written by the canceller and read only after the join, so it needs no lock.
    Steady::time_point cancelledAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancelledAt = Steady::now();
        line.port.CancelRead();
    });
    uint8_t buffer[4] = {};
    const int result = line.port.ReadBytes(buffer, 1);
    const auto returnedAt = Steady::now();
    canceller.join();

    EXPECT_EQ(result, 0);
    // Half of the silence limit, so a read that merely timed out could not pass.
    EXPECT_LT(
        std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - cancelledAt).count(),
        100);
    // The request was used up: the next read waits out its polls again.
    EXPECT_EQ(line.port.ReadBytes(buffer, 1), -1);
}

TEST_F(SerialPortTest, AbortTransferStopsReads) {
    Line line;
    ASSERT_TRUE(Connect(line));
    uint8_t buffer[16] = {};
    // Unlike a cancel, the flag is not used up by the read it ends: both reads below return 0
    // while it is set.
    g_abortTransfer = true;
    const auto start = Steady::now();
    EXPECT_EQ(line.port.ReadBytes(buffer, 1), 0);
    EXPECT_LT(MillisSince(start), 150) << "the read waited for its polls despite the abort";

    ASSERT_TRUE(line.pty.Write("ABC\r\n"));
    ASSERT_TRUE(WaitQueued(line.port, 5));
    EXPECT_EQ(line.port.ReadLine(buffer, 16), 0);
    // An aborted read leaves the line queued, so it can be read whole once the flag is cleared.
    EXPECT_EQ(line.port.QueuedBytes(), 5);

    g_abortTransfer = false;
    EXPECT_EQ(line.port.ReadLine(buffer, 16), 4);
}

TEST_F(SerialPortTest, ClosedPortReadsAndWritesNothing) {
    CSerialPort port;
    int pieces = 0;
    // The observer is called once for each piece written, so a count of 0 shows that no write was
    // attempted.
    port.SetWriteObserver([&pieces](int) { ++pieces; });
    uint8_t buffer[16] = {};
    EXPECT_EQ(port.ReadBytes(buffer, 1), 0);
    EXPECT_EQ(port.ReadLine(buffer, 16), 0);
    EXPECT_EQ(port.ReadString(buffer, 16), 0);
    EXPECT_EQ(port.ReadEphemerisReply(buffer, 16), 0);
    EXPECT_EQ(port.Write(buffer, 16), 0);
    EXPECT_EQ(pieces, 0);
    EXPECT_EQ(port.QueuedBytes(), 0);
}

TEST_F(SerialPortTest, ReadLineEndsAtCrLfAndCountsTheCr) {
    // Only CR directly followed by LF ends a line. In "A\rB\r\n" the first CR is data and the
    // count is 4: A, CR, B, CR. Silence is no error here, unlike in ReadBytes: what came so far is
    // returned, or 0 when nothing did.
    const std::vector<ReadCase> cases = {
        {"CR LF ends the line", "ABC\r\nNEXT", 100, 4, "ABC\r\n"},
        {"lone LF first does not end it", "\nAB\r\n", 100, 4, "\nAB\r\n"},
        {"CR without LF does not end it", "A\rB\r\nC", 100, 4, "A\rB\r\n"},
        {"LF without CR does not end it", "A\nB\r\n", 100, 4, "A\nB\r\n"},
        {"the maximum ends it", "ABCDEF\r\n", 3, 3, "ABC"},
        {"silence ends it early", "AB", 100, 2, "AB"},
        {"nothing arrives", "", 100, 0, ""},
    };
    RunReadCases(cases, &CSerialPort::ReadLine);
}

TEST_F(SerialPortTest, ReadLineReturnsALongLineInPiecesOfTheMaximum) {
    Line line;
    ASSERT_TRUE(Connect(line));
    std::string text;
    for (int i = 0; i < 350; ++i) {
        text += static_cast<char>('A' + i % 26);
    }
    ASSERT_TRUE(line.pty.Write(text + "\r\n"));
    // Exactly the maximum, with no room for a terminator: a piece cut by the maximum must not
    // store one.
    std::vector<uint8_t> buffer(300, kUntouched);

    ASSERT_EQ(line.port.ReadLine(buffer.data(), 300), 300);
    EXPECT_EQ(Text(buffer.data(), 300), text.substr(0, 300));

    std::fill(buffer.begin(), buffer.end(), kUntouched);
    // 350 letters less the 300 already read leave 50, plus the counted CR makes 51. The LF is
    // stored at index 51, hence the 52 bytes compared next.
    ASSERT_EQ(line.port.ReadLine(buffer.data(), 300), 51);
    EXPECT_EQ(Text(buffer.data(), 52), text.substr(300) + "\r\n");
}

TEST_F(SerialPortTest, ReadStringEndsAtNul) {
    // The explicit lengths keep the NUL inside the strings. The NUL is stored but not counted, so
    // a leading one gives 0, the same result as silence; only the buffer differs.
    const std::vector<ReadCase> cases = {
        {"OK NUL", std::string("OK\0MORE", 7), 100, 2, std::string("OK\0", 3)},
        {"NUL first", std::string("\0X", 2), 100, 0, std::string("\0", 1)},
        {"the maximum ends it", "ABCDEF", 4, 4, "ABCD"},
        {"silence ends it early", "AB", 100, 2, "AB"},
        {"nothing arrives", "", 100, 0, ""},
    };
    RunReadCases(cases, &CSerialPort::ReadString);
}

TEST_F(SerialPortTest, ReadEphemerisReplyEndsAtTheAckOrAFullFrame) {
    // 92 bytes without CR or LF, so that CR falls on index 92 and LF on index 93 of the frame.
    std::string payload;
    for (int i = 0; i < 92; ++i) {
        payload += static_cast<char>('a' + i % 26);
    }
    const std::string frame = payload + "\r\n";  // 94 bytes
    const std::string nmea = "$GPGGA,1*00\r\n";
    // Two endings compete: the nine ACK bytes, wherever they start, or CR LF at indexes 92 and 93.
    // The final LF is stored but not counted, so the ACK gives 8 and the frame 93. With 93 x's the
    // LF sits at index 93 but an x precedes it, so reading goes on until the maximum of 95.
    const std::vector<ReadCase> cases = {
        {"ACK of 0x30", kAck30 + "Z", 200, 8, kAck30},
        {"ACK behind other bytes", "xy" + kAck30 + "Z", 200, 10, "xy" + kAck30},
        {"a 94-byte frame", frame + "Z", 200, 93, frame},
        {"CR LF elsewhere does not end it", nmea + kAck30 + "Z", 200,
         static_cast<int>(nmea.size()) + 8, nmea + kAck30},
        {"LF at 93 without CR does not end it", std::string(93, 'x') + "\n\r\nZ", 95, 95,
         std::string(93, 'x') + "\n\r"},
        {"the maximum ends it", frame, 40, 40, frame.substr(0, 40)},
        {"silence ends it early", payload.substr(0, 10), 200, 10, payload.substr(0, 10)},
    };
    RunReadCases(cases, &CSerialPort::ReadEphemerisReply);
}

TEST_F(SerialPortTest, WriteSendsPiecesOfAtMost512Bytes) {
    struct Case {
        int length;
        std::vector<int> pieces;
    };
    // 1300 bytes go out as 512 + 512 + 276. An exact multiple leaves no empty last piece, and a
    // length of 0 never calls the observer.
    const std::vector<Case> cases = {
        {0, {}}, {1, {1}}, {512, {512}}, {1024, {512, 512}}, {1300, {512, 512, 276}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes");
        Line line;
        ASSERT_TRUE(Connect(line));
        std::vector<int> pieces;
        line.port.SetWriteObserver([&pieces](int length) { pieces.push_back(length); });
        std::string data;
        for (int i = 0; i < c.length; ++i) {
            data += static_cast<char>((i * 7) % 256);  // every value, CR and LF among them
        }

        EXPECT_EQ(line.port.Write(reinterpret_cast<const uint8_t*>(data.data()), c.length),
                  c.length);
        EXPECT_THAT(pieces, ElementsAreArray(c.pieces));
        EXPECT_EQ(ReceiveOnMaster(line.pty, data.size()), data);
    }
}

TEST_F(SerialPortTest, SetBaudRateSwitchesToEightNOneAndSettles) {
    Line line;
    ASSERT_TRUE(Connect(line, kBaud9600, false));
    // Open keeps two stop bits, so they are still set when the rate changes, and finding one
    // afterwards is the work of SetBaudRate.
    SetHostTwoStopBits(line.pty);
    ASSERT_EQ(line.port.Open(kSlot, kBaud9600), 1);
    test::RecordingUserInterface ui;
    line.port.SetUserInterface(&ui);

    const auto start = Steady::now();
    EXPECT_EQ(line.port.SetBaudRate(5), 1);
    // The settling time is spent inside the call, so the caller is blocked for at least 800 ms.
    EXPECT_GE(MillisSince(start), 800);
    EXPECT_EQ(line.pty.HostLineRate(), 115200);
    EXPECT_EQ(line.port.BaudIndex(), 5);
    const termios tio = HostTermios(line.pty);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_cflag & PARENB);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_THAT(ui.Messages(), ElementsAre());
}

TEST_F(SerialPortTest, SetBaudRateFailureShowsTheSystemError) {
    enum class State { Open, Unplugged, NeverOpened };
    struct Case {
        const char* name;
        State state;
        uint8_t baudIndex;
        std::string message;
    };
    // The numbers are Linux errno values: 22 for an invalid argument, 5 for an I/O error, 9 for a
    // bad descriptor. A bad index fails only when the settings are applied, a lost or closed port
    // already when they are read. The two spaces before 22 are part of the expected text.
    const std::vector<Case> cases = {
        {"index past the table", State::Open, 6, "SetCommState Failed with error  22"},
        {"index 255", State::Open, 255, "SetCommState Failed with error  22"},
        {"receiver unplugged", State::Unplugged, 5, "GetCommState failed with error 5"},
        {"port never opened", State::NeverOpened, 5, "GetCommState failed with error 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        ASSERT_TRUE(Connect(line, kBaud9600, c.state != State::NeverOpened));
        if (c.state == State::Unplugged) {
            line.pty.Close();
        }
        test::RecordingUserInterface ui;
        line.port.SetUserInterface(&ui);

        EXPECT_EQ(line.port.SetBaudRate(c.baudIndex), 0);
        EXPECT_THAT(ui.Messages(), ElementsAre(c.message));
        // A refused index must leave both the line and the remembered index at the old rate.
        if (c.state == State::Open) {
            EXPECT_EQ(line.pty.HostLineRate(), 9600);
            EXPECT_EQ(line.port.BaudIndex(), kBaud9600);
        }
        // Without a user interface the failure is only the result.
        line.port.SetUserInterface(nullptr);
        EXPECT_EQ(line.port.SetBaudRate(c.baudIndex), 0);
    }
}

TEST_F(SerialPortTest, UnpluggedPortReadsZeroWithoutSpinning) {
    Line line;
    ASSERT_TRUE(Connect(line));
    line.pty.Close();
    uint8_t buffer[16] = {};

    // This first read notices the hang-up; the loop below then measures reads on a port already
    // known to be gone.
    EXPECT_EQ(line.port.ReadBytes(buffer, 1), 0);
    EXPECT_TRUE(line.port.IsDisconnected());
    const auto start = Steady::now();
    int zeros = 0;
    for (int i = 0; i < 100; ++i) {
        zeros += line.port.ReadBytes(buffer, 1) == 0 ? 1 : 0;
    }
    const long elapsed = MillisSince(start);
    EXPECT_EQ(zeros, 100);
    // 100 reads in 100 ms or more means a pause of about 1 ms each, which keeps a caller that
    // loops on 0 from using a full core.
    EXPECT_GE(elapsed, 100) << "reads of a vanished device must pause, not spin";
    EXPECT_LT(elapsed, 2000) << "reads of a vanished device must not wait out their polls";
    EXPECT_EQ(line.port.ReadLine(buffer, 16), 0);

    // Write reports the full length although the receiver is gone, so callers cannot detect an
    // unplug from its result and have to ask IsDisconnected.
    EXPECT_EQ(line.port.Write(buffer, 16), 16);
    line.port.Close();
    EXPECT_FALSE(line.port.IsOpen());
}

TEST_F(SerialPortTest, UnplugDuringAWaitingReadEndsIt) {
    Line line;
    ASSERT_TRUE(Connect(line));
    std::thread unplug([&] {
        // Gives the read time to start waiting, and is short enough to fall well inside the
        // silence limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        line.pty.Close();
    });
    uint8_t buffer[4] = {};
    const int result = line.port.ReadBytes(buffer, 1);
    unplug.join();

    // 0 rather than -1 shows that the hang-up ended the read, not the silence.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(line.port.IsDisconnected());
}

}  // namespace
}  // namespace orbilux
