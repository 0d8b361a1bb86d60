// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command table and the parsing of tavrin-cli's command lines: the commands, their
// options, what a command gets (Context), the help texts, and the parsing of the values of
// options shared by several commands (--list, --columns).
//
// A command is one file (cmd_<name>.cpp) that registers itself:
//
//   namespace { const tavrin::cli::Registration reg({
//       "export", "Export Data: ...", {options...}, "Long help...", &runExport}); }
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/settings_store.h"
#include "catalogue/track_catalogue.h"
#include "platform/notifier.h"

namespace tavrin::cli {

enum ExitCode : int { exitOk = 0, exitRowFailed = 1, exitUsage = 2, exitNoFiles = 3 };

// The PATH arguments (after --filter) left no file to work on: main says "No items were
// selected!" on stderr and exits with exitNoFiles (1 when a folder could not be read).
class NoFilesSelected : public std::exception {
  public:
    const char* what() const noexcept override { return "No items were selected!"; }
};

// A usage error: the message goes to stderr with a hint to --help, exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One option of a command. Options with a value take it as the next argument or after '='.
struct OptionSpec {
    std::string name;      // without the leading "--"
    std::string valueName; // empty: a flag without a value
    std::string help;
    // A text that may reach a tag (a field, a find or replace text, a format): read by
    // ReadTextOptions. Paths and names of files are not texts: they are used as given.
    bool text = false;
};

// The options and PATH arguments of one command line.
struct ParsedArgs {
    std::map<std::string, std::string> values; // option -> value ("" for a flag)
    std::vector<std::string> paths;

    bool has(const std::string& name) const { return values.count(name) != 0; }
    std::string value(const std::string& name, const std::string& fallback = {}) const;
};

// Everything a command gets: the settings read from the settings file (never written), the
// front end's notifier and progress, and the parsed arguments.
struct Context {
    Settings settings;
    std::string settingsPath;
    Notifier& notifier;
    ProgressSink& progress;
    ParsedArgs args;
    // A text option (or a text file the command read) was not UTF-8 and was read in the ID3v1
    // code page: every file's Status and plan say so.
    bool textsReadAs = false;
    // Folders LoadPaths could not read (each named on stderr): the exit status is then at
    // least 1, whatever the command did with the files it reached.
    int unreadFolders = 0;
    // An empty result is a result (export prints its header): LoadPaths does not throw
    // NoFilesSelected.
    bool emptyIsResult = false;
    // --quiet: no line for a file whose Status is OK.
    bool quiet() const { return args.has("quiet"); }
};

struct Command {
    std::string name;
    std::string summary; // one line for the command list
    std::vector<OptionSpec> options;
    std::string help; // what the command does, for --help
    int (*run)(Context& ctx);
    bool takesPaths = true;
};

// Adds a command to the table (from a static object in the command's own file).
struct Registration {
    explicit Registration(Command command);
};
// The options every command with PATH takes (--recurse, --help, --filter, --quiet).
const std::vector<OptionSpec>& CommonOptions();
// The commands, sorted by name.
std::vector<const Command*> Commands();
const Command* FindCommand(const std::string& name);

// Parses the arguments after the command name against the command's options (plus the
// common --recurse and --help). Throws UsageError for an unknown option or a missing value.
ParsedArgs ParseArgs(const Command& command, const std::vector<std::string>& args);

// Reads the value of each text option of the command given (OptionSpec::text) by
// ReadInputText, once the settings have chosen the ID3v1 code page: a value that is not UTF-8
// is read in the code page (ctx.textsReadAs); one that cannot be read there either is a
// UsageError naming the option.
void ReadTextOptions(const Command& command, Context& ctx);
// The same for the text of a file a command reads (lyrics --file): `what` names it.
std::string ReadTextInput(Context& ctx, const std::string& bytes, const std::string& what);

// What --help of a command with --dry-run says of it (after the command's own text).
extern const char* const kDryRunHelp;

// The help text of a command / of the program.
std::string CommandHelp(const Command& command);
std::string ProgramHelp();

// What --help says of --filter.
extern const char* const kFilterHelp;

// "--list v1|v2" (default `fallback`). Throws UsageError for another value.
ListId ParseList(const ParsedArgs& args, const std::string& option, ListId fallback);

// The columns of "--columns": indices or names as the header shows them ("FileName,Album
// Artist,3"; letter case ignored), in the order given, or "all" (every column of the
// list in index order). Throws UsageError naming an unknown column.
std::vector<int> ParseColumns(const std::string& text, ListId list);

} // namespace tavrin::cli
