// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The framework of tavrin-cli: the command table, option parsing, the front end's Notifier
// and ProgressSink, and the loading of the PATH arguments into one catalogue.
//
//   tavrin-cli [--settings FILE] COMMAND [OPTIONS] PATH...
//
// A command is one file (cmd_<name>.cpp) that registers itself:
//
//   namespace { const tavrin::cli::Registration reg({
//       "export", "Export Data: ...", {options...}, "Long help...", &runExport}); }
//
// Exit status: 0 every row OK, 1 a row (or the command's work) failed or a folder under a PATH
// could not be read, 2 a usage error or a PATH that cannot be read.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/settings_store.h"
#include "catalogue/track_catalogue.h"
#include "platform/notifier.h"

namespace tavrin::cli {

enum ExitCode : int { exitOk = 0, exitRowFailed = 1, exitUsage = 2 };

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

// Writes each notice to stderr, one line each (trailing line ends removed).
class StderrNotifier : public Notifier {
  public:
    void notify(const std::string& text, NoticeKind kind) override;
};

// Shows "Reading 12 of 100 Files" on one line of stderr, rewritten in place, only when stderr
// is a terminal; nothing otherwise.
class TerminalProgress : public ProgressSink {
  public:
    explicit TerminalProgress(bool enabled);
    ~TerminalProgress() override;
    void beginProgress(int total, const std::string& label) override;
    void stepProgress() override;
    void setStatusText(const std::string&) override;
    // Clears the progress line (before other output goes to the terminal).
    void finish();

  private:
    void draw();
    bool enabled_;
    bool shown_ = false;
    int total_ = 0;
    int done_ = 0;
    std::string label_;
    long long lastDrawMs_ = 0;
};

// The absolute form of a PATH argument, trailing '/' removed: its folder part resolved to the
// real folder (so ".", ".." and the current folder give real names), its last name kept as
// typed, so a symbolic link given as PATH stays that link. A folder that cannot be resolved
// (it does not exist) gives the path joined to the current folder.
std::string AbsolutePath(const std::string& typed);

// Reads the settings file (a missing default file gives the defaults; a FILE named with
// --settings must exist) and applies what the core needs: the ID3v1 code page, the ID3v2
// version of new tags. Throws UsageError when the named file cannot be read.
void LoadCliSettings(Context& ctx, const std::string& settingsPath, bool named);

// What a command loads its files for: to change them, or only to read them.
enum class LoadFor { change, reading };

// Loads the PATH arguments (absolute, see AbsolutePath) into one catalogue as the core's
// LoadPaths does (a command that only reads, and --dry-run, tidy no folder: a recovery copy
// stays where it is and is reported on stderr): a folder as "Add Files" loads it (into
// subfolders with --recurse), a file when its name passes the ".mp3" rule (others are skipped
// with a note on stderr); each folder under a PATH that cannot be read is named on stderr with
// its cause and counted in ctx.unreadFolders. The rows of both lists
// are then sorted by FileName and the export columns come from the settings. Throws
// UsageError when there is no PATH or a PATH cannot be read.
// With --filter only the files whose row of `filterList` matches stay in both lists (the
// expression is checked first: a bad one is a UsageError).
void LoadPaths(Context& ctx, TrackCatalogue& cat, ListId filterList = ListId::v1,
               LoadFor purpose = LoadFor::change);

// What --help says of --filter.
extern const char* const kFilterHelp;

// Every row of a list, in row order (the CLI selects all rows).
std::vector<int> AllRows(const TrackCatalogue& cat, ListId list);

// "--list v1|v2" (default `fallback`). Throws UsageError for another value.
ListId ParseList(const ParsedArgs& args, const std::string& option, ListId fallback);

// The columns of "--columns": indices or names as the header shows them ("FileName,Album
// Artist,3"; letter case ignored), in the order given, or "all" (every column of the
// list in index order). Throws UsageError naming an unknown column.
std::vector<int> ParseColumns(const std::string& text, ListId list);

// The result line of a changing command: Status text, a tab, the path.
void PrintRowResult(const TrackCatalogue& cat, ListId list, int row);

} // namespace tavrin::cli
