// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli case: Correct Case of Tags.
#include "cli/batch_command.h"
#include "cli/cli_common.h"
#include "ops/case_corrector.h"

namespace tavrin::cli {
namespace {

// Turns the case rules of the settings into one corrector and passes it, bound to the chosen list,
// to the shared tag runner, whose exit status becomes the command's own.
int runCase(Context& ctx) {
    ListId list = ParseList(ctx.args, "list", ListId::v1);
    CCaseCorrector corrector = CaseCorrectorFromSettings(ctx.settings);
    return RunTagCommand(ctx, CaseOperation(list, corrector));
}

// The braces fill Command in field order; takesPaths is left out, so it keeps its default of true.
const Registration reg({
    "case",
    "Correct Case of Tags by the case rules of the settings",
    {
        {"list", "v1|v2", "the tag to correct: v1 ID3v1.1 (default), v2 ID3v2.x"},
        {"preserve-times", "", "keep each file's modification time"},
        DryRunOption(),
    },
    "Puts the text fields of each file's tag into title case: ID3v1.1 title, artist, album and\n"
    "comment (a file without a trailer gets one); every ID3v2.x text field. The rules come from\n"
    "the settings file: [Preferences] \"casesymbols\", \"prefixwords\", \"upperwords\",\n"
    "\"lowerwords\". Prints each file's Status and path.",
    &runCase,
});

} // namespace
} // namespace tavrin::cli
