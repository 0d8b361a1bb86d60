// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undo: puts the files of a recorded batch back as they were before it, newest change first.
// Each file is checked against the state the batch left; a file changed since is left as it
// is. The undo is recorded as a batch of its own (when journaling is on), so it can be undone.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "journal/journal.h"

namespace tavrin {

// One file's result: "OK" or "ERROR: <cause>", and the file's path (where it now is).
using UndoReport = std::function<void(const std::string& status, const std::string& path)>;

inline constexpr const char* kChangedSinceStatus = "ERROR: Changed since the batch; left as it is";

// One file undone: its status, where it is now and where it was before the undo.
struct UndoFile {
    std::string status;
    std::string path;
    std::string before;
};

struct UndoResult {
    int restored = 0;
    int failed = 0;
    std::vector<UndoFile> files;      // in the order undone
    std::vector<int64_t> batches;     // the batches undone, in the order undone
    std::vector<std::string> notices; // what tidying the folders did (writes a crash cut short)
};

// Before a batch is undone, the folders of its files are tidied (TidyFolder): a write the
// program's end cut short is put back first.
// Undoes batch `id` (0: the newest batch) and, before it, every later batch that touched one of
// its files (or a file of such a batch), newest first. With `record` each undo is recorded in
// the journal as a batch "Undo #N <operation>". Throws JournalError when the history cannot be
// read or the undo cannot be recorded (no file is changed without its record), and
// std::invalid_argument when there is no such batch.
UndoResult UndoBatches(Journal& journal, bool record, int64_t id, const UndoReport& report);

// The name of the command that undoes `batch`: "Undo Mass Tagged (3 Files)"; the undo of an
// undo is a redo: "Redo Mass Tagged (3 Files)".
std::string UndoCommandText(const JournalBatch& batch);

} // namespace tavrin
