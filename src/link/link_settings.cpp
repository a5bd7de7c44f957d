#include <charconv>
#include <filesystem>

#include "link/baud_rates.h"
#include "link/link_controller.h"
#include "link/port_map.h"

namespace orbilux {

namespace {

// A stored index and what to say when it cannot be used.
struct IndexSetting {
    const char* key;
    int count;          // valid values are 0 .. count - 1
    const char* range;  // what they mean, for the warning
    const char* usedInstead;
};

constexpr IndexSetting kPortSetting{"comport", kMaxPortNumber, "0-99 for COM1-COM100", "COM1"};
constexpr const char* kReconnectKey = "reconnect";

constexpr IndexSetting kBaudSetting{"baudrate", static_cast<int>(kBaudRates.size()),
                                    "0-5 for 4800-115200 bit/s", "4800 bit/s"};

// The index stored under the setting's key; 0, with a warning naming the key and the file, when
// something unusable is stored there. Missing or empty means not saved yet, which is no fault.
int ReadIndex(const ISettingsStore& settings, const IndexSetting& setting) {
    const auto text = settings.Get(setting.key);
    if (!text || text->empty()) {
        return 0;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
        settings.WarnUnusable(setting.key, "is not a number", setting.usedInstead);
        return 0;
    }
    if (value < 0 || value >= setting.count) {
        settings.WarnUnusable(setting.key, std::string("is out of range (") + setting.range + ")",
                              setting.usedInstead);
        return 0;
    }
    return value;
}

// "reconnect": true or false as QSettings writes a bool; missing or empty means on.
bool ReadReconnect(const ISettingsStore& settings) {
    const auto text = settings.Get(kReconnectKey);
    if (!text || text->empty() || *text == "true") {
        return true;
    }
    if (*text == "false") {
        return false;
    }
    settings.WarnUnusable(kReconnectKey, "is not true or false", "true");
    return true;
}

std::string DefaultFirmwarePath() {
    std::error_code error;
    const auto directory = std::filesystem::current_path(error);
    return (error ? std::string(".") : directory.string()) + "/prom.bin";
}

}  // namespace

void LinkController::LoadLinkSettings() {
    m_portNumber = ReadIndex(m_settings, kPortSetting) + 1;
    m_baudIndex = ReadIndex(m_settings, kBaudSetting);
    m_firmwarePath = m_settings.Get("firmware").value_or("");
    if (m_firmwarePath.empty()) {
        m_firmwarePath = DefaultFirmwarePath();
    }
    GlobalPortMap().LoadOverrides(m_settings);
    m_reconnect = ReadReconnect(m_settings);
    m_ui.SetFirmwarePath(m_firmwarePath);
    m_ui.SelectPort(LinkPage::View, m_portNumber);
    m_ui.SelectBaud(LinkPage::View, m_baudIndex);
}

void LinkController::SaveLinkSettings() {
    m_settings.Set("comport", std::to_string(m_portNumber - 1));
    m_settings.Set("baudrate", std::to_string(m_baudIndex));
    GlobalPortMap().SaveOverride(m_settings, m_portNumber);
    m_settings.Sync();
}

void LinkController::SaveReconnectSetting(bool on) {
    m_reconnect = on;
    m_settings.Set(kReconnectKey, on ? "true" : "false");
    m_settings.Sync();
}

void LinkController::SetFirmwarePath(const std::string& path) {
    m_firmwarePath = path;
    m_settings.Set("firmware", path);
    m_settings.Sync();
}

}  // namespace orbilux
