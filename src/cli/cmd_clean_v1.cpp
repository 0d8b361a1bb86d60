// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli clean-v1: Clean ID3v1.1 Tags.
#include "cli/batch_command.h"
#include "ops/remove_tags.h"

namespace tavrin::cli {
namespace {

// Runs the trailer clean-up through the shared tag runner. The list is fixed to v1 because the
// operation concerns the ID3v1.1 trailer alone, so the command offers no --list and reads no
// option itself.
int runCleanV1(Context& ctx) {
    return RunTagCommand(ctx, CleanId3v1Operation(ListId::v1));
}

const Registration reg({
    "clean-v1",
    "Clean ID3v1.1 Tags: the padding of every trailer text becomes zero bytes",
    {PreserveTimesOption(), DryRunOption()},
    "Rewrites each ID3v1.1 text field as its text followed only by zero bytes (blanks and\n"
    "stray bytes after the text are cleared); the texts shown stay the same. Files without\n"
    "a trailer are left as they are.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runCleanV1,
});

} // namespace
} // namespace tavrin::cli
