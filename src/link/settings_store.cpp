#include "link/settings_store.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>

namespace orbilux {

namespace {

constexpr const char* kGeneral = "General";

// A settings line may hold a long firmware path; longer than this it is no settings file.
constexpr int kMaxLine = 64 * 1024;

char kInlineCommentPrefixes[] = ";";
char kStartCommentPrefixes[] = ";#";

// Debian's inih takes its options at run time. Lines grow on the heap, so a long path stays one
// line; an indented line is a setting of its own, not a continuation that would replace the value
// above it; and ";" after a blank starts a comment.
void ConfigureInih() {
    static std::once_flag once;
    std::call_once(once, [] {
        ini_use_stack = false;
        ini_allow_realloc = true;
        ini_max_line = kMaxLine;
        ini_allow_multiline = false;
        ini_allow_inline_comments = true;
        ini_inline_comment_prefixes = kInlineCommentPrefixes;
        ini_start_comment_prefixes = kStartCommentPrefixes;
        ini_allow_no_value = false;
    });
}

// The digit's value, or -1 when `c` is no hexadecimal digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

void AppendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | ((code >> 12) & 0x0F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A value in double quotes, as QSettings writes one with ";", "," or "=" in it, without its quotes
// and escapes; any other value as it stands.
std::string UnquoteValue(const std::string& value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return value;
    }
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] != '\\' || i + 2 >= value.size()) {
            out += value[i];
            continue;
        }
        const char code = value[++i];
        if (code == 'x' && HexValue(value[i + 1]) >= 0) {
            // As QSettings reads it: every hex digit that follows, one UTF-16 unit.
            unsigned long number = 0;
            while (i + 2 < value.size() && HexValue(value[i + 1]) >= 0) {
                number = (number * 16 + static_cast<unsigned long>(HexValue(value[++i]))) & 0xFFFF;
            }
            AppendUtf8(out, number);
        } else {
            out += code == 'n' ? '\n' : code == 'r' ? '\r' : code == 't' ? '\t' : code;
        }
    }
    return out;
}

// The value as a line of the file that both inih and QSettings read back unchanged: quoted when it
// holds a separator, a quote, a backslash, a control character or blanks at its ends; inside the
// quotes a blank before ";" is written "\x20", so that no reader takes the rest for a comment, and
// a hex digit after a "\x" escape is escaped too, so the escape ends where it should.
std::string QuoteValue(const std::string& value) {
    bool needsQuotes = !value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                                          value.front() == '\t' || value.back() == '\t');
    for (const char c : value) {
        needsQuotes = needsQuotes || c == ';' || c == ',' || c == '=' || c == '"' || c == '\\' ||
                      static_cast<unsigned char>(c) < 0x20;
    }
    if (!needsQuotes) {
        return value;
    }
    std::string out = "\"";
    bool afterHexEscape = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool beforeSemicolon = i + 1 < value.size() && value[i + 1] == ';';
        const bool hexEscape =
            (c == ' ' && beforeSemicolon) || (afterHexEscape && HexValue(c) >= 0) ||
            (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t');
        afterHexEscape = hexEscape;
        if (hexEscape) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
            out += escaped;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out + '"';
}

int StoreValue(void* user, const char* section, const char* name, const char* value) {
    auto& values = *static_cast<std::map<std::string, std::string>*>(user);
    const std::string group = section;
    const std::string key = group.empty() || group == kGeneral ? name : group + "/" + name;
    values[key] = UnquoteValue(value);
    return 1;
}

// The file that a write replaces: the target of a symbolic link, so the link stays.
std::filesystem::path WriteTarget(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) {
        return path;
    }
    const auto target = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path) : target;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void ISettingsStore::WarnUnusable(const std::string& key, const std::string& problem,
                                  const std::string& fallback) const {
    Warn("orbilux: " + Source() + ": " + key + "=" + Get(key).value_or("") + " " + problem +
         "; using " + fallback);
}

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

void MemorySettingsStore::Warn(const std::string& text) const {
    m_warnings.push_back(text);
    if (m_sink) {
        m_sink(text);
    }
}

IniSettingsStore::IniSettingsStore(std::string path) : m_path(std::move(path)) {
    SetWarningSink([](const std::string& text) { std::cerr << text << '\n'; });
}

bool IniSettingsStore::Load() {
    ConfigureInih();
    FILE* file = std::fopen(m_path.c_str(), "re");
    if (!file) {
        return false;
    }
    const int result = ini_parse_file(file, StoreValue, &m_values);
    std::fclose(file);
    if (result > 0) {
        Warn("orbilux: " + m_path + ": line " + std::to_string(result) +
             " is no setting (name=value or [group]); skipped");
    }
    return result >= 0;
}

bool IniSettingsStore::Sync() {
    // [General] first, as QSettings writes it; the other groups follow by name.
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::map<std::string, std::string> general;
    for (const auto& [key, value] : m_values) {
        const auto slash = key.find('/');
        if (slash == std::string::npos) {
            general[key] = value;
        } else {
            groups[key.substr(0, slash)][key.substr(slash + 1)] = value;
        }
    }
    std::ostringstream out;
    const auto writeGroup = [&out](const std::string& name, const auto& values) {
        out << '[' << name << "]\n";
        for (const auto& [key, value] : values) {
            out << key << '=' << QuoteValue(value) << '\n';
        }
        out << '\n';
    };
    if (!general.empty()) {
        writeGroup(kGeneral, general);
    }
    for (const auto& [name, values] : groups) {
        writeGroup(name, values);
    }

    const std::filesystem::path target = WriteTarget(m_path);
    std::error_code error;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), error);
    }
    // A new file beside the old one, renamed over it: a crash, a full disk or a second program
    // saving at the same moment never leaves half a settings file.
    std::string temporary = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    const bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, out.str()) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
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
