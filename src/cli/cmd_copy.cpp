// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli copy: Copy ID3v1.1 -> ID3v2.x or back.
#include "cli/batch_command.h"
#include "ops/copy_sync.h"

namespace tavrin::cli {
namespace {

int runCopy(Context& ctx) {
    if (!ctx.args.has("to"))
        throw UsageError("copy needs --to v1 or --to v2");
    const ListId to = ParseList(ctx.args, "to", ListId::v2);
    const CopyDirection direction =
        to == ListId::v2 ? CopyDirection::v1ToV2 : CopyDirection::v2ToV1;
    FieldSet fields = FieldSet::FromFlags(ctx.settings.arCopyTag);
    if (ctx.args.has("fields")) {
        std::string bad;
        std::optional<FieldSet> parsed =
            FieldSet::Parse(ctx.args.value("fields"), &bad, FieldSet::Classic());
        if (!parsed)
            throw UsageError("--fields: \"" + bad +
                             "\" is not one of title, artist, album, year, comment, genre, track");
        fields = *parsed;
    }
    const ListId from = OtherList(to);
    return RunTagCommand(ctx, CopyOperation(from, direction, fields));
}

const Registration reg({
    "copy",
    "Copy Tags: ID3v1.1 -> ID3v2.x (--to v2) or ID3v2.x -> ID3v1.1 (--to v1)",
    {
        {"to", "v1|v2", "the tag written: v2 from the ID3v1.1 trailer, v1 from the ID3v2 tag"},
        {"fields", "LIST",
         "the fields copied, such as title,artist,track (default: the settings' Copy Tags "
         "fields, all seven unless changed)"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "Copies the fields from one tag of each file into its other tag.\n"
    "Into ID3v2: an empty field removes the frames (an empty comment every comment).\n"
    "Into ID3v1.1: the trailer is made when missing; texts are cut to their field; the track\n"
    "is the leading number (7/12 gives 7; above 255 gives 0); the genre is copied only when it\n"
    "is a name of the genre table.\n"
    "A file without the tag copied from is left as it is (ERROR: The file has no ID3v1.1 tag,\n"
    "or no ID3v2.x tag).\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runCopy,
});

} // namespace
} // namespace tavrin::cli
