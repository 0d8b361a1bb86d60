// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_registry.h"

#include <algorithm>

#include "platform/codepage.h"

namespace tavrin::cli {

namespace {

std::vector<Command>& table() {
    static std::vector<Command> commands;
    return commands;
}

} // namespace

const std::vector<OptionSpec>& CommonOptions() {
    static const std::vector<OptionSpec> options = {
        {"recurse", "", "load the folders given as PATH with all their subfolders"},
        {"help", "", "show this help"},
        {"filter", "EXPR", "work only on the files that match EXPR (see Filter below)"},
        {"quiet", "", "print no line for a file whose status is OK (errors and skips only)"},
        {"mp3-only", "",
         "list MP3 files only, not FLAC, Ogg, Opus, M4A, WAV or AIFF files (also when the "
         "settings' bMp3Only is 1)"},
    };
    return options;
}

namespace {

const std::vector<OptionSpec>& commonOptions() {
    return CommonOptions();
}

const OptionSpec* findOption(const Command& command, const std::string& name) {
    for (const OptionSpec& o : command.options)
        if (o.name == name)
            return &o;
    for (const OptionSpec& o : commonOptions())
        if (o.name == name)
            return &o;
    return nullptr;
}

void appendOptions(std::string& out, const std::vector<OptionSpec>& options) {
    for (const OptionSpec& o : options) {
        std::string left = "  --" + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        if (left.size() < 26)
            left.resize(26, ' ');
        else
            left += "  ";
        out += left + o.help + "\n";
    }
}

} // namespace

std::string ParsedArgs::value(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

Registration::Registration(Command command) {
    table().push_back(std::move(command));
}

std::vector<const Command*> Commands() {
    std::vector<const Command*> out;
    for (const Command& c : table())
        out.push_back(&c);
    std::sort(out.begin(), out.end(),
              [](const Command* a, const Command* b) { return a->name < b->name; });
    return out;
}

const Command* FindCommand(const std::string& name) {
    for (const Command& c : table())
        if (c.name == name)
            return &c;
    return nullptr;
}

ParsedArgs ParseArgs(const Command& command, const std::vector<std::string>& args) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || (a.compare(0, 2, "--") != 0 && a != "-h")) {
            parsed.paths.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a.substr(2);
        if (a == "-h")
            name = "help"; // -h is --help (a file named -h: ./-h, or after --)
        std::string value;
        bool inlineValue = false;
        size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const OptionSpec* spec = findOption(command, name);
        if (!spec)
            throw UsageError("unknown option --" + name + " for " + command.name);
        if (spec->valueName.empty()) {
            if (inlineValue)
                throw UsageError("--" + name + " takes no value");
        } else if (!inlineValue) {
            if (i + 1 >= args.size())
                throw UsageError("--" + name + " needs a value (" + spec->valueName + ")");
            value = args[++i];
        }
        if (parsed.values.count(name))
            throw UsageError("--" + name + " given twice");
        parsed.values[name] = value;
    }
    return parsed;
}

void ReadTextOptions(const Command& command, Context& ctx) {
    for (auto& [name, value] : ctx.args.values) {
        const OptionSpec* spec = findOption(command, name);
        if (spec && spec->text)
            value = ReadTextInput(ctx, value, "--" + name);
    }
}

std::string ReadTextInput(Context& ctx, const std::string& bytes, const std::string& what) {
    InputText in = ReadInputText(bytes);
    if (!in.ok())
        throw UsageError(what + " is " + in.problem);
    ctx.textsReadAs = ctx.textsReadAs || in.decoded;
    return std::move(in.text);
}

const char* const kDryRunHelp =
    "With --dry-run nothing is changed (no byte, name, time or journal entry) and the plan is\n"
    "printed instead, one line per change, fields separated by tabs (tabs and line breaks in\n"
    "a value become spaces): RENAME old-path new-path; SET path field old new, one per field\n"
    "that changes, the field named by its tag and export column (\"ID3v1 Title\", \"ID3v2\n"
    "Artist\", \"ID3v2 Lyrics\", \"ID3v2 Picture\", \"ID3v1 TagInfo\" when a tag is made);\n"
    "REMOVE path what (ID3v1, ID3v2, Lyrics, Pictures, Non-ID3, or ID3v1 padding);\n"
    "SKIP path reason (target exists, the format gives an empty name, the name does not match\n"
    "the format, the file has no tag to copy, ...). A file that would not change prints no\n"
    "line. Exit status 0 when the plan could be made (1 when a subfolder could not be read).";

const char* const kFilterHelp =
    "Filter: --filter EXPR keeps the files whose row matches before the command runs. EXPR is\n"
    "words separated by spaces, all of which must match: text (any column contains it,\n"
    "letter case ignored), Field:text (the column with that header name contains it),\n"
    "Field:=text (the column's whole text, letter case ignored), Field:\"\" (the column is\n"
    "empty), -term (the term must not match); quotes around names or texts with spaces\n"
    "(\"Album Artist\":Various). Presets: has:v1, has:v2, has:lyrics, has:picture,\n"
    "version:2.3, version:2.4, v1!=v2 (Title, Artist, Album, Year, Track or Genre differs\n"
    "between the two tags), status:error, format:mp3 (also flac, vorbis or ogg, opus, mp4 or\n"
    "m4a, wav, aiff or aif: the kind of file by its content), stream:problem, stream:ok (the\n"
    "files' frames are walked first for these and the Stream and AudioHash columns). Columns\n"
    "are those of the ID3v2.x list, or of the list --list names (copy: of the source tag). A\n"
    "bad EXPR is a usage error naming its position.\n";

std::string CommandHelp(const Command& command) {
    std::string out = "Usage: tavrin-cli [--settings FILE] " + command.name;
    for (const OptionSpec& o : command.options)
        out += " [--" + o.name + (o.valueName.empty() ? "" : " " + o.valueName) + "]";
    out += command.takesPaths ? " [--recurse] PATH...\n\n" : "\n\n";
    out += command.help;
    if (findOption(command, "dry-run"))
        out += std::string("\n\n") + kDryRunHelp;
    out += "\n\nOptions:\n";
    appendOptions(out, command.options);
    if (command.takesPaths)
        appendOptions(out, commonOptions());
    else
        appendOptions(out, {commonOptions()[1]});
    if (command.takesPaths)
        out += "\nPATH: MP3 files and folders; every file of one call is one list, in file "
               "name order,\nand every row is selected.\n";
    if (command.takesPaths)
        out += std::string("\n") + kFilterHelp;
    return out;
}

std::string ProgramHelp() {
    std::string out = "Usage: tavrin-cli [--settings FILE] COMMAND [OPTIONS] PATH...\n\n"
                      "Edits and lists the tags of MP3 files, as the Tavrin window does.\n\n"
                      "Commands:\n";
    for (const Command* c : Commands()) {
        std::string left = "  " + c->name;
        if (left.size() < 18)
            left.resize(18, ' ');
        out += left + c->summary + "\n";
    }
    out += "\nOptions:\n"
           "  --settings FILE         read the settings from FILE (never written) instead of\n"
           "                          setup.ini\n"
           "  -h, --help              show this help; COMMAND --help (or -h) shows a command's\n"
           "                          help\n"
           "  -V, --version           show the version and the licence\n"
           "  --completions SHELL     print the completion script for bash, zsh or fish\n"
           "\nExit status: 0 every file OK, 1 a file failed or a subfolder could not be read\n"
           "(named on stderr), 2 a usage error or a PATH that cannot be read, 3 no file to work\n"
           "on (the PATHs or --filter matched none: \"No items were selected!\").\n";
    return out;
}

ListId ParseList(const ParsedArgs& args, const std::string& option, ListId fallback) {
    if (!args.has(option))
        return fallback;
    std::string v = args.value(option);
    if (v == "v1")
        return ListId::v1;
    if (v == "v2")
        return ListId::v2;
    throw UsageError("--" + option + " must be v1 or v2, not \"" + v + "\"");
}

std::vector<int> ParseColumns(const std::string& text, ListId list) {
    const TrackCatalogue names; // the lists' column names
    const int limit = names.columnCount(list);
    std::vector<int> columns;
    auto trimmed = [](std::string t) {
        const size_t begin = t.find_first_not_of(" \t");
        const size_t end = t.find_last_not_of(" \t");
        return begin == std::string::npos ? std::string() : t.substr(begin, end - begin + 1);
    };
    if (trimmed(text) == "all") {
        for (int c = 0; c < limit; ++c)
            columns.push_back(c);
        return columns;
    }
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        const std::string part =
            trimmed(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        const bool digits =
            !part.empty() && part.size() <= 3 &&
            std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int column = digits ? std::stoi(part) : names.columnOfName(list, part);
        if (column < 0 || column >= limit) {
            std::string known;
            for (int c = 0; c < limit; ++c)
                known += (c ? ", " : "") + names.columnName(list, c);
            throw UsageError("--columns: \"" + part + "\" is not a column of the " +
                             (list == ListId::v1 ? "v1" : "v2") + " list: give numbers 0.." +
                             std::to_string(limit - 1) + ", names (" + known + ") or all");
        }
        columns.push_back(column);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return columns;
}

} // namespace tavrin::cli
