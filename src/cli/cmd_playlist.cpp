// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli playlist: Export Playlist of every file, in file name order.
#include "cli/cli_common.h"
#include "ops/export_list.h"
#include "ops/playlist.h"
#include "platform/file_error.h"

namespace tavrin::cli {
namespace {

int runPlaylist(Context& ctx) {
    if (!ctx.args.has("output") || ctx.args.value("output").empty())
        throw UsageError("playlist needs --output FILE.m3u8");
    const std::string output = AbsolutePath(ctx.args.value("output"));
    const ListId list = ParseList(ctx.args, "list", ListId::v2);
    TrackCatalogue cat;
    LoadPaths(ctx, cat, list, LoadFor::reading);
    const std::vector<int> rows = AllRows(cat, list);
    try {
        WritePlaylist(output, PlaylistText(cat, list, rows, output, ctx.args.has("relative")));
    } catch (const FileError& e) {
        ctx.notifier.notify(e.what(), NoticeKind::error);
        return exitRowFailed;
    }
    return exitOk;
}

const Registration reg({
    "playlist",
    "Export Playlist: every file as an extended M3U playlist (UTF-8)",
    {
        {"output", "FILE", "the playlist to write, such as list.m3u8 (replaced in one step)"},
        {"relative", "", "write the paths relative to the playlist's folder"},
        {"list", "v1|v2", "the tag the artist and title come from: v2 ID3v2.x (default), v1"},
    },
    "Writes #EXTM3U, then for every file in file name order a line #EXTINF:SECONDS,ARTIST -\n"
    "TITLE (the file name without .mp3 when both are empty; -1 seconds when the length is\n"
    "unknown) and a line with its path: absolute, or with --relative relative to the\n"
    "playlist's folder. UTF-8, lines ended by LF. A symbolic link at FILE is refused, never\n"
    "written through.",
    &runPlaylist,
});

} // namespace
} // namespace tavrin::cli
