// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undo: puts the files of a recorded batch back as they were before it, newest change first.
// Each file is checked against the state the batch left; a file changed since is left as it
// is. The undo is recorded as a batch of its own (when journaling is on), so it can be undone.
#include <cstdint>
#include <functional>
#include <map>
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

// Raw undo of the journal's newest batches, without the model below.
// Before a batch is undone, the folders of its files are tidied (TidyFolder): a write the
// program's end cut short is put back first.
// Undoes batch `id` (0: the newest batch) and, before it, every later batch that touched one of
// its files (or a file of such a batch), newest first. With `record` each undo is recorded in
// the journal as a batch "Undo #N <operation>". Throws JournalError when the history cannot be
// read or the undo cannot be recorded (no file is changed without its record), and
// std::invalid_argument when there is no such batch.
UndoResult UndoBatches(Journal& journal, bool record, int64_t id, const UndoReport& report);

// ---- The undo model: Undo walks back, Redo walks forward ----
// The journal's history read as two stacks. Every batch the user made is a step; an undo is
// recorded as a batch "Undo #N ..." of the batch it undid, so undoing that record is a redo.
// A step is in effect (on the undo stack) or undone (on the redo stack); a new batch of the
// user's own empties the redo stack, as typing does in an editor.
struct UndoStep {
    JournalBatch batch; // the batch the user made: its date, operation and file count
    int64_t handle = 0; // the batch whose undo takes the step (the batch, or its last undo/redo)
};

struct UndoStacks {
    std::vector<UndoStep> done;        // in effect, oldest first: Undo takes the last
    std::vector<UndoStep> undone;      // undone, the most recently undone last: Redo takes it
    std::map<int64_t, int64_t> stepOf; // every batch of the history -> the step it belongs to
    std::map<int64_t, JournalBatch> batches;
    // The step batch `id` belongs to; nullptr when it is in neither stack.
    const UndoStep* findDone(int64_t id) const;
    const UndoStep* findUndone(int64_t id) const;
};

// The stacks of the journal's history (newest first, as Journal::batches() gives it).
UndoStacks ReadUndoStacks(const std::vector<JournalBatch>& newestFirst);

// Undo: the newest step in effect. Throws std::invalid_argument when there is none (and what
// UndoBatches throws).
UndoResult UndoNewest(Journal& journal, bool record, const UndoReport& report);
// Redo: the step undone last. Throws std::invalid_argument when there is none.
UndoResult RedoNewest(Journal& journal, bool record, const UndoReport& report);
// Undoes the step batch `id` belongs to, after every step in effect made later that touched
// one of its files (or a file of such a step), newest first. Throws std::invalid_argument when
// there is no such batch, or its step is undone already.
UndoResult UndoStepOf(Journal& journal, bool record, int64_t id, const UndoReport& report);

// "Undo Mass Tagged (3 Files)" / "Redo Mass Tagged (3 Files)" for a step.
std::string UndoStepText(const UndoStep& step, bool redo);
// The operation a batch of the history did, without the "Undo #N " of its records.
std::string StepOperation(const std::string& operation);

// The name of the command that undoes `batch`: "Undo Mass Tagged (3 Files)"; the undo of an
// undo is a redo: "Redo Mass Tagged (3 Files)".
std::string UndoCommandText(const JournalBatch& batch);

} // namespace tavrin
