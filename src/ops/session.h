// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one door through which a front end changes files. The window, its list pages and
// tavrin-cli each hold a Session over their catalogue and settings and change files only
// through run() and undo(): so every change is journaled, guarded by the busy flag, and fails
// with the same Status wherever it is started.
//
// How a file changes (the spine, for the next person):
//  1. A command (a menu item, a tag box left with an edit, a name typed in the list, a
//     tavrin-cli command) becomes an Operation: a function of src/ops over the batch context,
//     a list and its selected rows (OnWriteTags, RunTagOperation, RemoveTags, SaveEditOperation,
//     RenameOperation, ...).
//  2. A preview or --dry-run asks plan() first (batch_plan.h): what would change, file by file.
//  3. run() makes the batch context: the journal the settings ask for, "bTime", the busy flag.
//  4. The operation calls RunBatch (batch_loop.h), the one loop. Per file: the folder tidied
//     (a write a crash cut short is undone), CheckChangeable, the journal's before-record,
//     the step, write protection and times put back, the after-record, both lists' records
//     read again, the Status set. A failure becomes the Status through FailureState.
//  5. The step changes the file through the tags layer (src/tags), which writes through the
//     file layer (src/platform): after a crash the file is the old one or the new one.
//  6. undo() takes a batch back from the journal (or redoes it) (src/journal/undo.h); refresh()
//     reads one file into both lists again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/settings_store.h"
#include "catalogue/track_catalogue.h"
#include "journal/journal.h"
#include "journal/undo.h"
#include "ops/batch_loop.h"
#include "ops/batch_plan.h"
#include "platform/notifier.h"

namespace tavrin {

// What a batch does over the selected rows of a list (it runs RunBatch, or an operation that
// does).
struct Operation {
    std::function<void(BatchContext& ctx, ListId list, const std::vector<int>& rows)> run;
    // Shows no progress and leaves the status text as it is (an edit saved on leaving a file).
    bool quiet = false;
    // Runs also while the session is busy, and leaves the busy flag alone: an edit saved on
    // leaving a file, or a name typed in the list, is never lost because a batch holds the
    // window.
    bool whileBusy = false;
};

class Session {
  public:
    Session(TrackCatalogue& cat, Settings& settings, Notifier& notifier, ProgressSink& progress);

    TrackCatalogue& catalogue() { return cat_; }
    Settings& settings() { return settings_; }
    Notifier& notifier() { return notifier_; }

    // Not busy: no batch runs (a front end clears it for the time of its own long work, a
    // load, an export).
    bool ready = true;
    // Keep the modification times also when the settings' "bTime" is 0 (--preserve-times).
    bool keepTimes = false;

    // The journal the settings ask for, for one batch (null: changes are not recorded).
    std::unique_ptr<Journal> journal() const;

    // What a tag operation would change in the files of `rows`.
    std::vector<FilePlan> plan(const TagOperation& op, const std::vector<int>& rows);

    // Runs the operation over `rows` of `list` with the journal of the settings. Returns false
    // (and does nothing) while the session is busy, unless the operation runs while busy.
    bool run(const Operation& op, ListId list, const std::vector<int>& rows);

    // One step of the undo journal (undo.h): undoes step `id` (0: the newest), or with `redo`
    // redoes the newest step undone, recorded when the settings keep a journal; then shows
    // the files as they are now in both lists. `report` is called per file. Throws
    // JournalError, std::invalid_argument (nothing to undo or redo).
    UndoResult undo(bool redo, int64_t id, const UndoReport& report);

    // Reads the file into its records of both lists again, with one read (RefreshFile); a
    // path the catalogue does not hold: nothing. Throws FileError.
    void refresh(const std::string& path);

  private:
    TrackCatalogue& cat_;
    Settings& settings_;
    Notifier& notifier_;
    ProgressSink& progress_;
};

// An edit saved into files on leaving them (the tag box, the lyrics): `write` changes each
// file, in one batch named `label` of the journal, by the batch loop. Quiet, and run while
// busy. The writer puts the times back itself.
Operation SaveEditOperation(const std::string& label,
                            std::function<void(const std::string& path)> write);

// A name typed into the list for the file of the one row given: see RenameInList
// (file_commands.h). `newPath` gets the new path, "" when nothing was renamed.
Operation RenameOperation(const std::string& typedName, std::string* newPath);

} // namespace tavrin
