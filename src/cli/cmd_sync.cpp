// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli sync: Synchronize Tags.
#include "cli/batch_command.h"
#include "ops/copy_sync.h"

namespace tavrin::cli {
namespace {

// Runs the synchronizing operation over every file through RunTagCommand. The command has no
// --list option: the list is fixed to v1 here, and what it accepts is limited to the two shared
// options registered below.
int runSync(Context& ctx) {
    return RunTagCommand(ctx, SyncOperation(ListId::v1));
}

const Registration reg({
    "sync",
    "Synchronize Tags: fill each empty field of one tag from the other tag",
    {PreserveTimesOption(), DryRunOption()},
    "For every field, a text in one tag and none in the other is copied across; two different\n"
    "texts both stay. The ID3v1.1 genre Other counts as no genre; an ID3v2 genre reaches the\n"
    "trailer only when it is a name of the genre table. A track number of 0 counts as none.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runSync,
});

} // namespace
} // namespace tavrin::cli
