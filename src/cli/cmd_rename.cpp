// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli rename: Rename File with the custom formats.
#include "cli/batch_command.h"
#include "cli/cli_common.h"
#include "ops/custom_format_ops.h"

namespace tavrin::cli {
namespace {

// Renames and moves files by the custom formats. FormatUseFromArgs supplies the formats and their
// options, the switches of this command are then laid over them, and the finished FormatUse is
// shared by the callback that renames and the one that plans. Because the overlay happens before
// RunBatchCommand, both callbacks see the same settings.
int runRename(Context& ctx) {
    ListId list = ParseList(ctx.args, "list", ListId::v1);
    FormatUse use = FormatUseFromArgs(ctx);
    if (ctx.args.has("leading-zeros")) {
        std::string z = ctx.args.value("leading-zeros");
        // Only the first comma separates the two parts, and either may be empty. "0," gives "0"
        // for tracks 1 to 9 and nothing for 10 to 99. Without a comma it would be unclear which
        // range the text is for, so that is refused.
        size_t comma = z.find(',');
        if (comma == std::string::npos)
            throw UsageError("--leading-zeros: give Z1,Z2 (e.g. 0,0 or 0,)");
        // Giving the option also turns the feature on, whatever FormatUseFromArgs returned, and
        // both strings are replaced together.
        use.options.useLeadingZeros = true;
        use.options.zeros1to9 = z.substr(0, comma);
        use.options.zeros10to99 = z.substr(comma + 1);
        // The limit counts bytes, as std::string::size does, so a character outside ASCII uses up
        // more than one of the three.
        if (use.options.zeros1to9.size() > 3 || use.options.zeros10to99.size() > 3)
            throw UsageError("--leading-zeros: at most 3 characters each");
    }
    // This switch and the next can only turn a setting on. When one is absent, the value from
    // FormatUseFromArgs stays, so a setting that is already on cannot be turned off from here.
    if (ctx.args.has("append-bitrate"))
        use.options.appendBitrate = true;
    if (ctx.args.has("append-mode"))
        use.options.appendMode = true;

    return RunBatchCommand(
        ctx, list,
        [&](BatchContext& batch, const std::vector<int>& rows) {
            return RenameFromFormats(batch, list, rows, use);
        },
        [&](TrackCatalogue& cat, const std::vector<int>& rows) {
            // Planning gets the command's notifier as an argument of its own, since this callback
            // receives a bare catalogue and no BatchContext.
            return PlanRenameFromFormats(cat, list, rows, use, ctx.notifier);
        });
}

const Registration reg({
    "rename",
    "Rename files from their tags, and move them into folder trees, by the custom formats",
    {
        {"list", "v1|v2", "the tag the names come from: v1 ID3v1.1 (default), v2 ID3v2.x"},
        {"format", "F", "filename format, e.g. \"<Artist> - <Title>\""},
        {"dir-format", "D", "directory format, e.g. \"/music/<Artist>/<Album>/\""},
        {"leading-zeros", "Z1,Z2", "put Z1 in front of tracks 1-9 and Z2 in front of 10-99"},
        {"append-bitrate", "", "append \" - \" and the bitrate to the name"},
        {"append-mode", "", "append \" - \" and the channel mode to the name"},
        DryRunOption(),
    },
    "First gives each file the name its tag renders by the filename format (in its folder),\n"
    "then moves it into the folder tree its tag renders by the directory format, creating the\n"
    "folders and removing the folders it left when they are empty. An existing file is never\n"
    "replaced: such a rename or move fails and shows the reason in the file's Status. A tag\n"
    "text renders as one folder name (characters no name may hold, control characters and\n"
    "leading dots are removed); a file whose tag renders no name keeps it. Options not given\n"
    "come from the settings file. Prints each file's Status and (new) path.",
    &runRename,
});

} // namespace
} // namespace tavrin::cli
