#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orbilux::cli {

// One option: a flag ("--status") or an option followed by its value ("--seconds N"). Values never
// start with "--", so a forgotten value never swallows the next option. Several forms may take
// an option of the same name: one row per form.
struct OptionSyntax {
    std::string name{};
    // The value's name in the synopsis ("N"); empty for a flag.
    std::string value{};
    // Only this form of the command takes it ("warm": restart warm); empty: every form.
    std::string form{};
    // Shown without brackets in the synopsis; the command itself refuses to run without it.
    bool required = false;
    // Takes the value as it is read; false after saying what is wrong with it (global options).
    std::function<bool(const std::string&)> take{};
};

// One word after the command; every word must be given.
struct WordSyntax {
    // Its name in the synopsis ("IMAGE").
    std::string name{};
    // What the command needs without it: "firmware needs the image file."
    std::string needs{};
    // Not empty: the word names the command's form, comes first and is one of these.
    std::vector<std::string> forms{};
    // Only this form of the command takes it ("datum": config datum INDEX); empty: every form.
    std::string form{};
    // The form may be left out ("scan" is "scan auto"); the command picks its default. A word
    // that names no form may be left out too ("scatter --live" has no FILE); the command checks.
    bool optional = false;
    // The last word only: given once or more ("INPUT...").
    bool repeats = false;
};

// What a command takes; its synopsis is printed from this too.
struct CommandSyntax {
    std::vector<OptionSyntax> options{};
    std::vector<WordSyntax> words{};
};

// A command's arguments as given. A repeated option counts with its last value.
class Arguments {
public:
    bool Has(const std::string& option) const { return Value(option).has_value(); }
    std::optional<std::string> Value(const std::string& option) const;
    const std::vector<std::string>& Words() const { return m_words; }

    void AddOption(const std::string& option, const std::string& value);
    void AddWord(const std::string& word) { m_words.push_back(word); }

private:
    std::vector<std::pair<std::string, std::string>> m_options;
    std::vector<std::string> m_words;
};

// "restart hot" once the form is given, else "restart": who refuses an argument.
std::string FormName(const std::string& command, const CommandSyntax& syntax,
                     const Arguments& args);

// The synopsis lines of a command, one per set of forms that take the same options:
// "restart hot|cold [--utc YYYY-MM-DDTHH:MM:SS]", "restart warm [--utc ...] [--lat DEG] ...".
std::vector<std::string> SynopsisLines(const std::string& command, const CommandSyntax& syntax);

struct CommandLine {
    std::string command;  // empty: none given
    const CommandSyntax* syntax = nullptr;
    Arguments args;
    // --help or -h: the command's own help once a command was named, else the program's.
    bool help = false;
    // --version before any command.
    bool version = false;
};

struct ArgumentError {
    enum class Kind {
        Unknown,   // an option or command the program does not know, before any command
        NoValue,   // an option without its value
        BadValue,  // a global option's value, refused (and reported) by its take
        NotTaken,  // an option or word the command does not take
        Missing,   // a word the command needs is missing, or not one of its forms
    };
    Kind kind{};
    std::string arg{};
    bool global = false;               // the option is a global one
    std::string value{};               // NoValue: the value's name
    const WordSyntax* word = nullptr;  // Missing: the word
};

// The one parser of orbilux-cli: the global options anywhere, the first other word as the command
// (`syntaxOf` gives its syntax, nullptr when there is none), the rest by that syntax. Errors in the
// global options stop at once; the command's own wait until every global option is read, so a bad
// port is reported first wherever it stands.
using CommandSyntaxes = std::function<const CommandSyntax*(const std::string&)>;
std::optional<ArgumentError> ParseCommandLine(const std::vector<std::string>& args,
                                              const std::vector<OptionSyntax>& global,
                                              const CommandSyntaxes& syntaxOf, CommandLine& line);

}  // namespace orbilux::cli
