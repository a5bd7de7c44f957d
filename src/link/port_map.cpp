/*
 * Turns port numbers 1-100 into device paths and back: a lookup takes the path in m_overrides when
 * the slot has one, and otherwise computes the default. The map thus holds only slots that were
 * given a path, from the settings, through Assign or when a path took a free slot. One
 * non-recursive mutex guards it, so a method that holds the lock must not call DevicePath or
 * Assign.
 */
#include "link/port_map.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "link/settings_store.h"

namespace orbilux {

namespace {

// One above the last number DefaultPath covers, so the search for an unassigned slot skips those
// that start out with a device.
constexpr int kFirstFreeSlot = 53;

bool InRange(int portNumber) {
    return portNumber >= 1 && portNumber <= kMaxPortNumber;
}

bool HasComPrefix(const std::string& text) {
    return text.size() >= 3 && std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
           std::toupper(static_cast<unsigned char>(text[1])) == 'O' &&
           std::toupper(static_cast<unsigned char>(text[2])) == 'M';
}

// "COM3", "com3" or "3" → 3; 0 for anything else, including numbers outside 1-100.
int ParsePortName(const std::string& text) {
    const std::string digits = HasComPrefix(text) ? text.substr(3) : text;
    // Three digits are enough for 100, and the cap keeps number far from overflow; leading zeros
    // pass, so COM007 gives 7.
    if (digits.empty() || digits.size() > 3) {
        return 0;
    }
    int number = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return InRange(number) ? number : 0;
}

}  // namespace

std::string PortMap::DefaultPath(int portNumber) {
    if (portNumber >= 1 && portNumber <= 10) {
        return "/dev/ttyUSB" + std::to_string(portNumber - 1);
    }
    if (portNumber >= 11 && portNumber <= 20) {
        return "/dev/ttyACM" + std::to_string(portNumber - 11);
    }
    // Each block counts its devices from 0, so 23 gives /dev/ttyS2.
    if (portNumber >= 21 && portNumber <= 52) {
        return "/dev/ttyS" + std::to_string(portNumber - 21);
    }
    return {};
}

std::string PortMap::DevicePath(int portNumber) const {
    if (!InRange(portNumber)) {
        return {};
    }
    std::lock_guard lock(m_mutex);
    const auto it = m_overrides.find(portNumber);
    return it != m_overrides.end() ? it->second : DefaultPath(portNumber);
}

void PortMap::Assign(int portNumber, const std::string& path) {
    // Other numbers are dropped silently, so no key outside 1-100 gets into the map.
    if (!InRange(portNumber)) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_overrides[portNumber] = path;
}

int PortMap::SlotForPath(const std::string& path) {
    if (path.empty()) {
        return 0;
    }
    std::lock_guard lock(m_mutex);
    // Repeats the lookup of DevicePath because the lock is already held here; calling that method
    // would lock the mutex twice.
    const auto pathOf = [this](int n) {
        const auto it = m_overrides.find(n);
        return it != m_overrides.end() ? it->second : DefaultPath(n);
    };
    // All slots are searched before one is allotted, so a known path keeps its number: with no
    // overrides, /dev/ttyUSB2 gives 3 and adds no entry.
    for (int n = 1; n <= kMaxPortNumber; ++n) {
        if (pathOf(n) == path) {
            return n;
        }
    }
    for (int n = kFirstFreeSlot; n <= kMaxPortNumber; ++n) {
        if (pathOf(n).empty()) {
            m_overrides[n] = path;
            return n;
        }
    }
    return 0;
}

int PortMap::AssignFreeSlot(const std::string& path, int first, int last) {
    for (int n = std::max(first, 1); n <= std::min(last, kMaxPortNumber); ++n) {
        const std::string device = DevicePath(n);
        struct stat info {};
        // An empty path is settled before stat; any stat failure counts as no device here.
        if (device.empty() || ::stat(device.c_str(), &info) != 0) {
            Assign(n, path);
            return n;
        }
    }
    return 0;
}

void PortMap::LoadOverrides(const ISettingsStore& settings) {
    for (const auto& [key, path] : settings.Group("ports")) {
        // Only "COMn" keys name a slot; other keys of the group are left alone.
        if (const int n = HasComPrefix(key) ? ParsePortName(key) : 0; n != 0) {
            Assign(n, path);
        }
    }
}

void PortMap::SaveOverride(ISettingsStore& settings, int portNumber) const {
    const std::string path = DevicePath(portNumber);
    if (!path.empty() && path != DefaultPath(portNumber)) {
        settings.Set("ports/COM" + std::to_string(portNumber), path);
    }
}

int PortMap::ParsePortArgument(const std::string& argument) {
    // A slash marks a path; ttyUSB0 without one is read as a port name and gives 0.
    if (argument.find('/') != std::string::npos) {
        return SlotForPath(argument);
    }
    return ParsePortName(argument);
}

std::string PortMap::Describe(int portNumber) const {
    const std::string name = "COM" + std::to_string(portNumber);
    const std::string path = DevicePath(portNumber);
    if (path.empty()) {
        return name + " (unassigned)";
    }
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    return name + " (" + path + ")" + (exists ? " *" : "");
}

void PortMap::ResetToDefaults() {
    std::lock_guard lock(m_mutex);
    m_overrides.clear();
}

PortMap& GlobalPortMap() {
    // Built once, on the first call, even when several threads make it together.
    static PortMap map;
    return map;
}

}  // namespace orbilux
