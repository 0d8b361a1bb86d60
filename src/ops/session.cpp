// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/session.h"

#include "catalogue/folder_scan.h"
#include "ops/file_commands.h"
#include "ops/undo_rows.h"

namespace tavrin {

Session::Session(TrackCatalogue& cat, Settings& settings, Notifier& notifier,
                 ProgressSink& progress)
    : cat_(cat), settings_(settings), notifier_(notifier), progress_(progress) {}

std::unique_ptr<Journal> Session::journal() const {
    return JournalFromSettings(settings_);
}

std::vector<FilePlan> Session::plan(const TagOperation& op, const std::vector<int>& rows) {
    return PlanTagOperation(cat_, op, rows);
}

bool Session::run(const Operation& op, ListId list, const std::vector<int>& rows) {
    if (!op.whileBusy && !ready)
        return false;
    NullProgress quiet;
    BatchContext ctx{cat_, notifier_, op.quiet ? static_cast<ProgressSink&>(quiet) : progress_,
                     op.whileBusy ? nullptr : &ready, keepTimes || settings_.bTime != 0};
    std::unique_ptr<Journal> journal = this->journal(); // what undo needs
    ctx.journal = journal.get();
    op.run(ctx, list, rows);
    return true;
}

UndoResult Session::undo(bool redo, int64_t id, const UndoReport& report) {
    std::optional<JournalOptions> options = JournalOptionsFromSettings(settings_);
    const bool record = options.has_value();
    if (!options) { // journaling off: the same database, and the step not recorded
        options.emplace();
        options->path = DefaultJournalPath();
    }
    Journal journal(*options);
    UndoResult result =
        redo ? RedoNewest(journal, record, report) : UndoStepOf(journal, record, id, report);
    ShowUndoInCatalogue(cat_, result.files);
    return result;
}

void Session::refresh(const std::string& path) {
    for (size_t i = 0; i < cat_.refs.size(); ++i)
        if (cat_.refs[i].path == path)
            RefreshFile(cat_, static_cast<int>(i));
}

Operation SaveEditOperation(const std::string& label,
                            std::function<void(const std::string& path)> write) {
    Operation op;
    op.quiet = true;
    op.whileBusy = true;
    op.run = [label, write = std::move(write)](BatchContext& ctx, ListId list,
                                               const std::vector<int>& rows) {
        if (rows.empty())
            return; // nothing was edited in a file the list still shows
        BatchOptions options;
        options.restoreTimes = false; // the writer keeps them ("bTime") itself
        RunBatch(
            ctx, list, rows, label, [&](BatchItem& item) { write(item.path); }, options);
    };
    return op;
}

Operation RenameOperation(const std::string& typedName, std::string* newPath) {
    Operation op;
    op.quiet = true;
    op.whileBusy = true;
    op.run = [typedName, newPath](BatchContext& ctx, ListId list, const std::vector<int>& rows) {
        std::string renamed;
        if (rows.size() == 1)
            renamed = RenameInList(ctx, list, rows.front(), typedName);
        if (newPath)
            *newPath = renamed;
    };
    return op;
}

} // namespace tavrin
