/*
 * Pins down how COM numbers 1 to 100 map to device paths: the built-in defaults, overrides made by
 * hand or read from settings, and the slots handed out to paths the map does not know yet.
 * Overrides pass through a settings store in both directions, and a command-line argument resolves
 * to a number through the same table. Most cases work on a PortMap of their own; the last one
 * changes the process-wide map and therefore resets it.
 */
#include "link/port_map.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "link/settings_store.h"

namespace orbilux {
namespace {

using ::testing::Each;
using ::testing::Eq;

TEST(PortMapTest, DefaultPathsFollowTheDeviceFamilies) {
    struct Case {
        int portNumber;
        std::string path;
    };
    // Slots 1-10 give ttyUSB(n-1), 11-20 ttyACM(n-11) and 21-52 ttyS(n-21), so 52 is ttyS31. Slots
    // 53-100 exist but start without a device; numbers outside 1-100 read as empty too.
    const std::vector<Case> cases = {
        {1, "/dev/ttyUSB0"},
        {2, "/dev/ttyUSB1"},
        {10, "/dev/ttyUSB9"},
        {11, "/dev/ttyACM0"},
        {20, "/dev/ttyACM9"},
        {21, "/dev/ttyS0"},
        {52, "/dev/ttyS31"},
        {53, ""},
        {100, ""},
        {0, ""},
        {101, ""},
        {-1, ""},
    };
    const PortMap map;
    for (const Case& c : cases) {
        EXPECT_EQ(map.DevicePath(c.portNumber), c.path) << "COM" << c.portNumber;
    }
}

TEST(PortMapTest, AssignOverridesASlotUntilReset) {
    PortMap map;
    map.Assign(3, "/dev/serial/by-id/usb-gps");
    map.Assign(60, "/dev/ttyUSB7");
    // Numbers just outside the range are dropped without an error; reading them back below still
    // gives an empty path.
    map.Assign(0, "/dev/ignored");
    map.Assign(101, "/dev/ignored");
    map.Assign(4, "");  // an empty path takes the slot away

    EXPECT_EQ(map.DevicePath(3), "/dev/serial/by-id/usb-gps");
    EXPECT_EQ(map.DevicePath(60), "/dev/ttyUSB7");
    EXPECT_EQ(map.DevicePath(4), "");
    EXPECT_EQ(map.DevicePath(0), "");
    EXPECT_EQ(map.DevicePath(101), "");
    EXPECT_EQ(map.DevicePath(5), "/dev/ttyUSB4");

    map.ResetToDefaults();
    EXPECT_EQ(map.DevicePath(3), "/dev/ttyUSB2");
    EXPECT_EQ(map.DevicePath(4), "/dev/ttyUSB3");
    EXPECT_EQ(map.DevicePath(60), "");
}

TEST(PortMapTest, LoadOverridesAppliesThePortsGroup) {
    MemorySettingsStore settings;
    settings.Set("ports/COM3", "/dev/serial/by-id/usb-gps");
    // The prefix is matched without regard to case, and a slot with no default device, such as 75,
    // can be given one.
    settings.Set("ports/com12", "/dev/ttyGPS");
    settings.Set("ports/COM75", "/dev/rfcomm0");
    settings.Set("ports/COM0", "/dev/zero-slot");
    settings.Set("ports/COM101", "/dev/too-high");
    // A settings key needs the COM prefix, although ParsePortArgument also takes a bare number.
    settings.Set("ports/7", "/dev/bare-number");
    settings.Set("ports/COMx", "/dev/not-a-number");
    // Well-formed names outside the ports group have no effect, so slots 5 and 6 keep their
    // defaults.
    settings.Set("COM5", "/dev/general-group");
    settings.Set("other/COM6", "/dev/other-group");
    PortMap map;

    map.LoadOverrides(settings);

    EXPECT_EQ(map.DevicePath(3), "/dev/serial/by-id/usb-gps");
    EXPECT_EQ(map.DevicePath(12), "/dev/ttyGPS");
    EXPECT_EQ(map.DevicePath(75), "/dev/rfcomm0");
    EXPECT_EQ(map.DevicePath(5), "/dev/ttyUSB4");
    EXPECT_EQ(map.DevicePath(6), "/dev/ttyUSB5");
    EXPECT_EQ(map.DevicePath(7), "/dev/ttyUSB6");
    const PortMap defaults;
    // Comparing the other 97 slots with a fresh map shows up a rejected key that landed on some
    // unexpected slot.
    for (int n = 1; n <= kMaxPortNumber; ++n) {
        if (n != 3 && n != 12 && n != 75) {
            EXPECT_EQ(map.DevicePath(n), defaults.DevicePath(n)) << "COM" << n << " changed";
        }
    }
}

TEST(PortMapTest, SaveOverrideWritesOnlyDevicesTheDefaultsDoNotGive) {
    PortMap map;
    const int named = map.SlotForPath("/tmp/gps0");
    map.Assign(3, "/dev/serial/by-id/usb-gps");
    // This is already the default of COM4, so the assignment makes no difference worth saving.
    // Slot 5 is untouched and 60 is empty, which leaves two entries to write.
    map.Assign(4, "/dev/ttyUSB3");
    MemorySettingsStore settings;
    for (const int slot : {named, 3, 4, 5, 60}) {
        map.SaveOverride(settings, slot);
    }
    const std::map<std::string, std::string> expected = {
        {"COM" + std::to_string(named), "/tmp/gps0"}, {"COM3", "/dev/serial/by-id/usb-gps"}};
    EXPECT_EQ(settings.Group("ports"), expected);

    PortMap next;
    next.LoadOverrides(settings);
    EXPECT_EQ(next.ParsePortArgument("/tmp/gps0"), named);
}

TEST(PortMapTest, SlotForPathReusesOrTakesTheFirstFreeSlot) {
    PortMap map;
    // Taking 54 in advance leaves a gap: the first new path gets 53, the second has to skip to 55,
    // and asking for the first again gives 53 without using up another slot.
    map.Assign(54, "/dev/taken");

    EXPECT_EQ(map.SlotForPath("/dev/ttyUSB2"), 3);
    EXPECT_EQ(map.SlotForPath("/dev/ttyS31"), 52);
    EXPECT_EQ(map.SlotForPath("/dev/taken"), 54);
    EXPECT_EQ(map.SlotForPath("/tmp/gps-a"), 53);
    EXPECT_EQ(map.SlotForPath("/tmp/gps-b"), 55);
    EXPECT_EQ(map.SlotForPath("/tmp/gps-a"), 53);
    EXPECT_EQ(map.DevicePath(53), "/tmp/gps-a");
    EXPECT_EQ(map.DevicePath(55), "/tmp/gps-b");
    // Free slots have an empty path themselves, so an empty argument must not be looked up like
    // the others; 0 means no slot.
    EXPECT_EQ(map.SlotForPath(""), 0);
}

TEST(PortMapTest, SlotForPathReturnsZeroWhenNoSlotIsFree) {
    PortMap map;
    // Uses up all 48 free slots in ascending order.
    for (int n = 53; n <= kMaxPortNumber; ++n) {
        ASSERT_EQ(map.SlotForPath("/tmp/gps-" + std::to_string(n)), n);
    }
    EXPECT_EQ(map.SlotForPath("/tmp/one-too-many"), 0);
    // A full map refuses only new paths; one that already has a slot is still found.
    EXPECT_EQ(map.SlotForPath("/tmp/gps-80"), 80);
}

TEST(PortMapTest, ParsePortArgumentAcceptsNamesNumbersAndPaths) {
    struct Case {
        std::string argument;
        int portNumber;
    };
    // The rows share one map, so their order counts: the first unknown path takes 53, the next 54,
    // and the repeated one must return 53 again. Names and numbers have to match as a whole, so a
    // sign, a leading space or a trailing letter gives 0, and so does a device name without a
    // slash.
    const std::vector<Case> cases = {
        {"COM3", 3},
        {"com3", 3},
        {"Com17", 17},
        {"3", 3},
        {"100", 100},
        {"COM100", 100},
        {"/dev/ttyUSB1", 2},
        {"/dev/ttyACM0", 11},
        {"/tmp/orbilux-gps", 53},
        {"./gps", 54},
        {"/tmp/orbilux-gps", 53},
        {"COM0", 0},
        {"0", 0},
        {"COM101", 0},
        {"101", 0},
        {"COM", 0},
        {"", 0},
        {"COM3x", 0},
        {"+3", 0},
        {"-3", 0},
        {" 3", 0},
        {"ttyUSB0", 0},
    };
    PortMap map;
    for (const Case& c : cases) {
        EXPECT_EQ(map.ParsePortArgument(c.argument), c.portNumber) << '"' << c.argument << '"';
    }
    EXPECT_EQ(map.DevicePath(53), "/tmp/orbilux-gps");
    EXPECT_EQ(map.DevicePath(54), "./gps");
}

TEST(PortMapTest, DescribeShowsTheDeviceAndMarksThoseThatExist) {
    const auto existing =
        std::filesystem::temp_directory_path() / ("orbilux-port-map-" + std::to_string(::getpid()));
    // An ordinary file is enough for the mark, which depends on the path existing and not on its
    // being a serial device.
    const int fd = ::open(existing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    PortMap map;
    map.Assign(3, existing);
    map.Assign(4, "/dev/orbilux-test-missing-device");
    map.Assign(5, "");

    EXPECT_EQ(map.Describe(3), "COM3 (" + existing.string() + ") *");
    EXPECT_EQ(map.Describe(4), "COM4 (/dev/orbilux-test-missing-device)");
    EXPECT_EQ(map.Describe(5), "COM5 (unassigned)");
    EXPECT_EQ(map.Describe(60), "COM60 (unassigned)");
    std::filesystem::remove(existing);
    // The same map gives a different text once the file is gone, so existence is looked up on each
    // call and not remembered from Assign.
    EXPECT_EQ(map.Describe(3), "COM3 (" + existing.string() + ")");
}

TEST(PortMapTest, ConcurrentCallersShareOneSlotPerPath) {
    PortMap map;
    constexpr int kThreads = 4;
    constexpr int kPathsEach = 10;
    // Both vectors get their full size before the threads start, and each thread writes only to
    // its own element, so the results need no lock.
    std::vector<std::vector<int>> slots(kThreads);
    std::vector<int> shared(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&map, &slots, &shared, t] {
            shared[t] = map.SlotForPath("/tmp/shared-gps");
            for (int i = 0; i < kPathsEach; ++i) {
                slots[t].push_back(
                    map.SlotForPath("/tmp/gps-" + std::to_string(t) + "-" + std::to_string(i)));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    EXPECT_THAT(shared, Each(Eq(shared.front())));
    std::set<int> distinct{shared.front()};
    for (const auto& list : slots) {
        distinct.insert(list.begin(), list.end());
    }
    // Four threads with ten paths each plus the shared path make 41 slots. Two paths given the
    // same slot would make the set smaller.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPathsEach + 1));
    EXPECT_EQ(*distinct.begin(), 53);
    // With 41 distinct values, a lowest of 53 and a highest of 93 leave no room for a gap, so no
    // slot was lost to a race.
    EXPECT_EQ(*distinct.rbegin(), 53 + kThreads * kPathsEach);
}

TEST(PortMapTest, GlobalMapIsOneInstance) {
    EXPECT_EQ(&GlobalPortMap(), &GlobalPortMap());
    GlobalPortMap().Assign(90, "/tmp/global-gps");
    EXPECT_EQ(GlobalPortMap().DevicePath(90), "/tmp/global-gps");
    // The global map outlives this case, so the assignment must not stay behind for later ones.
    GlobalPortMap().ResetToDefaults();
    EXPECT_EQ(GlobalPortMap().DevicePath(90), "");
}

}  // namespace
}  // namespace orbilux
