// tavrin-cli write: Write Tags without formats (mass tagging) into every file.
#include <algorithm>
#include <cctype>

#include "cli/batch_command.h"
#include "ops/write_tags.h"
#include "tags/id3v1_file.h"

namespace tavrin::cli {
namespace {

// The genre number of a name of the genre table (exact, else ignoring letter case); -1.
int genreNumberOf(const std::string& name) {
    int n = CId3v1File::GenreNumber(name);
    if (n >= 0)
        return n;
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wanted = lower(name);
    const std::vector<std::string>& names = CId3v1File::GenreNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (lower(names[i]) == wanted)
            return int(i);
    return -1;
}

int runWrite(Context& ctx) {
    if (!ctx.args.has("list"))
        throw UsageError("write needs --list v1 or --list v2");
    const ListId list = ParseList(ctx.args, "list", ListId::v1);

    TagBoxValues box;
    struct Flag {
        TagField field;
        std::string* text;
    };
    const Flag flags[] = {{TagField::title, &box.title},     {TagField::artist, &box.artist},
                          {TagField::album, &box.album},     {TagField::year, &box.year},
                          {TagField::comment, &box.comment}, {TagField::genre, &box.genre},
                          {TagField::track, &box.track}};
    for (const Flag& f : flags) {
        const std::string name(FieldName(f.field));
        if (ctx.args.has(name)) {
            *f.text = ctx.args.value(name);
            box.ticked.set(f.field);
        }
    }
    if (box.ticked.empty())
        throw UsageError("nothing to write: give at least one of --title, --artist, --album, "
                         "--year, --comment, --genre, --track");

    if (list == ListId::v1) {
        if (box.ticked.has(TagField::genre)) {
            box.genreNumber = genreNumberOf(box.genre);
            if (box.genreNumber < 0)
                throw UsageError("--genre \"" + box.genre +
                                 "\" is not a name of the ID3v1.1 genre table");
        }
        if (box.ticked.has(TagField::track)) {
            const std::string& t = box.track;
            const bool digits = t.size() <= 3 && std::all_of(t.begin(), t.end(), [](char c) {
                                    return c >= '0' && c <= '9';
                                });
            if (!digits || (!t.empty() && std::stoi(t) > 255))
                throw UsageError("--track for the ID3v1.1 tag must be a number from 0 to 255");
            box.trackNumber = t.empty() ? 0 : std::stoi(t);
        }
    }
    return RunTagCommand(ctx, MassTagOperation(list, box));
}

const Registration reg({
    "write",
    "Write Tags: the given fields into the ID3v1.1 or ID3v2.x tag of every file",
    {
        {"list", "v1|v2", "the tag to write: v1 the ID3v1.1 trailer, v2 the ID3v2 tag (required)"},
        {"title", "T", "the title"},
        {"artist", "A", "the artist"},
        {"album", "B", "the album"},
        {"year", "Y", "the year"},
        {"comment", "C", "the comment"},
        {"genre", "G", "the genre (v1: a name of the genre table; v2: any text)"},
        {"track", "N", "the track (v1: 0..255; v2: any text, such as 7/12)"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "Writes exactly the fields given, into every file; the other fields keep their values.\n"
    "An empty value empties the ID3v1.1 field, or removes the field's ID3v2 frames (an empty\n"
    "comment removes only the comments without description). A file without an ID3v1.1\n"
    "trailer gets one with --list v1. Writing the artist into ID3v2 also removes the TPE2,\n"
    "TPE3 and TCOM frames.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runWrite,
});

} // namespace
} // namespace tavrin::cli
