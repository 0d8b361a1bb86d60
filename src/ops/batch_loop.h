// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The batch loop every batch operation shares: it walks the selected rows of a list, runs the
// operation's per-file step on each file, records each file's outcome in its Status and
// counts the files that succeeded in the progress.
#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/track_catalogue.h"
#include "journal/journal.h"
#include "platform/file_error.h"
#include "platform/notifier.h"

namespace tavrin {

// What a batch operation works with: the catalogue, the front end's notifier and progress,
// the front end's "ready" flag (no second batch starts while one runs) and "bTime".
struct BatchContext {
    TrackCatalogue& cat;
    Notifier& notifier;
    ProgressSink& progress;
    bool* ready = nullptr;      // null: no guard
    bool preserveTimes = false; // setting "bTime"
    Journal* journal = nullptr; // the undo journal; null: nothing is recorded
};

// The file being processed: the row, and its full path. A per-file step that gives the file
// a new name or place sets `path` to it (and updates the file's FileRef).
struct BatchItem {
    int row = 0;
    std::string path;
    // The file's tag regions as they were read just before the step (the journal's record of
    // it, or a read of their own when BatchOptions::readBefore asks); null when not read.
    const TagRegions* before = nullptr;
};

struct BatchOptions {
    // Re-read the file into its rows of both lists after the step (RefreshRow).
    bool refreshRows = true;
    // Put the file's modification time back after the step when preserveTimes is set.
    bool restoreTimes = true;
    // Read the file's tag regions before the step also when no journal reads them.
    bool readBefore = false;
};

// What a row shows when its file is refused because it changed since the lists read it.
inline constexpr const char* kChangedSinceLoaded = "Changed since it was loaded";

// Thrown by a step that finds the file no longer as the lists show it: the row's Status says
// "ERROR: Changed since it was loaded" and both lists read the file again.
class ChangedSinceLoaded : public FileError {
  public:
    explicit ChangedSinceLoaded(const std::string& path)
        : FileError(FileError::refused(kChangedSinceLoaded, path)) {}
};

// Failures a per-file step reports with the system's error code rather than a file-error
// cause (a refused rename): the row's Status shows the system's message for it.
inline std::system_error OsFailure(int err) {
    return std::system_error(err, std::generic_category());
}

using PerFileStep = std::function<void(BatchItem&)>;

// The state a per-file step's failure leaves in its row (`failure` is the exception it threw):
// a FileError its cause and reason, a std::system_error its code (osError), running out of
// memory ENOMEM. Any other exception is thrown again.
FileState FailureState(const std::exception_ptr& failure);

// Runs the batch over `rows` (the selected rows of `list`; walked in list order, each once):
//  - does nothing and returns false while *ready is false; clears it while running;
//  - beginProgress(rows.size(), label); no rows: the message "No items were selected!\n";
//  - each folder of the rows is tidied first (TidyFolder: a write a crash interrupted is
//    undone from its recovery copy, and the notifier says so);
//  - per row: a fresh FileState, CheckChangeable (a file that is not an MP3 stream, or whose
//    path is too long to change, fails with the reason and is not touched), the step, RefreshRow of
//    the row and of the same file's row in the other list (`list` first), stepProgress();
//  - a FileError stores its cause in the row's state (fileError); a std::system_error its
//    code (osError), running out of memory ENOMEM; the row then gets no refresh and no
//    progress step and the loop goes on; ChangedSinceLoaded is the exception: both lists
//    read the file again (it changed since they did) before the row gets its state;
//  - a read-only file the step made writable (MakeWritable) gets its mode back after it;
//  - with preserveTimes (and options.restoreTimes) the modification time read before the
//    step is put back after a step that succeeded;
//  - the step's item has the file's tag regions as read just before it (`before`): the
//    journal's record of the file, else (options.readBefore) a read of the loop's own;
//  - with a journal: the batch is recorded in it, each file before its step; a journal that
//    cannot be written stops the batch there (that row and every later one get its errno and
//    a Status naming the journal, the notifier its message), so no file is changed without
//    its record.
// Returns true when the batch ran (even when files failed).
bool RunBatch(BatchContext& ctx, ListId list, const std::vector<int>& rows,
              const std::string& label, const PerFileStep& perFile,
              const BatchOptions& options = {});

// The full path of a row (its FilePath cell).
std::string RowPath(const TrackCatalogue& cat, ListId list, int row);

// The other list.
inline ListId OtherList(ListId list) {
    return list == ListId::v1 ? ListId::v2 : ListId::v1;
}

} // namespace tavrin
