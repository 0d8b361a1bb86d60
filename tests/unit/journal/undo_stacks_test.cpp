// SPDX-License-Identifier: GPL-3.0-or-later
// The undo model read from the journal's history: which batches are in effect (Undo takes the
// newest), which are undone (Redo takes the one undone last), and which batch each step's
// next undo or redo undoes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "journal/undo.h"

namespace tavrin {
namespace {

// A step as (its batch, the batch whose undo takes it).
using Steps = std::vector<std::pair<int64_t, int64_t>>;

Steps StepsOf(const std::vector<UndoStep>& steps) {
    Steps out;
    for (const UndoStep& s : steps)
        out.emplace_back(s.batch.id, s.handle);
    return out;
}

TEST(UndoStacks, WalkBackAndForwardThroughTheHistory) {
    struct Case {
        const char* name;
        std::vector<std::string> operations; // batch 1, 2, ... oldest first
        Steps done, undone;
    };
    const std::vector<Case> cases = {
        {"nothing yet", {}, {}, {}},
        {"three batches",
         {"Mass Tagged", "Renamed Files", "Copied Tags"},
         {{1, 1}, {2, 2}, {3, 3}},
         {}},
        {"undo walks back",
         {"Mass Tagged", "Renamed Files", "Copied Tags", "Undo #3 Copied Tags",
          "Undo #2 Renamed Files"},
         {{1, 1}},
         {{3, 4}, {2, 5}}},
        {"redo walks forward: its undo undoes the redo",
         {"Mass Tagged", "Renamed Files", "Undo #2 Renamed Files", "Undo #1 Mass Tagged",
          "Undo #4 Undo #1 Mass Tagged"},
         {{1, 5}},
         {{2, 3}}},
        {"undo of a redo undoes the step again",
         {"Mass Tagged", "Undo #1 Mass Tagged", "Undo #2 Undo #1 Mass Tagged",
          "Undo #3 Undo #2 Undo #1 Mass Tagged"},
         {},
         {{1, 4}}},
        {"a new batch ends what can be redone",
         {"Mass Tagged", "Renamed Files", "Undo #2 Renamed Files", "Edited Tags"},
         {{1, 1}, {4, 4}},
         {}},
        {"undoing a batch with the later ones that shared its files",
         {"Mass Tagged", "Edited Tags", "Undo #2 Edited Tags", "Undo #1 Mass Tagged"},
         {},
         {{2, 3}, {1, 4}}},
        {"an undo whose batch the journal dropped is a change like any other",
         {"Undo #7 Mass Tagged", "Renamed Files"},
         {{1, 1}, {2, 2}},
         {}},
        {"a redo after a new batch makes the step in effect again",
         {"Mass Tagged", "Undo #1 Mass Tagged", "Renamed Files", "Undo #2 Undo #1 Mass Tagged"},
         {{3, 3}, {1, 4}},
         {}},
        {"an operation that merely starts like a record",
         {"Undo #x Mass Tagged", "Undo #12"},
         {{1, 1}, {2, 2}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<JournalBatch> newestFirst;
        for (size_t i = 0; i < c.operations.size(); ++i) {
            JournalBatch b;
            b.id = int64_t(i + 1);
            b.operation = c.operations[i];
            b.files = 1;
            newestFirst.insert(newestFirst.begin(), b);
        }
        const UndoStacks st = ReadUndoStacks(newestFirst);
        EXPECT_EQ(StepsOf(st.done), c.done);
        EXPECT_EQ(StepsOf(st.undone), c.undone);
        // Every batch belongs to a step, and a step in effect is found by any of its batches.
        for (const JournalBatch& b : newestFirst)
            EXPECT_EQ(st.stepOf.count(b.id), 1u) << b.id;
        for (const auto& [id, handle] : c.done) {
            ASSERT_NE(st.findDone(handle), nullptr);
            EXPECT_EQ(st.findDone(handle)->batch.id, id);
            EXPECT_EQ(st.findUndone(id), nullptr);
        }
    }
}

TEST(UndoStacks, StepTextsNameTheUsersOperation) {
    JournalBatch b;
    b.id = 1;
    b.operation = "Mass Tagged";
    b.files = 3;
    const UndoStep step{b, 5};
    EXPECT_EQ(UndoStepText(step, false), "Undo Mass Tagged (3 Files)");
    EXPECT_EQ(UndoStepText(step, true), "Redo Mass Tagged (3 Files)");
    EXPECT_EQ(StepOperation("Undo #9 Undo #4 Renamed Files"), "Renamed Files");
}

} // namespace
} // namespace tavrin
