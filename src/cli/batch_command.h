// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the changing commands of tavrin-cli share: load the PATH arguments, run one batch
// operation over every row of a list, print one line per row (its Status, a tab, its path)
// and return the exit status (0 every row OK, 1 a row failed or there was no file).
#include <functional>
#include <vector>

#include "cli/cli_common.h"
#include "ops/batch_loop.h"
#include "ops/batch_plan.h"
#include "ops/custom_format_ops.h"

namespace tavrin::cli {

// The option every changing command has: keep the modification times ("bTime").
OptionSpec PreserveTimesOption();

// The option every changing command has: print the plan, change nothing.
OptionSpec DryRunOption();

using BatchOperation = std::function<bool(BatchContext& ctx, const std::vector<int>& rows)>;
using BatchPlanner =
    std::function<std::vector<FilePlan>(TrackCatalogue& cat, const std::vector<int>& rows)>;

// Loads the paths, runs `operation` over every row of `list` (in file-name order) with the
// time stamps kept when --preserve-times is given or the settings' "bTime" is set, and prints
// the result lines. With --dry-run `planner` makes the plan of every row instead and its lines
// are printed (PlanLines); nothing is changed and nothing is recorded; exit status 0.
int RunBatchCommand(Context& ctx, ListId list, const BatchOperation& operation,
                    const BatchPlanner& planner);
// The same for a tag operation: the operation runs, or with --dry-run is planned.
int RunTagCommand(Context& ctx, const TagOperation& op);
// The same over a catalogue the command has loaded already (LoadPaths).
int RunBatchCommandOn(Context& ctx, TrackCatalogue& cat, ListId list,
                      const BatchOperation& operation, const BatchPlanner& planner);
int RunTagCommandOn(Context& ctx, TrackCatalogue& cat, const TagOperation& op);

// The formats of tag-from-name and rename: --format / --dir-format when given (they replace the
// settings' choice), else the formats ticked in the settings. Throws UsageError on an invalid
// format or when no format is in use.
FormatUse FormatUseFromArgs(Context& ctx);

} // namespace tavrin::cli
