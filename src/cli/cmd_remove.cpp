// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli remove: Remove Tags on a tab, or Remove All Non-ID3 Tags.
#include "cli/batch_command.h"
#include "ops/remove_tags.h"
#include "ops/replay_gain.h"

namespace tavrin::cli {
namespace {

int runRemove(Context& ctx) {
    if (!ctx.args.has("what"))
        throw UsageError("remove needs --what v1|v2|lyrics|pictures|non-id3|extra-v2|replaygain");
    const std::string what = ctx.args.value("what");
    if (what == "non-id3")
        return RunTagCommand(ctx, RemoveNonId3Operation(ListId::v1));
    if (what == "extra-v2")
        return RunTagCommand(ctx, RemoveExtraId3v2Operation(ListId::v2));
    if (what == "replaygain")
        return RunTagCommand(ctx, RemoveReplayGainOperation(ListId::v2));
    MainTab tab;
    if (what == "v1")
        tab = MainTab::id3v1;
    else if (what == "v2")
        tab = MainTab::id3v2;
    else if (what == "lyrics")
        tab = MainTab::lyrics;
    else if (what == "pictures")
        tab = MainTab::picture;
    else
        throw UsageError(
            "--what must be v1, v2, lyrics, pictures, non-id3, extra-v2 or replaygain, not \"" +
            what + "\"");
    return RunTagCommand(ctx, RemoveTagsOperation(tab));
}

const Registration reg({
    "remove",
    "Remove Tags: the ID3v1.1 trailer, the ID3v2 tag, the lyrics, the pictures or non-ID3 tags",
    {
        {"what", "WHAT",
         "v1 the ID3v1.1 trailer; v2 everything before the first audio frame (the ID3v2 tag);\n"
         "                          lyrics every lyrics frame; pictures every picture;\n"
         "                          non-id3 the Lyrics3, APEv2 and MusicMatch tags after the "
         "audio;\n"
         "                          extra-v2 the ID3v2 tags stacked after the first one;\n"
         "                          replaygain the ReplayGain TXXX frames (any letter case) and "
         "RVA2"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "Removes the chosen tag from every file; the audio is not changed. With --what non-id3 an\n"
    "ID3v1.1 trailer that ended the file is kept. With --what v2 a file is cut only where an\n"
    "audio frame begins. With --what extra-v2 the first ID3v2 tag and the audio keep their\n"
    "bytes; only the ID3v2 tags right behind the first one (a writer that prepended a new tag\n"
    "instead of replacing the old one) are cut out; TagInfo shows them (\"ID3v2.x Tag + 1 "
    "more\").\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runRemove,
});

} // namespace
} // namespace tavrin::cli
