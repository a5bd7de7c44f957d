#pragma once

#include <map>
#include <mutex>
#include <string>

namespace orbilux {

class ISettingsStore;

inline constexpr int kMaxPortNumber = 100;

// Port number n (1-100) → device path. COM1-COM10 are /dev/ttyUSB0-9, COM11-COM20
// /dev/ttyACM0-9, COM21-COM52 /dev/ttyS0-31, COM53-COM100 unassigned; any slot can be remapped
// (settings group "ports", "COM3=/dev/serial/by-id/...") and a path given directly takes a slot.
class PortMap {
public:
    // Empty for an unassigned slot or a number outside 1-100.
    std::string DevicePath(int portNumber) const;
    void Assign(int portNumber, const std::string& path);
    // The slot already showing `path`, else the first unassigned slot from 53 up, which then gets
    // it; 0 when no slot is free.
    int SlotForPath(const std::string& path);
    // The first slot in `first`-`last` whose device does not exist (or that has none) gets
    // `path`; 0 when every one of them is taken.
    int AssignFreeSlot(const std::string& path, int first, int last);
    // Applies the "ports" group of the settings.
    void LoadOverrides(const ISettingsStore& settings);
    // Writes the slot's device into the "ports" group when it is not the slot's default, so a path
    // given once (--port /tmp/gps0) names the same device in the next run.
    void SaveOverride(ISettingsStore& settings, int portNumber) const;
    // "COM3", "3" or a device path → port number (a path takes a slot); 0 when it is none of them.
    int ParsePortArgument(const std::string& argument);
    // "COM3 (/dev/ttyUSB2)", with " *" appended when the device exists.
    std::string Describe(int portNumber) const;
    void ResetToDefaults();

private:
    static std::string DefaultPath(int portNumber);
    mutable std::mutex m_mutex;
    std::map<int, std::string> m_overrides;
};

// The process-wide map that CSerialPort::Open consults.
PortMap& GlobalPortMap();

}  // namespace orbilux
