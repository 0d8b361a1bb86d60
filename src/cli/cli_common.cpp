// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_common.h"

#include "format/format_settings.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unordered_set>

#include "catalogue/folder_scan.h"
#include "catalogue/row_filter.h"
#include "catalogue/row_sort.h"
#include "ops/export_list.h"
#include "ops/stream_check.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "tags/id3v2_access.h"

namespace tavrin::cli {

// Resolves links in the folder part but keeps the last name as typed, so a linked file keeps its
// own name. Run in /data, "songs/a.mp3" is split into "songs" and "a.mp3" and becomes
// "/data/songs/a.mp3" when no links are involved. The file itself need not exist.
std::string AbsolutePath(const std::string& typed) {
    std::string p = typed;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p.empty())
        return p;
    size_t slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // For "/a.mp3" the slash is at 0; taking at least one character gives the folder "/" instead
    // of an empty string.
    std::string folder = slash == std::string::npos ? "." : p.substr(0, std::max<size_t>(slash, 1));
    if (name == "." || name == ".." || name.empty()) { // "/" or a path ending in a dot name
        folder = p;
        name.clear();
    }
    std::string out;
    // With a null buffer realpath allocates the result, which has to be freed here. It returns
    // null when the folder cannot be resolved, for example because it does not exist.
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        out = real;
        std::free(real);
    } else {
        out = std::filesystem::absolute(folder).lexically_normal().string();
        // Normalising "x/." leaves a trailing slash, which would be doubled when the name is
        // appended.
        while (out.size() > 1 && out.back() == '/')
            out.pop_back();
    }
    if (!name.empty())
        out += (out == "/" ? "" : "/") + name;
    return out;
}

void LoadCliSettings(Context& ctx, const std::string& settingsPath, bool named) {
    ctx.settingsPath = settingsPath;
    // Only a settings file marked as named is checked for existence; otherwise the path goes to
    // LoadProgramSettings unchecked. stat follows links, so a link to a regular file passes.
    if (named) {
        struct stat st {};
        if (::stat(settingsPath.c_str(), &st) != 0)
            throw UsageError("cannot read settings file \"" + settingsPath +
                             "\": " + OsErrorText(errno));
        if (!S_ISREG(st.st_mode))
            throw UsageError("settings file \"" + settingsPath + "\" is not a file");
    }
    LoadProgramSettings(settingsPath, ctx.settings, ctx.notifier);
}

void LoadPaths(Context& ctx, TrackCatalogue& cat, ListId commandList, LoadFor purpose) {
    if (ctx.args.paths.empty())
        throw UsageError("no PATH given");
    // The filter reads the ID3v2.x list unless the command line names a list.
    const ListId filterList = ctx.args.has("list") || ctx.args.has("to") ? commandList : ListId::v2;
    // A bad expression is reported before any file is read.
    RowFilter filter;
    if (ctx.args.has("filter")) {
        try {
            filter = RowFilter::Parse(ctx.args.value("filter"), cat, filterList);
        } catch (const FilterSyntaxError& e) {
            throw UsageError("--filter: " + std::string(e.what()));
        }
    }
    ScanHooks hooks;
    hooks.notices = &ctx.notifier; // recovery copies put back, left or waiting
    // A command that only reads, and a dry run, change no folder.
    hooks.tidyFolders = purpose == LoadFor::change && !ctx.args.has("dry-run");
    hooks.mp3Only = ctx.args.has("mp3-only") || ctx.settings.bMp3Only != 0;
    NamedPaths named;
    try {
        named = SortOutPaths(ctx.args.paths, hooks.mp3Only);
    } catch (const UnreadablePath& e) {
        throw UsageError(e.what());
    }
    for (const std::string& p : named.skipped)
        ctx.notifier.notify(
            "skipped \"" + p +
                "\": " + (hooks.mp3Only ? "not an .mp3 file" : "not an audio file Tavrin reads"),
            NoticeKind::plain);
    const std::vector<UnreadFolder> unread =
        tavrin::LoadPaths(cat, named, ctx.args.has("recurse"), hooks, ctx.progress);
    if (auto* terminal = dynamic_cast<TerminalProgress*>(&ctx.progress))
        terminal->finish(); // the progress line goes before the messages
    for (const UnreadFolder& folder : unread)
        ctx.notifier.notify(UnreadFolderText(folder), NoticeKind::error);
    ctx.unreadFolders += static_cast<int>(unread.size());
    cat.v1ExportColumns = ctx.settings.id3v1Export;
    cat.v2ExportColumns = ctx.settings.id3v2Export;
    // Both lists sorted by FileName (the ID3v1.1 list holds the MP3 files only).
    SortRows(cat, ListId::v1, colFileName, true);
    SortRows(cat, ListId::v2, colFileName, true);
    if (filter.needsStream(filterList))
        for (int i = 0; i < cat.count; ++i) {
            try {
                CheckStreamOfEntry(cat, i);
            } catch (const FileError& e) {
                ctx.notifier.notify(e.what(), NoticeKind::error); // not checked: no match
            }
        }
    KeepMatchingRows(cat, filterList, filter);
    ctx.progress.setStatusText("Status: " + std::to_string(cat.count) + " Files");
    if (cat.rowCount(ListId::v1) == 0 && cat.rowCount(ListId::v2) == 0 && !ctx.emptyIsResult)
        throw NoFilesSelected();
}

// These are row numbers of the list, not catalogue indices; after a filter they cover just the
// rows that are left.
std::vector<int> AllRows(const TrackCatalogue& cat, ListId list) {
    std::vector<int> rows(cat.rowCount(list));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        rows[r] = r;
    return rows;
}

} // namespace tavrin::cli
