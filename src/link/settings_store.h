#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
    // Tells the user about a stored value that cannot be used; `text` names the key.
    virtual void Warn(const std::string& text) const = 0;

    // "orbilux: FILE: baudrate=abc is not a number; using 4800".
    void WarnUnusable(const std::string& key, const std::string& problem,
                      const std::string& fallback) const;

protected:
    // Where the values come from, as the warnings name it (the file's path).
    virtual std::string Source() const = 0;
};

using SettingsWarningSink = std::function<void(const std::string&)>;

// Keeps every warning (tests read them back) and passes it to the sink, if one is set.
class MemorySettingsStore : public ISettingsStore {
public:
    std::optional<std::string> Get(const std::string& key) const override;
    void Set(const std::string& key, const std::string& value) override;
    std::map<std::string, std::string> Group(const std::string& group) const override;
    bool Sync() override { return true; }
    void Warn(const std::string& text) const override;

    const std::vector<std::string>& Warnings() const { return m_warnings; }
    void SetWarningSink(SettingsWarningSink sink) { m_sink = std::move(sink); }

protected:
    std::string Source() const override { return "settings"; }

    std::map<std::string, std::string> m_values;

private:
    mutable std::vector<std::string> m_warnings;
    SettingsWarningSink m_sink;
};

// An INI file: [General] holds the plain keys, other groups their own section. Reading goes
// through inih, so "; comments" after a value and whole-line ";" or "#" comments are allowed;
// writing is ours and drops comments, as QSettings does. Warnings go to stderr unless a sink is
// set.
class IniSettingsStore : public MemorySettingsStore {
public:
    explicit IniSettingsStore(std::string path);
    // False when the file is missing or unreadable (the store starts empty). Lines that are no
    // setting are skipped with a warning naming the first of them.
    bool Load();
    bool Sync() override;
    const std::string& Path() const { return m_path; }

    // $XDG_CONFIG_HOME/Norvane/GPS.conf, or ~/.config/Norvane/GPS.conf.
    static std::string DefaultPath();

protected:
    std::string Source() const override { return m_path; }

private:
    std::string m_path;
};

}  // namespace orbilux
