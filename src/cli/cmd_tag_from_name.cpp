// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli tag-from-name: Write Tags with "Use Filename Format" and/or "Use Directory Format".
#include "cli/batch_command.h"
#include "cli/cli_common.h"
#include "ops/custom_format_ops.h"

namespace tavrin::cli {
namespace {

// Fills tag fields from file and folder names. The formats come from FormatUseFromArgs, the same
// source that the rename command uses, and are bound with the target list into one operation that
// RunTagCommand applies to every file. The operation also receives the notifier, so it can report
// messages of its own.
int runTagFromName(Context& ctx) {
    // The fallback must agree with the default that the help text of --list states, since nothing
    // else ties the two together.
    ListId list = ParseList(ctx.args, "list", ListId::v1);
    FormatUse use = FormatUseFromArgs(ctx);

    return RunTagCommand(ctx, TagFromFormatsOperation(list, use, ctx.notifier));
}

const Registration reg({
    "tag-from-name",
    "Write Tags from file and folder names by the custom formats",
    {
        {"list", "v1|v2", "the tag to write: v1 ID3v1.1 (default), v2 ID3v2.x"},
        {"format", "F", "filename format, e.g. \"<Artist> - <Title>\"", true},
        {"dir-format", "D", "directory format, e.g. \"<Current Folder>/<Artist>/<Album>/\"", true},
        {"preserve-times", "", "keep each file's modification time"},
        DryRunOption(),
    },
    "Splits each file's name (without its last four characters) by the filename format and\n"
    "writes the fields into the tag; then matches the folders above the file against the\n"
    "levels of the directory format (a root \"<Current Folder>/\" matches the folders directly\n"
    "above the file, the last level the file's own folder). Placeholders: <Artist> <Title>\n"
    "<Album> <Year> <Comment> <Track> <Ignore>. Without --format and --dir-format the formats\n"
    "ticked in the settings file are used (\"CFChk\"/\"FilenameFormat\", "
    "\"DFChk\"/\"DirFormat\").\n"
    "Prints each file's Status and path.",
    &runTagFromName,
});

} // namespace
} // namespace tavrin::cli
