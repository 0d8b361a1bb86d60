// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli undo and redo: undo puts the files of the newest batch still in effect back as
// they were before it (again and again, walking back through the journal); redo applies the
// batch undone last again.
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "cli/cli_common.h"
#include "journal/undo.h"

namespace tavrin::cli {
namespace {

// Lists the recorded batches or puts the files of one back. runUndo opens the journal, takes the
// listing branch or checks the batch number, and leaves the restoring to UndoBatches, which
// reports each file through a callback. Result lines go to standard output through printLine,
// while messages go to the notifier. A journal error raised during either branch ends in the same
// handler and gives exitRowFailed.
void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Gives local time in a fixed layout such as "2024-03-09 18:05:00", 19 characters for a four-digit
// year, which fits the buffer with room for the terminator.
std::string localTime(int64_t seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    // localtime_r fills the caller's structure instead of a shared static one.
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// The journal of the settings; with journaling off, the same database without recording.
Journal OpenJournal(const Context& ctx, bool& record) {
    std::optional<JournalOptions> options = JournalOptionsFromSettings(ctx.settings);
    record = options.has_value();
    if (!options) {
        options.emplace();
        options->path = DefaultJournalPath();
    }
    return Journal(*options);
}

// Runs an undo or a redo: one line per file, the folders' notices on stderr.
int runSteps(Context& ctx, const char* what,
             const std::function<UndoResult(Journal&, bool, const UndoReport&)>& step) {
    bool record = false;
    Journal journal = OpenJournal(ctx, record);
    try {
        UndoResult result;
        try {
            result = step(journal, record, [](const std::string& status, const std::string& path) {
                printLine(status + "\t" + path + "\n");
            });
        } catch (const std::invalid_argument& e) {
            ctx.notifier.notify(std::string(what) + e.what() + ".", NoticeKind::error);
            return exitRowFailed;
        }
        for (const std::string& line : result.notices)
            ctx.notifier.notify(line, NoticeKind::plain);
        return result.failed == 0 ? exitOk : exitRowFailed;
    } catch (const JournalError& e) {
        ctx.notifier.notify(e.what(), NoticeKind::error);
        return exitRowFailed;
    }
}

int runUndo(Context& ctx) {
    if (ctx.args.has("list")) {
        if (ctx.args.has("id"))
            throw UsageError("--list and --id cannot be given together");
        bool record = false;
        Journal journal = OpenJournal(ctx, record);
        try {
            // ID, date, operation, number of files; a batch cut short is marked, and so is a
            // batch of the user's that is undone (not in effect).
            const std::vector<JournalBatch> batches = journal.batches();
            const UndoStacks stacks = ReadUndoStacks(batches);
            for (const JournalBatch& b : batches) {
                const bool step = stacks.stepOf.count(b.id) && stacks.stepOf.at(b.id) == b.id;
                const bool undone = step && !stacks.findDone(b.id);
                printLine(std::to_string(b.id) + "\t" + localTime(b.started) + "\t" + b.operation +
                          (b.finished ? "" : " (cut short)") + (undone ? " (undone)" : "") + "\t" +
                          std::to_string(b.files) + (b.files == 1 ? " file\n" : " files\n"));
            }
            return exitOk;
        } catch (const JournalError& e) {
            ctx.notifier.notify(e.what(), NoticeKind::error);
            return exitRowFailed;
        }
    }
    int64_t id = 0;
    if (ctx.args.has("id")) {
        const std::string text = ctx.args.value("id");
        size_t used = 0;
        try {
            id = std::stoll(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != text.size() || id <= 0)
            throw UsageError("--id: not a batch number: " + text);
    }
    return runSteps(
        ctx, "Nothing to undo: ", [id](Journal& journal, bool record, const UndoReport& report) {
            return id == 0 ? UndoNewest(journal, record, report)
                           : UndoStepOf(journal, record, id, report);
        });
}

int runRedo(Context& ctx) {
    return runSteps(ctx, "Nothing to redo: ", &RedoNewest);
}

const Registration reg({
    "undo",
    "Undo: puts the files of the newest batch still in effect (or of batch --id N) back",
    {{"list", "", "list the recorded batches instead: number, date, operation, file count"},
     {"id", "N", "undo batch N, after every later batch in effect that changed one of its files"}},
    "Every changing command (and every batch of the window) is recorded in the undo journal\n"
    "($XDG_STATE_HOME/tavrin/journal.sqlite) before it changes a file; undo restores the tags\n"
    "before and after the audio, the file's name and place, and its modification time. The\n"
    "audio is never rewritten. A file changed since the batch is left as it is and reported as\n"
    "\"ERROR: Changed since the batch; left as it is\". Each undo takes the newest batch still\n"
    "in effect, so undo, undo, undo walks back through the journal one batch at a time;\n"
    "`tavrin-cli redo` applies the batch undone last again (a new batch of your own ends what\n"
    "can be redone). Each undo and redo is recorded as a batch \"Undo #N ...\" too; --list\n"
    "marks the batches that are undone. A batch cut short (the program was killed) is undone\n"
    "too: a file it renamed or moved is found at its new place by its identity. --list only\n"
    "reads the journal. The journal keeps the newest JournalBatches batches (100) and at most\n"
    "JournalMaxMiB MiB (512); bJournal=0 in [Preferences] turns it off.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runUndo,
    false,
});

const Registration regRedo({
    "redo",
    "Redo: applies the batch undone last again",
    {},
    "Undo walks back through the journal one batch at a time; redo walks forward again: it\n"
    "puts back what the newest undo took back (tags, name, place, modification time), as the\n"
    "window's Edit > Redo does. A file changed since the undo is left as it is and reported as\n"
    "\"ERROR: Changed since the batch; left as it is\". Once you make a new batch of your own,\n"
    "what was undone before it can no longer be redone (undo --id can still take back any\n"
    "batch in effect). The redo is recorded in the journal and can be undone.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runRedo,
    false,
});

} // namespace
} // namespace tavrin::cli
