#include "cli/arguments.h"

#include <algorithm>
#include <utility>

namespace orbilux::cli {

namespace {

bool IsOption(const std::string& arg) {
    return arg.rfind("--", 0) == 0;
}

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const std::string& name) {
    const auto found =
        std::find_if(options.begin(), options.end(),
                     [&name](const OptionSpec& option) { return option.name == name; });
    return found == options.end() ? nullptr : &*found;
}

bool HasForms(const ArgumentSpec& spec) {
    return !spec.words.empty() && !spec.words.front().forms.empty();
}

// The form given, or "" while none is (or the command has none).
std::string FormOf(const ArgumentSpec& spec, const Arguments& args) {
    return HasForms(spec) && !args.Words().empty() ? args.Words().front() : std::string();
}

bool IsFormOf(const ArgumentSpec& spec, const std::string& arg) {
    const auto& forms = spec.words.front().forms;
    return std::find(forms.begin(), forms.end(), arg) != forms.end();
}

// "[--utc YYYY-MM-DDTHH:MM:SS] [--lat DEG]" for the options `form` takes.
std::string OptionsSynopsis(const ArgumentSpec& spec, const std::string& form) {
    std::string text;
    for (const OptionSpec& option : spec.options) {
        if (option.form.empty() || option.form == form) {
            text += " [" + option.name + (option.value.empty() ? "" : " " + option.value) + "]";
        }
    }
    return text;
}

}  // namespace

std::optional<std::string> Arguments::Value(const std::string& option) const {
    const auto found = std::find_if(m_options.rbegin(), m_options.rend(),
                                    [&option](const auto& given) { return given.first == option; });
    return found == m_options.rend() ? std::nullopt : std::optional(found->second);
}

void Arguments::AddOption(const std::string& option, const std::string& value) {
    m_options.emplace_back(option, value);
}

std::string FormName(const std::string& command, const ArgumentSpec& spec, const Arguments& args) {
    const std::string form = FormOf(spec, args);
    return form.empty() ? command : command + " " + form;
}

std::vector<std::string> SynopsisLines(const std::string& command, const ArgumentSpec& spec) {
    std::string words;
    for (size_t i = HasForms(spec) ? 1 : 0; i < spec.words.size(); ++i) {
        words += " " + spec.words[i].name;
    }
    if (!HasForms(spec)) {
        return {command + words + OptionsSynopsis(spec, "")};
    }
    // Forms that take the same options share a line, in the order the forms are listed.
    std::vector<std::pair<std::string, std::string>> lines;  // forms, options
    for (const std::string& form : spec.words.front().forms) {
        const std::string options = OptionsSynopsis(spec, form);
        const auto same = std::find_if(lines.begin(), lines.end(), [&options](const auto& line) {
            return line.second == options;
        });
        if (same == lines.end()) {
            lines.emplace_back(form, options);
        } else {
            same->first += "|" + form;
        }
    }
    std::vector<std::string> synopsis;
    for (const auto& [forms, options] : lines) {
        synopsis.push_back(command + " " + forms + words + options);
    }
    return synopsis;
}

std::optional<ArgumentError> ParseCommandLine(const std::vector<std::string>& args,
                                              const std::vector<OptionSpec>& global,
                                              const CommandSpecs& specOf, CommandLine& line) {
    using Kind = ArgumentError::Kind;
    std::optional<ArgumentError> refused;  // the command's first error, reported at the end
    bool firstOfCommand = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool valueFollows = i + 1 < args.size() && !IsOption(args[i + 1]);
        if (IsHelp(arg)) {
            line.help = true;
            return std::nullopt;
        }
        if (const OptionSpec* option = FindOption(global, arg)) {
            if (!option->value.empty() && !valueFollows) {
                return ArgumentError{
                    .kind = Kind::NoValue, .arg = arg, .global = true, .value = option->value};
            }
            const std::string value = option->value.empty() ? std::string() : args[++i];
            if (option->take && !option->take(value)) {
                return ArgumentError{.kind = Kind::BadValue, .arg = arg, .global = true};
            }
            continue;
        }
        if (!line.spec) {
            line.spec = IsOption(arg) ? nullptr : specOf(arg);
            if (!line.spec) {
                return ArgumentError{.kind = Kind::Unknown, .arg = arg};
            }
            line.command = arg;
            continue;
        }
        const ArgumentSpec& spec = *line.spec;
        const bool first = std::exchange(firstOfCommand, false);
        // After a refusal only the global options still count.
        if (refused) {
            continue;
        }
        if (first && HasForms(spec) && (IsOption(arg) || !IsFormOf(spec, arg))) {
            refused = {.kind = Kind::Missing, .arg = arg, .word = &spec.words.front()};
            continue;
        }
        if (!IsOption(arg)) {
            if (line.args.Words().size() == spec.words.size()) {
                refused = {.kind = Kind::NotTaken, .arg = arg};
            } else {
                line.args.AddWord(arg);
            }
            continue;
        }
        const OptionSpec* option = FindOption(spec.options, arg);
        if (!option || (!option->form.empty() && option->form != FormOf(spec, line.args))) {
            refused = {.kind = Kind::NotTaken, .arg = arg};
        } else if (option->value.empty()) {
            line.args.AddOption(arg, {});
        } else if (!valueFollows) {
            refused = {.kind = Kind::NoValue, .arg = arg, .value = option->value};
        } else {
            line.args.AddOption(arg, args[++i]);
        }
    }
    if (refused) {
        return refused;
    }
    if (line.spec && line.args.Words().size() < line.spec->words.size()) {
        const WordSpec& missing = line.spec->words[line.args.Words().size()];
        return ArgumentError{.kind = Kind::Missing, .word = &missing};
    }
    return std::nullopt;
}

}  // namespace orbilux::cli
