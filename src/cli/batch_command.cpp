// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_command.h"

#include <cstdio>
#include <memory>

#include "ops/session.h"
#include "platform/codepage.h"

namespace tavrin::cli {

OptionSpec PreserveTimesOption() {
    return {"preserve-times", "",
            "keep the modification time of every changed file (also on when the settings' "
            "bTime is 1)"};
}

OptionSpec DryRunOption() {
    return {"dry-run", "", "print what would change, one line per change; change nothing"};
}

int RunTagCommand(Context& ctx, const TagOperation& op) {
    return RunBatchCommand(
        ctx, op.list,
        [&](BatchContext& batch, const std::vector<int>& rows) {
            return RunTagOperation(batch, op, rows);
        },
        [&](TrackCatalogue& cat, const std::vector<int>& rows) {
            return PlanTagOperation(cat, op, rows);
        });
}

namespace {

int printPlan(Context& ctx, TrackCatalogue& cat, const std::vector<int>& rows,
              const BatchPlanner& planner) {
    std::vector<FilePlan> plans = planner(cat, rows);
    if (ctx.textsReadAs)
        for (FilePlan& plan : plans)
            if (!plan.skipped() && !plan.unchanged())
                plan.notes.push_back(ReadAsNote());
    if (auto* terminal = dynamic_cast<TerminalProgress*>(&ctx.progress))
        terminal->finish();
    std::string text;
    for (const FilePlan& plan : plans)
        for (const std::string& line : PlanLines(plan))
            text += line + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return exitOk;
}

// Each file the operation ran on without a failure says in its Status that a text given was
// read in the ID3v1 code page ("OK: read as CP1252").
void sayTextsReadAs(TrackCatalogue& cat, ListId list, const std::vector<int>& rows) {
    const std::string note = ReadAsNote();
    for (int row : rows) {
        FileState state = cat.stateOfRow(list, row);
        if (!state.ran || state.osError != 0 || state.fileError != 0)
            continue;
        if (state.reason.find(note) == std::string::npos)
            state.reason = state.reason.empty() ? note : state.reason + "; " + note;
        cat.setRowState(list, row, state);
    }
}

} // namespace

int RunBatchCommand(Context& ctx, ListId list, const BatchOperation& operation,
                    const BatchPlanner& planner) {
    TrackCatalogue cat;
    LoadPaths(ctx, cat, list);
    return RunBatchCommandOn(ctx, cat, list, operation, planner);
}

int RunTagCommandOn(Context& ctx, TrackCatalogue& cat, const TagOperation& op) {
    return RunBatchCommandOn(
        ctx, cat, op.list,
        [&](BatchContext& batch, const std::vector<int>& rows) {
            return RunTagOperation(batch, op, rows);
        },
        [&](TrackCatalogue& c, const std::vector<int>& rows) {
            return PlanTagOperation(c, op, rows);
        });
}

int RunBatchCommandOn(Context& ctx, TrackCatalogue& cat, ListId list,
                      const BatchOperation& operation, const BatchPlanner& planner) {
    const std::vector<int> rows = AllRows(cat, list);
    if (rows.empty())
        throw NoFilesSelected();
    if (ctx.args.has("dry-run"))
        return printPlan(ctx, cat, rows, planner);
    Session session(cat, ctx.settings, ctx.notifier, ctx.progress);
    session.keepTimes = ctx.args.has("preserve-times");
    session.run(Operation{[&](BatchContext& batch, ListId, const std::vector<int>& these) {
                    operation(batch, these);
                }},
                list, rows);
    // The progress line on the terminal goes before the result lines are printed.
    if (auto* terminal = dynamic_cast<TerminalProgress*>(&ctx.progress))
        terminal->finish();
    if (ctx.textsReadAs)
        sayTextsReadAs(cat, list, rows);
    int status = exitOk;
    for (int row : rows) {
        PrintRowResult(cat, list, row, ctx.quiet());
        const FileState& state = cat.stateOfRow(list, row);
        if (state.osError != 0 || state.fileError != 0)
            status = exitRowFailed;
    }
    return status;
}

FormatUse FormatUseFromArgs(Context& ctx) {
    FormatUse use = FormatUseFromSettings(ctx.settings, ctx.notifier);
    // Formats given on the command line replace the settings' choice.
    if (ctx.args.has("format") || ctx.args.has("dir-format")) {
        // Either option switches the other format off unless that is given too: with both ticked
        // in the settings, --format alone leaves the directory format unused.
        use.useFilenameFormat = ctx.args.has("format");
        use.useDirectoryFormat = ctx.args.has("dir-format");
    }
    if (use.useFilenameFormat && ctx.args.has("format") &&
        !ParseFilenameFormat(ctx.args.value("format"), ctx.notifier, use.nameFormat))
        throw UsageError("--format: not a valid filename format");
    if (use.useDirectoryFormat && ctx.args.has("dir-format") &&
        !ParseDirectoryFormat(ctx.args.value("dir-format"), ctx.notifier, use.dirFormat))
        throw UsageError("--dir-format: not a valid directory format");
    // Both can be off only when neither option was given and the settings tick none.
    if (!use.useFilenameFormat && !use.useDirectoryFormat)
        throw UsageError("no format in use: give --format and/or --dir-format");
    return use;
}

} // namespace tavrin::cli
