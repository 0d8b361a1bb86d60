// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/completions.h"

#include <vector>

#include "cli/command_registry.h"

namespace tavrin::cli {

namespace {

enum class ValueKind { none, text, file, folder, choices };

// What an option's value is: a file or folder (completed by file names), one of the values its
// value name lists ("v1|v2"), or a free text.
ValueKind kindOf(const OptionSpec& o, std::vector<std::string>* choices = nullptr) {
    if (o.valueName.empty())
        return ValueKind::none;
    if (o.valueName == "DIR")
        return ValueKind::folder;
    if (o.valueName == "FILE" || o.valueName.rfind("FILE.", 0) == 0 || o.name == "output" ||
        o.name == "file" || o.name == "image" || o.name == "settings")
        return ValueKind::file;
    if (o.valueName.find('|') != std::string::npos) {
        std::vector<std::string> parts;
        std::string part;
        for (char c : o.valueName + "|") {
            if (c == '|') {
                if (part.empty())
                    return ValueKind::text;
                parts.push_back(part);
                part.clear();
            } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
                part += c;
            } else {
                return ValueKind::text;
            }
        }
        if (choices)
            *choices = parts;
        return ValueKind::choices;
    }
    return ValueKind::text;
}

std::vector<OptionSpec> optionsOf(const Command& c) {
    std::vector<OptionSpec> all = c.options;
    if (c.takesPaths) {
        all.insert(all.end(), CommonOptions().begin(), CommonOptions().end());
    } else {
        for (const OptionSpec& o : CommonOptions())
            if (o.name == "help")
                all.push_back(o);
    }
    return all;
}

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (size_t k = 0; k < parts.size(); ++k)
        out += (k ? sep : "") + parts[k];
    return out;
}

// A text inside single quotes of a shell script.
std::string singleQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

const OptionSpec kSettings{"settings", "FILE", "read the settings from FILE instead of setup.ini"};

std::string bashScript() {
    std::vector<std::string> names;
    for (const Command* c : Commands())
        names.push_back(c->name);
    std::string s =
        "# bash completion for tavrin-cli (made by tavrin-cli --completions bash)\n"
        "_tavrin_cli() {\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "    local cmd=\"\" i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        case \"${COMP_WORDS[i]}\" in\n"
        "            --settings) ((i++)) ;;\n"
        "            -*) ;;\n"
        "            *) cmd=\"${COMP_WORDS[i]}\"; break ;;\n"
        "        esac\n"
        "    done\n"
        "    if [[ -z $cmd ]]; then\n"
        "        if [[ $prev == --settings ]]; then\n"
        "            compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\")); return\n"
        "        fi\n"
        "        COMPREPLY=($(compgen -W \"--settings --help --version " +
        join(names, " ") +
        "\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    local opts=\"\"\n"
        "    case \"$cmd\" in\n";
    for (const Command* c : Commands()) {
        const std::vector<OptionSpec> options = optionsOf(*c);
        s += "    " + c->name + ")\n        case \"$prev\" in\n";
        for (const OptionSpec& o : options) {
            std::vector<std::string> choices;
            switch (kindOf(o, &choices)) {
            case ValueKind::choices:
                s += "            --" + o.name + ") COMPREPLY=($(compgen -W \"" +
                     join(choices, " ") + "\" -- \"$cur\")); return ;;\n";
                break;
            case ValueKind::file:
                s += "            --" + o.name +
                     ") compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
                break;
            case ValueKind::folder:
                s += "            --" + o.name +
                     ") compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
                break;
            case ValueKind::text:
                s += "            --" + o.name + ") return ;;\n";
                break;
            case ValueKind::none:
                break;
            }
        }
        std::vector<std::string> flags;
        for (const OptionSpec& o : options)
            flags.push_back("--" + o.name);
        s += "        esac\n        opts=\"" + join(flags, " ") + "\" ;;\n";
    }
    s += "    esac\n"
         "    if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
         "    else\n"
         "        compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "    fi\n"
         "}\n"
         "complete -F _tavrin_cli tavrin-cli\n";
    return s;
}

// A description inside an _arguments item: no brackets or colons, which zsh reads there.
std::string zshText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '[')
            out += '(';
        else if (c == ']')
            out += ')';
        else if (c == ':')
            out += ',';
        else
            out += c;
    }
    return out;
}

std::string zshOption(const OptionSpec& o) {
    std::string item = "--" + o.name;
    std::vector<std::string> choices;
    const ValueKind kind = kindOf(o, &choices);
    if (kind != ValueKind::none)
        item += "=";
    item += "[" + zshText(o.help) + "]";
    switch (kind) {
    case ValueKind::choices:
        item += ":" + zshText(o.valueName) + ":(" + join(choices, " ") + ")";
        break;
    case ValueKind::file:
        item += ":" + zshText(o.valueName) + ":_files";
        break;
    case ValueKind::folder:
        item += ":" + zshText(o.valueName) + ":_files -/";
        break;
    case ValueKind::text:
        item += ":" + zshText(o.valueName) + ": ";
        break;
    case ValueKind::none:
        break;
    }
    return singleQuoted(item);
}

std::string zshScript() {
    std::string s = "#compdef tavrin-cli\n"
                    "# zsh completion for tavrin-cli (made by tavrin-cli --completions zsh)\n"
                    "_tavrin-cli() {\n"
                    "    local curcontext=\"$curcontext\" state line\n"
                    "    local -a commands\n"
                    "    commands=(\n";
    for (const Command* c : Commands())
        s += "        " + singleQuoted(c->name + ":" + zshText(c->summary)) + "\n";
    s += "    )\n"
         "    _arguments -C \\\n"
         "        " +
         zshOption(kSettings) +
         " \\\n"
         "        '(- *)'{-h,--help}'[show the help]' \\\n"
         "        '(- *)'{-V,--version}'[show the version and the licence]' \\\n"
         "        '1:command:->command' \\\n"
         "        '*::argument:->args'\n"
         "    case $state in\n"
         "    command) _describe -t commands 'tavrin-cli command' commands ;;\n"
         "    args)\n"
         "        case $line[1] in\n";
    for (const Command* c : Commands()) {
        s += "        " + c->name + ")\n            _arguments";
        for (const OptionSpec& o : optionsOf(*c))
            s += " \\\n                " + zshOption(o);
        if (c->takesPaths)
            s += " \\\n                '*:file:_files'";
        s += " ;;\n";
    }
    s += "        esac ;;\n"
         "    esac\n"
         "}\n"
         "_tavrin-cli \"$@\"\n";
    return s;
}

std::string fishScript() {
    std::string s = "# fish completion for tavrin-cli (made by tavrin-cli --completions fish)\n"
                    "complete -c tavrin-cli -f\n"
                    "complete -c tavrin-cli -n __fish_use_subcommand -l settings -r -F -d " +
                    singleQuoted(kSettings.help) +
                    "\n"
                    "complete -c tavrin-cli -n __fish_use_subcommand -s h -l help -d 'show the "
                    "help'\n"
                    "complete -c tavrin-cli -n __fish_use_subcommand -s V -l version -d 'show "
                    "the version and the licence'\n";
    for (const Command* c : Commands())
        s += "complete -c tavrin-cli -n __fish_use_subcommand -a " + c->name + " -d " +
             singleQuoted(c->summary) + "\n";
    for (const Command* c : Commands()) {
        const std::string when = " -n " + singleQuoted("__fish_seen_subcommand_from " + c->name);
        for (const OptionSpec& o : optionsOf(*c)) {
            std::vector<std::string> choices;
            std::string line = "complete -c tavrin-cli" + when + " -l " + o.name;
            switch (kindOf(o, &choices)) {
            case ValueKind::choices:
                line += " -x -a " + singleQuoted(join(choices, " "));
                break;
            case ValueKind::file:
            case ValueKind::folder:
                line += " -r -F";
                break;
            case ValueKind::text:
                line += " -x";
                break;
            case ValueKind::none:
                break;
            }
            s += line + " -d " + singleQuoted(o.help) + "\n";
        }
        if (c->takesPaths)
            s += "complete -c tavrin-cli" + when + " -F\n";
    }
    return s;
}

} // namespace

std::optional<std::string> CompletionScript(const std::string& shell) {
    if (shell == "bash")
        return bashScript();
    if (shell == "zsh")
        return zshScript();
    if (shell == "fish")
        return fishScript();
    return std::nullopt;
}

} // namespace tavrin::cli
