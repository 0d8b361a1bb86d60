// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli replace: find and replace in tag fields and file names.
#include <cstdio>
#include <memory>

#include "cli/batch_command.h"
#include "ops/find_replace.h"
#include "ops/utf8_case.h"

namespace tavrin::cli {
namespace {

// Finds and replaces text in tag fields, in file names or in both. parseFields sorts the names
// given to --field into a set of tag fields and a file name flag, and runReplace compiles the
// search into one TextReplacer that all later steps share. The two halves of Targets then choose
// one of three routes: tags only, names only, or tags followed by names. In the last route a file
// is renamed only if its tags went well.
struct Targets {
    FieldSet fields;
    bool fileName = false;
};

// Splits the list at commas, trims spaces around each name and looks it up without regard to
// letter case. " artist" in "Title, artist" therefore selects Artist. Naming a field twice has no
// further effect, and one unknown name refuses the whole list.
Targets parseFields(const std::string& text) {
    Targets targets;
    const std::vector<std::string> known = ReplaceFieldNames();
    size_t pos = 0;
    // The comparison includes the end of the text so that an empty last piece is looked up too.
    // For "Title," the second pass starts at 6, the size of the text, with an empty name. After
    // the last piece pos becomes size + 1, which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(pos, end - pos);
        // For a name made only of spaces the search returns npos and this erases everything. The
        // next line then searches an empty string, where npos + 1 wraps to 0, so it is harmless.
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        bool found = false;
        for (size_t i = 0; i < known.size(); ++i) {
            if (Utf8Lower(known[i]) != Utf8Lower(name))
                continue;
            found = true;
            // The file name is no tag field, so it is split off before the table lookup. For the
            // other names the index i is used in both lists, so ReplaceFieldNames and
            // kBoxFieldOrder must keep the same order.
            if (known[i] == kFileNameField)
                targets.fileName = true;
            else
                targets.fields.set(kBoxFieldOrder[i]);
        }
        if (!found) {
            std::string names;
            for (const std::string& k : known)
                names += (names.empty() ? "" : ", ") + k;
            throw UsageError("--field: unknown field \"" + name + "\" (fields: " + names + ")");
        }
        pos = end + 1;
    }
    return targets;
}

int runReplace(Context& ctx) {
    // Only presence is tested, so an empty --with gets past this check and can serve to delete the
    // text found.
    for (const char* needed : {"field", "find", "with"})
        if (!ctx.args.has(needed))
            throw UsageError(std::string("replace needs --") + needed);
    const ListId list = ParseList(ctx.args, "list", ListId::v2);
    const Targets targets = parseFields(ctx.args.value("field"));
    ReplaceMode mode;
    mode.regex = ctx.args.has("regex");
    mode.caseSensitive = ctx.args.has("case-sensitive");
    // The pointer lets the replacer be built inside the try block and still live after it. The
    // operation and the lambdas below use *replacer, so it has to last until the batch call
    // returns.
    std::unique_ptr<TextReplacer> replacer;
    try {
        replacer =
            std::make_unique<TextReplacer>(ctx.args.value("find"), ctx.args.value("with"), mode);
    } catch (const ReplaceError& e) {
        // An expression that cannot be compiled is reported as a usage error, before any file is
        // looked at.
        throw UsageError(std::string("--find: ") + e.what());
    }
    const TagOperation op = ReplaceOperation(list, targets.fields, *replacer);
    if (!targets.fileName)
        return RunTagCommand(ctx, op);
    // With no tag field chosen, the tag operation is left out entirely and no tags are written.
    // The changing callback applies the very plan that the planning callback would return.
    if (targets.fields.empty())
        return RunBatchCommand(
            ctx, list,
            [&](BatchContext& batch, const std::vector<int>& rows) {
                return ApplyReplaceNamesPlan(batch, list,
                                             PlanReplaceInNames(batch.cat, list, rows, *replacer));
            },
            [&](TrackCatalogue& cat, const std::vector<int>& rows) {
                return PlanReplaceInNames(cat, list, rows, *replacer);
            });
    // Tag fields and names: the tags first, then the names of the files whose tags went well.
    return RunBatchCommand(
        ctx, list,
        [&](BatchContext& batch, const std::vector<int>& rows) {
            RunTagOperation(batch, op, rows);
            // The names are planned after the tags have been written, and only for rows whose
            // state shows neither kind of error. A file whose tags failed thus keeps its name as
            // well.
            std::vector<int> ok;
            for (int row : rows) {
                const FileState& state = batch.cat.stateOfRow(list, row);
                if (state.osError == 0 && state.fileError == 0)
                    ok.push_back(row);
            }
            return ApplyReplaceNamesPlan(batch, list,
                                         PlanReplaceInNames(batch.cat, list, ok, *replacer));
        },
        [&](TrackCatalogue& cat, const std::vector<int>& rows) {
            // Nothing is written while planning, so no row can have failed and the names are
            // planned for all rows. Their plans follow the tag plans, so a file may appear once in
            // each group.
            std::vector<FilePlan> plans = PlanTagOperation(cat, op, rows);
            for (FilePlan& names : PlanReplaceInNames(cat, list, rows, *replacer))
                plans.push_back(std::move(names));
            return plans;
        });
}

const Registration reg({
    "replace",
    "Find and replace in tag fields and file names, with plain text or regular expressions",
    {
        {"field", "F[,F...]",
         "the fields to change: Title, Artist, Album, Year, Comment, Genre, Track, and FileName "
         "(the name without its extension)"},
        {"find", "TEXT", "the text to find (a regular expression with --regex)", true},
        {"with", "TEXT", "what replaces it; with --regex \\1..\\9 or $1 name the groups matched",
         true},
        {"regex", "", "--find is an ECMAScript regular expression"},
        {"case-sensitive", "", "letter case counts (it is ignored by default)"},
        {"list", "v1|v2", "the tag to change: v2 ID3v2.x (default), v1 ID3v1.1"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "Replaces every occurrence of --find in each field given, in every file. Plain text is\n"
    "found with letter case ignored (any script) unless --case-sensitive is given. With --regex\n"
    "the expression works on characters, not bytes; --with may name the groups it matched (\\1 or\n"
    "$1, $& the whole match; \\\\ a backslash, $$ a dollar sign). An ID3v1.1 genre must come out\n"
    "as a name of the genre list, a track as a number 0..255. A file name changes by a rename\n"
    "that never replaces an existing file: a name another file holds, an empty name or one with\n"
    "a character no file name may hold leaves the file as it is (SKIP in --dry-run, ERROR in its\n"
    "Status). Prints each file's Status and path.",
    &runReplace,
});

} // namespace
} // namespace tavrin::cli
