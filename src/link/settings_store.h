#pragma once

#include <map>
#include <optional>
#include <string>

namespace orbilux {

// Key/value settings. Keys are "name" (the [General] group) or "group/name", as QSettings writes
// them, so the window and the CLI share one file.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    virtual std::optional<std::string> Get(const std::string& key) const = 0;
    virtual void Set(const std::string& key, const std::string& value) = 0;
    // Keys of one group ("ports" → "COM3", ...).
    virtual std::map<std::string, std::string> Group(const std::string& group) const = 0;
    // Writes pending changes; false when the store cannot be written.
    virtual bool Sync() = 0;
};

class MemorySettingsStore : public ISettingsStore {
public:
    std::optional<std::string> Get(const std::string& key) const override;
    void Set(const std::string& key, const std::string& value) override;
    std::map<std::string, std::string> Group(const std::string& group) const override;
    bool Sync() override { return true; }

protected:
    std::map<std::string, std::string> m_values;
};

// An INI file: [General] holds the plain keys, other groups their own section.
class IniSettingsStore : public MemorySettingsStore {
public:
    explicit IniSettingsStore(std::string path);
    bool Load();  // false when the file is missing or unreadable (the store starts empty)
    bool Sync() override;
    const std::string& Path() const { return m_path; }

    // $XDG_CONFIG_HOME/Norvane/GPS.conf, or ~/.config/Norvane/GPS.conf.
    static std::string DefaultPath();

private:
    std::string m_path;
};

}  // namespace orbilux
