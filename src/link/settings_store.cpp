#include "link/settings_store.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orbilux {

namespace {

constexpr const char* kGeneral = "General";

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> MemorySettingsStore::Get(const std::string& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return std::nullopt;
    }
    return it->second;
}

void MemorySettingsStore::Set(const std::string& key, const std::string& value) {
    m_values[key] = value;
}

std::map<std::string, std::string> MemorySettingsStore::Group(const std::string& group) const {
    std::map<std::string, std::string> result;
    const std::string prefix = group + "/";
    for (const auto& [key, value] : m_values) {
        if (key.rfind(prefix, 0) == 0) {
            result[key.substr(prefix.size())] = value;
        }
    }
    return result;
}

IniSettingsStore::IniSettingsStore(std::string path) : m_path(std::move(path)) {}

bool IniSettingsStore::Load() {
    std::ifstream in(m_path);
    if (!in) {
        return false;
    }
    std::string line;
    std::string section = kGeneral;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string name = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        m_values[section == kGeneral ? name : section + "/" + name] = value;
    }
    return true;
}

bool IniSettingsStore::Sync() {
    std::map<std::string, std::map<std::string, std::string>> sections;
    for (const auto& [key, value] : m_values) {
        const auto slash = key.find('/');
        if (slash == std::string::npos) {
            sections[kGeneral][key] = value;
        } else {
            sections[key.substr(0, slash)][key.substr(slash + 1)] = value;
        }
    }
    std::ostringstream out;
    for (const auto& [section, values] : sections) {
        out << '[' << section << "]\n";
        for (const auto& [name, value] : values) {
            out << name << '=' << value << '\n';
        }
        out << '\n';
    }
    std::error_code error;
    const auto parent = std::filesystem::path(m_path).parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, error);
    }
    // Write beside the file and rename, so a crash never leaves half a settings file.
    const std::string temporary = m_path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::trunc);
        if (!file || !(file << out.str()) || !file.flush()) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, m_path, error);
    return !error;
}

std::string IniSettingsStore::DefaultPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = ".";
    }
    return base + "/Norvane/GPS.conf";
}

}  // namespace orbilux
