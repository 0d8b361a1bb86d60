// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The framework of tavrin-cli: the command table and option parsing (command_registry.h),
// the front end's Notifier, ProgressSink and result lines (cli_output.h), and here the loading
// of the settings and of the PATH arguments into one catalogue.
//
//   tavrin-cli [--settings FILE] COMMAND [OPTIONS] PATH...
//
// Exit status: 0 every row OK, 1 a row (or the command's work) failed or a folder under a PATH
// could not be read, 2 a usage error or a PATH that cannot be read, 3 no file to work on.
#include <string>
#include <vector>

#include "catalogue/track_catalogue.h"
#include "cli/cli_output.h"
#include "cli/command_registry.h"

namespace tavrin::cli {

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
// With --filter only the files whose row matches stay in both lists (the expression is
// checked first: a bad one is a UsageError); the row is that of `commandList` when the command
// line names a list (--list, or copy's --to: then `commandList` is the source tag), else of
// the ID3v2.x list. When no file is left (and not ctx.emptyIsResult) throws NoFilesSelected.
void LoadPaths(Context& ctx, TrackCatalogue& cat, ListId commandList = ListId::v2,
               LoadFor purpose = LoadFor::change);

// Every row of a list, in row order (the CLI selects all rows).
std::vector<int> AllRows(const TrackCatalogue& cat, ListId list);

} // namespace tavrin::cli
