// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli undo: puts the files of a recorded batch back as they were before it.
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "cli/cli_common.h"
#include "journal/undo.h"

namespace tavrin::cli {
namespace {

void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
}

std::string localTime(int64_t seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

int runUndo(Context& ctx) {
    std::optional<JournalOptions> options = JournalOptionsFromSettings(ctx.settings);
    const bool record = options.has_value();
    if (!options) {
        options.emplace();
        options->path = DefaultJournalPath();
    }
    Journal journal(*options);
    try {
        if (ctx.args.has("list")) {
            if (ctx.args.has("id"))
                throw UsageError("--list and --id cannot be given together");
            // ID, date, operation, number of files; a batch cut short is marked.
            for (const JournalBatch& b : journal.batches())
                printLine(std::to_string(b.id) + "\t" + localTime(b.started) + "\t" + b.operation +
                          (b.finished ? "" : " (cut short)") + "\t" + std::to_string(b.files) +
                          (b.files == 1 ? " file\n" : " files\n"));
            return exitOk;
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
        UndoResult result;
        try {
            result = UndoBatches(journal, record, id,
                                 [](const std::string& status, const std::string& path) {
                                     printLine(status + "\t" + path + "\n");
                                 });
        } catch (const std::invalid_argument& e) {
            ctx.notifier.notify(std::string("Nothing to undo: ") + e.what() + ".",
                                NoticeKind::error);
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

const Registration reg({
    "undo",
    "Undo: puts the files of the last batch (or of batch --id N) back as they were",
    {{"list", "", "list the recorded batches instead: number, date, operation, file count"},
     {"id", "N", "undo batch N, after every later batch that changed one of its files"}},
    "Every changing command (and every batch of the window) is recorded in the undo journal\n"
    "($XDG_STATE_HOME/tavrin/journal.sqlite) before it changes a file; undo restores the tags\n"
    "before and after the audio, the file's name and place, and its modification time. The\n"
    "audio is never rewritten. A file changed since the batch is left as it is and reported as\n"
    "\"ERROR: Changed since the batch; left as it is\". The undo is recorded too, so undoing\n"
    "it again redoes the batch. A batch cut short (the program was killed) is undone too: a\n"
    "file it renamed or moved is found at its new place by its identity. --list only reads\n"
    "the journal. The journal keeps the newest JournalBatches batches (100) and at most\n"
    "JournalMaxMiB MiB (512); bJournal=0 in [Preferences] turns it off.\n"
    "Prints one line per file: its status (OK or ERROR: ...), a tab, its path.",
    &runUndo,
    false,
});

} // namespace
} // namespace tavrin::cli
