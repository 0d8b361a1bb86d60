// tavrin-cli clean-names: Clean Filenames.
#include "cli/cli_common.h"
#include "ops/clean_filenames.h"

namespace tavrin::cli {
namespace {

int runCleanNames(Context& ctx) {
    ListId list = ParseList(ctx.args, "list", ListId::v1);
    CCaseCorrector corrector = CaseCorrectorFromSettings(ctx.settings);
    TrackCatalogue cat;
    LoadPaths(ctx, cat);
    std::vector<int> rows = AllRows(cat, list);
    BatchContext batch{cat, ctx.notifier, ctx.progress, nullptr, false};
    CleanFileNames(batch, list, rows, corrector);
    int exit = rows.empty() ? exitRowFailed : exitOk;
    for (int row : rows) {
        PrintRowResult(cat, list, row);
        if (cat.stateOfRow(list, row).osError || cat.stateOfRow(list, row).fileError)
            exit = exitRowFailed;
    }
    return exit;
}

const Registration reg({
    "clean-names",
    "Clean Filenames: '_' and \"%20\" to spaces, title case, lower-case extension",
    {
        {"list", "v1|v2", "the list whose order the files are processed in (default v1)"},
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
