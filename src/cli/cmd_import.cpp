// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli import: tags from a text, one line per file.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/batch_command.h"
#include "format/custom_format.h"
#include "ops/import_text.h"

namespace tavrin::cli {
namespace {

// Sets tags from the lines of a text file or of the clipboard. The text is read first, then the
// files are loaded, the lines parsed and their number checked against the rows; only then does the
// shared tag runner start. The order matters: each check returns or throws before a tag is
// changed. The helper here looks a program up in PATH, so that clipboardText can pick a tool that
// is installed.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::stringstream dirs(path);
    std::string dir;
    // An empty PATH entry is skipped, although a shell reads it as the current folder.
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The clipboard's text through the desktop's own tool: wl-paste on Wayland, xclip or xsel on
// X11. Throws UsageError when there is no session or no tool.
std::string clipboardText() {
    const char* command = nullptr;
    if (std::getenv("WAYLAND_DISPLAY") && onPath("wl-paste"))
        command = "wl-paste --no-newline --type text";
    else if (std::getenv("DISPLAY") && onPath("xclip"))
        command = "xclip -selection clipboard -out";
    else if (std::getenv("DISPLAY") && onPath("xsel"))
        command = "xsel --clipboard --output";
    if (!command)
        throw UsageError("--clipboard needs a desktop session and wl-paste (package "
                         "wl-clipboard), xclip or xsel; give the text with --file instead");
    FILE* pipe = ::popen(command, "r");
    if (!pipe)
        throw UsageError(std::string("--clipboard: cannot run ") + command);
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, got);
        if (text.size() > kMaxImportTextBytes) {
            ::pclose(pipe);
            throw UsageError("the clipboard holds more than " +
                             std::to_string(kMaxImportTextBytes >> 20) +
                             " MiB: not a list of tags (one line per file) to import");
        }
    }
    const int status = ::pclose(pipe);
    if (status != 0 && text.empty())
        throw UsageError(std::string("--clipboard: ") + command + " found no text");
    return text;
}

// The text file, at most kMaxImportTextBytes (a larger one is refused before it is read
// whole; "-" is no special name).
std::string readText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        uint64_t(st.st_size) > kMaxImportTextBytes)
        throw UsageError(ImportTooLargeMessage(path));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError("cannot read the text file \"" + path + "\"");
    std::string text; // a pipe or a file that grows is held to the limit as it is read
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        if (text.size() > kMaxImportTextBytes)
            throw UsageError(ImportTooLargeMessage(path));
    }
    if (in.bad())
        throw UsageError("cannot read the text file \"" + path + "\"");
    return text;
}

int runImport(Context& ctx) {
    // Equal answers mean that neither or both were given; exactly one source is allowed.
    if (ctx.args.has("file") == ctx.args.has("clipboard"))
        throw UsageError("import needs --file TEXT or --clipboard");
    const ListId list = ParseList(ctx.args, "list", ListId::v2);
    CFormatPattern format;
    const bool hasFormat = ctx.args.has("format");
    if (hasFormat && !ParseFilenameFormat(ctx.args.value("format"), ctx.notifier, format))
        throw UsageError("--format: not a valid format");
    const std::string text =
        ctx.args.has("file") ? readText(ctx.args.value("file")) : clipboardText();

    TrackCatalogue cat;
    LoadPaths(ctx, cat, list);
    // The list's own column names let the parser recognise an export by its first line.
    std::vector<std::string> columnNames;
    for (int c = 0; c < cat.columnCount(list); ++c)
        columnNames.push_back(cat.columnName(list, c));
    const ImportText lines = ParseImportText(text, hasFormat ? &format : nullptr, columnNames);
    // An export names its own fields, so a format is needed just for other texts.
    if (!hasFormat && !lines.isExport)
        throw UsageError("import needs --format F (the text is not a Tavrin export)");
    const std::vector<int> rows = AllRows(cat, list);
    const std::string problem = ImportCountProblem(lines, rows.size());
    // An empty problem means that lines and rows fit; --partial goes on in spite of one.
    if (!problem.empty() && !ctx.args.has("partial")) {
        ctx.notifier.notify("Nothing was imported: " + problem +
                                " (--partial imports the lines there are)",
                            NoticeKind::error);
        return exitRowFailed;
    }
    // Runs on the catalogue loaded above, because the lines are paired with its row numbers;
    // loading again could pair them differently.
    return RunTagCommandOn(ctx, cat, ImportOperation(list, lines, rows));
}

const Registration reg({
    "import",
    "Import tags from a text: one line per file, split by a format or a Tavrin export",
    {
        {"format", "F",
         "how a line reads, with the placeholders of tag-from-name: \"<Track>. <Artist> - "
         "<Title>\" (not needed for Tavrin's own tab-delimited export)",
         true},
        {"file", "TEXT",
         "the text file (UTF-8; a line that is not is read in the ID3v1 code page; at most "
         "64 MiB)"},
        {"clipboard", "", "take the text from the clipboard (wl-paste, xclip or xsel)"},
        {"list", "v1|v2", "the tag to write: v2 ID3v2.x (default), v1 ID3v1.1"},
        {"partial", "",
         "import even when the lines and the files differ in number or a line "
         "does not match: the n-th file gets the n-th line"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "The n-th line of the text sets the tag of the n-th file (in file-name order). A line is\n"
    "split by --format as tag-from-name splits a file name; a part that is empty changes\n"
    "nothing. When the text is Tavrin's own tab-delimited export (its first line the column\n"
    "names), each line's cells go into the fields their columns name, an empty cell emptying\n"
    "its field, so an export read back gives the same tags. The text must have one line per\n"
    "file and every line must match, or nothing is written (the message says why); with\n"
    "--partial the files that have a matching line are imported and the others report it.\n"
    "ID3v1.1: a genre must be a name of the genre list, a track a number 0..255.\n"
    "--clipboard reads the clipboard with wl-paste (Wayland) or xclip / xsel (X11); without a\n"
    "desktop session or one of them it is refused: use --file.\n"
    "Prints each file's Status and path.",
    &runImport,
});

} // namespace
} // namespace tavrin::cli
