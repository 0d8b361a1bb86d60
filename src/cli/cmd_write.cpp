// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli write: Write Tags without formats (mass tagging) into every file.
#include <algorithm>
#include <cctype>

#include "cli/batch_command.h"
#include "ops/write_tags.h"
#include "tags/id3v1_file.h"

namespace tavrin::cli {
namespace {

int runWrite(Context& ctx) {
    if (!ctx.args.has("list"))
        throw UsageError("write needs --list v1 or --list v2");
    const ListId list = ParseList(ctx.args, "list", ListId::v1);

    TagBoxValues box;
    std::string v2Only;
    for (const TagFieldInfo& row : TagFieldTable()) {
        if (!ctx.args.has(row.option))
            continue;
        BoxText(box, row.field) = ctx.args.value(row.option);
        box.ticked.set(row.field);
        if (!row.v1 && v2Only.empty())
            v2Only = row.option;
    }
    if (box.ticked.empty()) {
        // "--title, ... --track (v2 also --album-artist, ... --url)"
        std::string v1Options, v2Options;
        for (const TagFieldInfo& row : TagFieldTable()) {
            std::string& to = row.v1 ? v1Options : v2Options;
            to += (to.empty() ? "--" : ", --") + std::string(row.option);
        }
        throw UsageError("nothing to write: give at least one of " + v1Options + " (v2 also " +
                         v2Options + ")");
    }
    if (list == ListId::v1 && !v2Only.empty())
        throw UsageError("--" + v2Only + " is an ID3v2 field: the ID3v1.1 tag has no place for it");

    if (list == ListId::v1) {
        if (box.ticked.has(TagField::genre)) {
            box.genreNumber = CId3v1File::GenreNumberIgnoringCase(box.texts[TagField::genre]);
            if (box.genreNumber < 0)
                throw UsageError("--genre \"" + box.texts[TagField::genre] +
                                 "\" is not a name of the ID3v1.1 genre table");
        }
        if (box.ticked.has(TagField::track)) {
            const std::optional<int> track =
                CId3v1File::TrackOfTypedText(box.texts[TagField::track]);
            if (!track)
                throw UsageError("--track for the ID3v1.1 tag must be a number from 0 to 255");
            box.trackNumber = *track;
        }
    }
    return RunTagCommand(ctx, MassTagOperation(list, box));
}

// --list, one option per field of the table, then the options of every tag command.
std::vector<OptionSpec> WriteOptions() {
    std::vector<OptionSpec> options = {
        {"list", "v1|v2", "the tag to write: v1 the ID3v1.1 trailer, v2 the ID3v2 tag (required)"}};
    for (const TagFieldInfo& row : TagFieldTable())
        options.push_back({row.option, row.optionValue, row.optionHelp, true});
    options.push_back(PreserveTimesOption());
    options.push_back(DryRunOption());
    return options;
}

const Registration reg({
    "write",
    "Write Tags: the given fields into the ID3v1.1 or ID3v2.x tag of every file",
    WriteOptions(),
    "Writes exactly the fields given, into every file; the other fields keep their values.\n"
    "An empty value empties the ID3v1.1 field, or removes the field's ID3v2 frames (an empty\n"
    "comment removes only the comments without description). A file without an ID3v1.1\n"
    "trailer gets one with --list v1. Writing the artist into ID3v2 replaces only the TPE1\n"
    "frames; the album artist, disc, composer ... URL have options of their own (v2 only;\n"
    "the URL field is the WXXX frame without description, every other WXXX stays).\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runWrite,
});

} // namespace
} // namespace tavrin::cli
