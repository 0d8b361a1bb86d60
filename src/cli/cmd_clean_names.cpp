// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli clean-names: Clean Filenames.
#include "cli/batch_command.h"
#include "cli/cli_common.h"
#include "ops/clean_filenames.h"

namespace tavrin::cli {
namespace {

// Renames the loaded files through the shared batch runner. One callback does the renaming and the
// other works out the planned names; both get the same list and corrector, so a plan follows the
// rules the renaming would use.
int runCleanNames(Context& ctx) {
    ListId list = ParseList(ctx.args, "list", ListId::v1);
    CCaseCorrector corrector = CaseCorrectorFromSettings(ctx.settings);
    // Both callbacks hold references to list and corrector, locals of this function, so they may
    // not be kept or called after it returns.
    return RunBatchCommand(
        ctx, list,
        [&](BatchContext& batch, const std::vector<int>& rows) {
            return CleanFileNames(batch, list, rows, corrector);
        },
        [&](TrackCatalogue& cat, const std::vector<int>& rows) {
            return PlanCleanFileNames(cat, list, rows, corrector);
        });
}

const Registration reg({
    "clean-names",
    "Clean Filenames: '_' and \"%20\" to spaces, title case, lower-case extension",
    {
        {"list", "v1|v2", "the list whose order the files are processed in (default v1)"},
        DryRunOption(),
    },
    "Renames each file: underscores and \"%20\" become spaces, runs of spaces one space, the\n"
    "letter case is corrected by the case rules of the settings file, and the extension is\n"
    "put in lower case. Tags are not touched. An existing file is never replaced: such a\n"
    "rename fails and shows the reason in the file's Status. Prints each file's Status and\n"
    "(new) path.",
    &runCleanNames,
});

} // namespace
} // namespace tavrin::cli
