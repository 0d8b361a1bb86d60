#include "cli/batch_command.h"

namespace tavrin::cli {

OptionSpec PreserveTimesOption() {
    return {"preserve-times", "",
            "keep the modification time of every changed file (also on when the settings' "
            "bTime is 1)"};
}

int RunBatchCommand(Context& ctx, ListId list, const BatchOperation& operation) {
    TrackCatalogue cat;
    LoadPaths(ctx, cat);
    const std::vector<int> rows = AllRows(cat, list);
    bool ready = true;
    BatchContext batch{cat, ctx.notifier, ctx.progress, &ready,
                       ctx.args.has("preserve-times") || ctx.settings.bTime != 0};
    operation(batch, rows);
    // The progress line on the terminal goes before the result lines are printed.
    if (auto* terminal = dynamic_cast<TerminalProgress*>(&ctx.progress))
        terminal->finish();
    if (rows.empty())
        return exitRowFailed; // "No items were selected!" was shown
    int status = exitOk;
    for (int row : rows) {
        PrintRowResult(cat, list, row);
        const FileState& state = cat.stateOfRow(list, row);
        if (state.osError != 0 || state.fileError != 0)
            status = exitRowFailed;
    }
    return status;
}

} // namespace tavrin::cli
