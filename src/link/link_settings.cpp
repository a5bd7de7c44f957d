#include <charconv>
#include <filesystem>

#include "link/baud_rates.h"
#include "link/link_controller.h"
#include "link/port_map.h"

namespace orbilux {

namespace {

// The integer stored under `key`, or `fallback` when it is missing or not a number.
int ReadInt(const ISettingsStore& settings, const char* key, int fallback) {
    const auto text = settings.Get(key);
    if (!text) {
        return fallback;
    }
    int value = fallback;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    return error == std::errc() && end == text->data() + text->size() ? value : fallback;
}

std::string DefaultFirmwarePath() {
    std::error_code error;
    const auto directory = std::filesystem::current_path(error);
    return (error ? std::string(".") : directory.string()) + "/prom.bin";
}

}  // namespace

void LinkController::LoadLinkSettings() {
    const int port = ReadInt(m_settings, "comport", 0) + 1;
    m_portNumber = port >= 1 && port <= kMaxPortNumber ? port : 1;
    const int baud = ReadInt(m_settings, "baudrate", 0);
    m_baudIndex = IsValidBaudIndex(baud) ? baud : 0;
    m_firmwarePath = m_settings.Get("firmware").value_or("");
    if (m_firmwarePath.empty()) {
        m_firmwarePath = DefaultFirmwarePath();
    }
    GlobalPortMap().LoadOverrides(m_settings);
    m_ui.SetFirmwarePath(m_firmwarePath);
    m_ui.SelectPort(LinkPage::View, m_portNumber);
    m_ui.SelectBaud(LinkPage::View, m_baudIndex);
    m_logFilter = LogFilterSettings{};
}

void LinkController::SaveLinkSettings() {
    m_settings.Set("comport", std::to_string(m_portNumber - 1));
    m_settings.Set("baudrate", std::to_string(m_baudIndex));
    m_settings.Sync();
}

void LinkController::SetFirmwarePath(const std::string& path) {
    m_firmwarePath = path;
    m_settings.Set("firmware", path);
    m_settings.Sync();
}

}  // namespace orbilux
