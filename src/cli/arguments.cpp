/*
 * Reads a program's arguments against tables describing its commands, and builds usage lines from
 * the same tables. A command may have forms, named by its first word, and the form decides which
 * further words and options apply; parser and usage text pick those words through one helper.
 * Parsing goes left to right: global options before or after the command name, then the command's
 * own words and options, collected into the caller's command line. An error in the command's own
 * arguments is held back until the end, while help, version and global errors stop the parse at
 * once.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <utility>

namespace orbilux::cli {

namespace {

// Only a leading "--" counts, so a negative number such as "-33.9" passes as a word or an option's
// value.
bool IsOption(const std::string& arg) {
    return arg.rfind("--", 0) == 0;
}

bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

// The result points into `options`, so it holds only as long as that vector is left unchanged.
const OptionSyntax* FindOption(const std::vector<OptionSyntax>& options, const std::string& name) {
    const auto found =
        std::find_if(options.begin(), options.end(),
                     [&name](const OptionSyntax& option) { return option.name == name; });
    return found == options.end() ? nullptr : &*found;
}

// The option `name` as `form` takes it; nullptr when that form takes none.
const OptionSyntax* FindOptionOfForm(const std::vector<OptionSyntax>& options,
                                     const std::string& name, const std::string& form) {
    // The first match wins. One name may be listed several times for different forms, each with
    // its own value; an entry with an empty form suits them all.
    const auto found = std::find_if(options.begin(), options.end(), [&](const OptionSyntax& o) {
        return o.name == name && (o.form.empty() || o.form == form);
    });
    return found == options.end() ? nullptr : &*found;
}

// Only the first word of the syntax can carry forms.
bool HasForms(const CommandSyntax& syntax) {
    return !syntax.words.empty() && !syntax.words.front().forms.empty();
}

// The form given, or "" while none is (or the command has none).
std::string FormOf(const CommandSyntax& syntax, const Arguments& args) {
    return HasForms(syntax) && !args.Words().empty() ? args.Words().front() : std::string();
}

bool FormIsOptional(const CommandSyntax& syntax) {
    return HasForms(syntax) && syntax.words.front().optional;
}

// Call only when HasForms is true, as the first word is read unchecked.
bool IsFormOf(const CommandSyntax& syntax, const std::string& arg) {
    const auto& forms = syntax.words.front().forms;
    return std::find(forms.begin(), forms.end(), arg) != forms.end();
}

// The words `form` takes after the form word (all words when the command has no forms).
std::vector<const WordSyntax*> WordsOf(const CommandSyntax& syntax, const std::string& form) {
    std::vector<const WordSyntax*> words;
    // The form word at index 0 is skipped. Table order is kept because the parser matches words by
    // position.
    for (size_t i = HasForms(syntax) ? 1 : 0; i < syntax.words.size(); ++i) {
        if (syntax.words[i].form.empty() || syntax.words[i].form == form) {
            words.push_back(&syntax.words[i]);
        }
    }
    return words;
}

// " INDEX|NAME": the names of the words `form` takes.
std::string WordsSynopsis(const CommandSyntax& syntax, const std::string& form) {
    std::string text;
    for (const WordSyntax* word : WordsOf(syntax, form)) {
        const std::string shown = word->name + (word->repeats ? "..." : "");
        text += word->optional ? " [" + shown + "]" : " " + shown;
    }
    return text;
}

// "[--utc YYYY-MM-DDTHH:MM:SS] [--lat DEG]" for the options `form` takes.
std::string OptionsSynopsis(const CommandSyntax& syntax, const std::string& form) {
    std::string text;
    for (const OptionSyntax& option : syntax.options) {
        if (option.form.empty() || option.form == form) {
            const std::string usage =
                option.name + (option.value.empty() ? "" : " " + option.value);
            // Each piece brings its own leading space, so the texts join without separators and an
            // empty one leaves no gap.
            text += option.required ? " " + usage : " [" + usage + "]";
        }
    }
    return text;
}

}  // namespace

std::optional<std::string> Arguments::Value(const std::string& option) const {
    // Searching from the back makes the last of repeated options win: "--lat 1 --lat 2" gives "2".
    // An option without a value gives an empty string, which still differs from nullopt.
    const auto found = std::find_if(m_options.rbegin(), m_options.rend(),
                                    [&option](const auto& given) { return given.first == option; });
    return found == m_options.rend() ? std::nullopt : std::optional(found->second);
}

void Arguments::AddOption(const std::string& option, const std::string& value) {
    m_options.emplace_back(option, value);
}

// A refused form word is not added to the arguments, so an error about it names the command alone.
std::string FormName(const std::string& command, const CommandSyntax& syntax,
                     const Arguments& args) {
    const std::string form = FormOf(syntax, args);
    return form.empty() ? command : command + " " + form;
}

std::vector<std::string> SynopsisLines(const std::string& command, const CommandSyntax& syntax) {
    if (!HasForms(syntax)) {
        return {command + WordsSynopsis(syntax, "") + OptionsSynopsis(syntax, "")};
    }
    // Forms that take the same words and options share a line, in the order the forms are listed.
    std::vector<std::pair<std::string, std::string>> lines;  // forms, what follows them
    for (const std::string& form : syntax.words.front().forms) {
        const std::string rest = WordsSynopsis(syntax, form) + OptionsSynopsis(syntax, form);
        // A linear search keeps the listing order, which a sorted map would lose. If forms a and c
        // take the same arguments and b differs, the lines are "a|c" and then "b".
        const auto same = std::find_if(lines.begin(), lines.end(),
                                       [&rest](const auto& line) { return line.second == rest; });
        if (same == lines.end()) {
            lines.emplace_back(form, rest);
        } else {
            same->first += "|" + form;
        }
    }
    std::vector<std::string> synopsis;
    for (const auto& [forms, rest] : lines) {
        const std::string shown = FormIsOptional(syntax) ? "[" + forms + "]" : forms;
        synopsis.push_back(command + " " + shown + rest);
    }
    return synopsis;
}

// Expects a fresh `line`, which is filled as arguments are read and so keeps what was accepted
// before an error. Words named in an error point into the command's syntax, which must outlive it.
std::optional<ArgumentError> ParseCommandLine(const std::vector<std::string>& args,
                                              const std::vector<OptionSyntax>& global,
                                              const CommandSyntaxes& syntaxOf, CommandLine& line) {
    using Kind = ArgumentError::Kind;
    std::optional<ArgumentError> refused;  // the command's first error, reported at the end
    bool firstOfCommand = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Another "--" argument is not taken as a value, so a forgotten value is reported instead
        // of swallowing the next option.
        const bool valueFollows = i + 1 < args.size() && !IsOption(args[i + 1]);
        if (IsHelp(arg)) {
            line.help = true;
            return std::nullopt;
        }
        // After a command name, "--version" is looked up like other options.
        if (arg == "--version" && line.command.empty()) {
            line.version = true;
            return std::nullopt;
        }
        // Looked up ahead of the command's options, so a global option hides a command option of
        // the same name.
        if (const OptionSyntax* option = FindOption(global, arg)) {
            if (!option->value.empty() && !valueFollows) {
                return ArgumentError{
                    .kind = Kind::NoValue, .arg = arg, .global = true, .value = option->value};
            }
            // Stepping `i` past the value keeps it from being read as a command or word. An option
            // without a value hands `take` an empty string.
            const std::string value = option->value.empty() ? std::string() : args[++i];
            if (option->take && !option->take(value)) {
                return ArgumentError{.kind = Kind::BadValue, .arg = arg, .global = true};
            }
            continue;
        }
        if (!line.syntax) {
            line.syntax = IsOption(arg) ? nullptr : syntaxOf(arg);
            if (!line.syntax) {
                return ArgumentError{.kind = Kind::Unknown, .arg = arg};
            }
            line.command = arg;
            continue;
        }
        const CommandSyntax& syntax = *line.syntax;
        // Cleared by the command's first argument, word or option; global options never get here
        // and so do not count.
        const bool first = std::exchange(firstOfCommand, false);
        // After a refusal only the global options still count.
        if (refused) {
            continue;
        }
        // An option in first place means that an optional form was omitted; a word there must
        // still be one of the forms.
        const bool formLeftOut = FormIsOptional(syntax) && IsOption(arg);
        if (first && HasForms(syntax) && !formLeftOut &&
            (IsOption(arg) || !IsFormOf(syntax, arg))) {
            refused = {.kind = Kind::Missing, .arg = arg, .word = &syntax.words.front()};
            continue;
        }
        const std::string form = FormOf(syntax, line.args);
        if (!IsOption(arg)) {
            // The form word itself, then the words that form takes.
            const auto words = WordsOf(syntax, form);
            // The extra one makes room for the form word: a form with two words accepts three in
            // all, and a fourth is refused unless the last word repeats.
            const size_t taken = words.size() + (HasForms(syntax) ? 1 : 0);
            const bool repeats = !words.empty() && words.back()->repeats;
            if (line.args.Words().size() >= taken && !repeats) {
                refused = {.kind = Kind::NotTaken, .arg = arg};
            } else {
                line.args.AddWord(arg);
            }
            continue;
        }
        // The form comes from the words read so far, so an option belonging to one form must come
        // after the form word.
        const OptionSyntax* option = FindOptionOfForm(syntax.options, arg, form);
        if (!option) {
            refused = {.kind = Kind::NotTaken, .arg = arg};
        } else if (option->value.empty()) {
            line.args.AddOption(arg, {});
        } else if (!valueFollows) {
            refused = {.kind = Kind::NoValue, .arg = arg, .value = option->value};
        } else {
            line.args.AddOption(arg, args[++i]);
        }
    }
    // Waiting until here lets a later "--help" win over the command's error.
    if (refused) {
        return refused;
    }
    // Without a command the result is still no error, and the caller sees an empty `line.command`.
    if (line.syntax) {
        const CommandSyntax& syntax = *line.syntax;
        const size_t given = line.args.Words().size();
        if (HasForms(syntax) && given == 0) {
            // A form left out takes no words of its own.
            return FormIsOptional(syntax)
                       ? std::nullopt
                       : std::optional(
                             ArgumentError{.kind = Kind::Missing, .word = &syntax.words.front()});
        }
        const auto words = WordsOf(syntax, FormOf(syntax, line.args));
        // Cannot wrap below zero, since a command with forms and no words returned above. With a
        // form and one word given, `taken` is 1, so the form's second word is the first one
        // unfilled.
        const size_t taken = given - (HasForms(syntax) ? 1 : 0);
        // Checking just the first unfilled word suffices while required words are listed before
        // optional ones. The size test comes first because repeated words can push `taken` past
        // the end.
        if (taken < words.size() && !words[taken]->optional) {
            return ArgumentError{.kind = Kind::Missing, .word = words[taken]};
        }
    }
    return std::nullopt;
}

}  // namespace orbilux::cli
