// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/batch_loop.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <set>

#include "catalogue/file_kind.h"
#include "catalogue/folder_scan.h"
#include "journal/tag_regions.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/recovery.h"
#include "platform/temp_file.h"

namespace tavrin {

namespace {

// Clears the ready flag for the time of a batch and sets it again however the batch ends.
class ReadyGuard {
  public:
    // A null flag is allowed and makes both ends of the guard do nothing.
    explicit ReadyGuard(bool* ready) : ready_(ready) {
        if (ready_)
            *ready_ = false;
    }
    ~ReadyGuard() {
        if (ready_)
            *ready_ = true;
    }
    // A copy would set the flag again when it was destroyed, while the batch was still running.
    ReadyGuard(const ReadyGuard&) = delete;
    ReadyGuard& operator=(const ReadyGuard&) = delete;

  private:
    bool* ready_;
};

// Undoes the writes a crash interrupted in the folders of the rows, before they are changed
// again, and tells of it.
void tidyFolders(BatchContext& ctx, ListId list, const std::vector<int>& rows) {
    std::set<std::string> folders;
    for (int row : rows)
        if (row >= 0 && row < ctx.cat.rowCount(list))
            folders.insert(ParentFolder(RowPath(ctx.cat, list, row)));
    for (const std::string& folder : folders) {
        TidyReport report = TidyFolder(folder);
        for (const std::string& line : TidyNotices(report))
            ctx.notifier.notify(line,
                                report.failed.empty() ? NoticeKind::plain : NoticeKind::error);
    }
}

// Reads the file into its row of `list` and its record of the other list again: one read
// for both, as the load reads it.
void refreshBothLists(TrackCatalogue& cat, ListId list, int row, const std::string&) {
    RefreshFile(cat, cat.indexOfRow(list, row));
}

// After a step that succeeded: one open of the file as the step left it gives the journal its
// after-record and both lists their records. A file that cannot be opened has no after-record
// (undo then restores it without the check) and fails its refresh with the cause.
void afterStep(BatchContext& ctx, ListId list, int row, const std::string& path,
               const BatchOptions& options) {
    if (!ctx.journal && !options.refreshRows)
        return;
    UniqueFd fd;
    try {
        fd = UniqueFd::openRead(path);
    } catch (const FileError&) {
        // the journal's state stays unknown; the refresh below says why
    }
    if (ctx.journal) {
        std::optional<TagRegions> after;
        if (bool(fd)) {
            try {
                after = ReadTagRegions(fd.get(), path);
            } catch (const FileError&) {
                // the state stays unknown
            }
        }
        ctx.journal->recordAfter(path, after ? &*after : nullptr);
    }
    if (options.refreshRows)
        RefreshFile(ctx.cat, ctx.cat.indexOfRow(list, row), bool(fd) ? fd.get() : -1);
}

} // namespace

// Rethrows the exception to sort it by type. A FileError without a cause becomes causeGeneric and
// a zero system code becomes EIO, so the state still carries an error.
FileState FailureState(const std::exception_ptr& failure) {
    FileState state;
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& e) {
        state.fileError = e.cause() != causeNone ? e.cause() : causeGeneric;
        state.reason = e.reason();
    } catch (const std::system_error& e) {
        state.osError = e.code().value() != 0 ? e.code().value() : EIO;
    } catch (const std::bad_alloc&) {
        state.osError = ENOMEM;
    }
    return state;
}

// The row must be in range, which the callers here check first.
std::string RowPath(const TrackCatalogue& cat, ListId list, int row) {
    return cat.refs[size_t(cat.indexOfRow(list, row))].path;
}

bool RunBatch(BatchContext& ctx, ListId list, const std::vector<int>& selectedRows,
              const std::string& label, const PerFileStep& perFile, const BatchOptions& options) {
    if (ctx.ready && !*ctx.ready)
        return false;
    ReadyGuard guard(ctx.ready);
    TrackCatalogue& cat = ctx.cat;
    // The selection in list order, each row once.
    std::vector<int> rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    ctx.progress.beginProgress(int(rows.size()), label);
    if (rows.empty()) {
        ctx.notifier.notify("No items were selected!\n", NoticeKind::plain);
        return true;
    }
    tidyFolders(ctx, list, rows);
    int journalError = 0;
    std::string journalStatus; // what the Status of each file the journal stopped says
    if (ctx.journal) {
        std::vector<std::string> paths;
        for (int row : rows)
            if (row >= 0 && row < cat.rowCount(list))
                paths.push_back(RowPath(cat, list, row));
        // One file is recorded once, by recordBefore just before its step; many files all at
        // once (one transaction), each then only checked before its step.
        if (paths.size() == 1)
            paths.clear();
        try {
            ctx.journal->beginBatch(label, paths);
        } catch (const JournalError& e) {
            journalError = e.osError();
            journalStatus = e.status();
            ctx.notifier.notify(std::string(e.what()) + "\nNo file was changed.",
                                NoticeKind::error);
        }
    }
    JournalBatchGuard journalGuard(journalError ? nullptr : ctx.journal);
    for (int row : rows) {
        if (row < 0 || row >= cat.rowCount(list))
            continue;
        FileState state;
        if (journalError) {
            state.osError = journalError;
            state.reason = journalStatus;
            cat.setRowState(list, row, state);
            continue;
        }
        std::string path;
        try {
            BatchItem item{row, RowPath(cat, list, row)};
            path = item.path;
            cat.setRowState(list, row, FileState{});
            // A file that is not an MP3 stream (a link to a text named *.mp3) is never
            // changed, whatever the step; nor one whose path is too long to change by name.
            CheckChangeable(item.path);
            std::optional<TagRegions> before;
            if (ctx.journal)
                before = ctx.journal->recordBefore(item.path);
            else if (options.readBefore)
                before = ReadTagRegions(item.path);
            if (before)
                item.before = &*before;
            const bool keepTimes = ctx.preserveTimes && options.restoreTimes;
            FileTimes times;
            if (keepTimes)
                times = GetFileTimes(item.path);
            KeepWriteProtection protection(item.path);
            perFile(item);
            protection.restore(item.path);
            if (keepTimes)
                SetFileTimes(item.path, times);
            afterStep(ctx, list, row, item.path, options);
            ctx.progress.stepProgress();
            continue;
        } catch (const ChangedSinceLoaded&) {
            state = FailureState(std::current_exception());
            try {
                refreshBothLists(cat, list, row, path);
            } catch (const FileError&) {
                // Gone or unreadable now: the rows keep what they showed, the Status says why.
            }
        } catch (const JournalError& e) {
            journalError = e.osError();
            journalStatus = e.status();
            state.osError = journalError;
            state.reason = journalStatus;
            ctx.notifier.notify(std::string(e.what()) + "\nThe batch stopped before this file.",
                                NoticeKind::error);
        } catch (const FileError&) {
            state = FailureState(std::current_exception());
        } catch (const std::system_error&) {
            state = FailureState(std::current_exception());
        } catch (const std::bad_alloc&) {
            // A file too big for memory (a huge tag or picture) fails alone.
            state = FailureState(std::current_exception());
        }
        cat.setRowState(list, row, state);
    }
    return true;
}

} // namespace tavrin
