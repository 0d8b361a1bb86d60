// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli number: Number Tracks over every file, in file name order.
#include <algorithm>

#include "cli/batch_command.h"
#include "cli/cli_common.h"
#include "ops/number_tracks.h"

namespace tavrin::cli {
namespace {

int numberOption(const Context& ctx, const std::string& name, int fallback, int most) {
    if (!ctx.args.has(name))
        return fallback;
    const std::string t = ctx.args.value(name);
    const bool digits = !t.empty() && t.size() <= 6 && std::all_of(t.begin(), t.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!digits || std::stoi(t) > most)
        throw UsageError("--" + name + " must be a number from 0 to " + std::to_string(most));
    return std::stoi(t);
}

int runNumber(Context& ctx) {
    const ListId list = ParseList(ctx.args, "list", ListId::v2);
    NumberTracksOptions options;
    options.start = numberOption(ctx, "start", 1, 999999);
    options.width = numberOption(ctx, "width", 0, 9);
    options.withTotal = ctx.args.has("total");
    options.perFolder = ctx.args.has("per-folder");
    // The lambda captures list and options by reference, which holds because RunBatchCommand is
    // called while both are still in scope.
    auto checked = [&](const TrackCatalogue& cat, const std::vector<int>& rows) {
        // An empty string means that the numbering is possible; other text becomes the usage
        // error.
        const std::string problem = NumberTracksProblem(cat, list, rows, options);
        if (!problem.empty())
            throw UsageError(problem);
        return NumberTracksOperation(cat, list, rows, options);
    };
    return RunBatchCommand(
        ctx, list,
        [&](BatchContext& batch, const std::vector<int>& rows) {
            // The operation is an argument of this call, so a refusal in checked() throws before
            // RunTagOperation begins.
            return RunTagOperation(batch, checked(batch.cat, rows), rows);
        },
        [&](TrackCatalogue& cat, const std::vector<int>& rows) {
            return PlanTagOperation(cat, checked(cat, rows), rows);
        });
}

const Registration reg({
    "number",
    "Number Tracks: the track field of every file numbered in file name order",
    {
        {"list", "v1|v2", "the tag to number: v2 the ID3v2.x tag (default), v1 the ID3v1.1 track"},
        {"start", "N", "the first number (default 1)"},
        {"total", "", "ID3v2.x: write \"n/N\", N the number of files numbered (in the folder)"},
        {"per-folder", "", "start again at --start in each folder"},
        {"width", "W", "ID3v2.x: pad the numbers with zeros to W digits (0..9; default 0)"},
        PreserveTimesOption(),
        DryRunOption(),
    },
    "Sets the track of every file to --start, --start + 1, ... in file name order (with\n"
    "--per-folder each folder is numbered on its own, still in file name order). The ID3v1.1\n"
    "track is one byte: a number above 255 is refused before any file is changed, and --total\n"
    "and --width do not apply to it. With --list v2 the TRCK frame is replaced; --total\n"
    "--width 2 gives 01/05, 02/05, ... Prints each file's Status and path.",
    &runNumber,
});

} // namespace
} // namespace tavrin::cli
