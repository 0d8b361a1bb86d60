// SPDX-License-Identifier: GPL-3.0-or-later
// Plans of batch operations: a plan changes nothing, sees the conflicts the run meets (a name
// two files would take, a name an earlier file leaves free), and applying part of a plan does
// exactly those entries.
#include <filesystem>

#include "ops/batch_plan.h"
#include "ops/copy_sync.h"
#include "ops/custom_format_ops.h"
#include "ops/write_tags.h"
#include "platform/temp_file.h"
#include "unit/ops/rich_file.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;

// Makes plans for renames and tag writes over a temporary directory of small MP3 files, then runs
// the whole operation or applies chosen entries. Each test puts its files, calls load() to fill
// the catalogue and only then plans, since a plan is made from catalogue rows. The tests look at
// the directory after planning to see that it is untouched, and at files, rows and statuses after
// applying to see that the outcome matches the plan.
class BatchPlanTest : public OpsTest {
  protected:
    // A format that fails to parse is reported as a test failure here, but the helper still
    // returns.
    FormatUse nameFormat(const std::string& text) {
        FormatUse use;
        use.useFilenameFormat = true;
        EXPECT_TRUE(ParseFilenameFormat(text, notifier, use.nameFormat));
        return use;
    }
    Bytes titled(const std::string& title) { return Mp3(Id3v2Tag(3, Text23("TIT2", title), 0)); }
};

TEST_F(BatchPlanTest, RenamePlanSeesTheConflictsTheRunMeets) {
    put("a.mp3", titled("z"));     // a -> z.mp3
    put("b.mp3", titled("a"));     // b -> a.mp3, which a leaves free first
    put("c.mp3", titled("z"));     // c -> z.mp3, which a takes first
    put("d.mp3", titled("taken")); // d -> taken.mp3, which another file holds
    put("taken.mp3", titled("taken"));
    put("e.mp3", Mp3({})); // no tag: no name
    load();
    const FormatUse use = nameFormat("<Title>");
    const std::vector<FilePlan> plans =
        PlanRenameFromFormats(cat, ListId::v2, allRows(ListId::v2), use, notifier);
    // Keyed by the old name, so the comparison does not depend on the order of the plans.
    std::map<std::string, std::string> planned; // name -> new name or skip reason
    for (const FilePlan& p : plans)
        planned[BaseName(p.path)] = p.skipped() ? "SKIP " + p.skipReason : BaseName(p.newPath);
    // Rows are planned in order, each against the names as the earlier ones leave them. So b may
    // take a.mp3 once a has moved to z.mp3, while c finds z.mp3 gone. taken.mp3 already has its
    // planned name, which is no conflict with itself, but it keeps d out.
    const std::map<std::string, std::string> expected = {
        {"a.mp3", "z.mp3"},
        {"b.mp3", "a.mp3"},
        {"c.mp3", "SKIP target exists: " + dir.file("z.mp3")},
        {"d.mp3", "SKIP target exists: " + dir.file("taken.mp3")},
        {"e.mp3", std::string("SKIP ") + kEmptyNameFailure},
        {"taken.mp3", "taken.mp3"},
    };
    EXPECT_EQ(planned, expected);
    EXPECT_EQ(Tree(dir.path()).size(), 6u);

    // The run gives each file what its plan said, and refuses the skipped ones.
    ASSERT_TRUE(RenameFromFormats(ctx, ListId::v2, allRows(ListId::v2), use));
    for (const FilePlan& p : plans) {
        // The row number from the plan still finds the entry after the renames, so path and status
        // can be checked per plan.
        const int index = cat.indexOfRow(ListId::v2, p.row);
        EXPECT_EQ(cat.refs[size_t(index)].path, p.skipped() ? p.path : p.newPath);
        // rfind with position 0 tests for a prefix: the status must begin with ERROR exactly when
        // the plan was skipped.
        EXPECT_EQ(statusText(cat.states[size_t(index)]).rfind("ERROR", 0) == 0, p.skipped())
            << p.path;
    }
}

TEST_F(BatchPlanTest, ApplyingPartOfARenamePlanMovesOnlyThoseFiles) {
    put("a.mp3", titled("new a"));
    put("b.mp3", titled("new b"));
    load();
    const FormatUse use = nameFormat("<Title>");
    const std::vector<FilePlan> plans =
        PlanRenameFromFormats(cat, ListId::v2, allRows(ListId::v2), use, notifier);
    ASSERT_EQ(plans.size(), 2u);
    // Only the second entry is handed over, so the planned name of a.mp3 must have no effect.
    ASSERT_TRUE(ApplyRenamePlan(ctx, ListId::v2, {plans[1]}, use));
    EXPECT_TRUE(fs::exists(dir.file("a.mp3")));
    EXPECT_TRUE(fs::exists(dir.file("new b.mp3")));
    EXPECT_FALSE(fs::exists(dir.file("b.mp3")));
    EXPECT_EQ(cell(ListId::v2, "new b.mp3", colFileName), "new b.mp3");
}

TEST_F(BatchPlanTest, TagPlanWritesNothingAndApplyingPartWritesOnlyThose) {
    const Bytes a = titled("old a");
    put("a.mp3", a);
    put("b.mp3", titled("old b"));
    put("c.mp3", titled("same"));
    load();
    const std::map<std::string, Bytes> before = Tree(dir.path());
    TagBoxValues box;
    box.texts[TagField::title] = "same";
    box.ticked.set(TagField::title);
    const TagOperation op = MassTagOperation(ListId::v2, box);
    const std::vector<FilePlan> plans = PlanTagOperation(cat, op, allRows(ListId::v2));
    EXPECT_EQ(Tree(dir.path()), before) << "nothing beside the files either";
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_EQ(PlanLines(plans[0]),
              std::vector<std::string>{"SET\t" + dir.file("a.mp3") + "\tID3v2 Title\told a\tsame"});
    EXPECT_TRUE(plans[2].unchanged());
    EXPECT_TRUE(PlanLines(plans[2]).empty());

    ASSERT_TRUE(ApplyTagPlan(ctx, op, {plans[1]}));
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), a);
    EXPECT_EQ(cell(ListId::v2, "b.mp3", colTitle), "same");
}

TEST_F(BatchPlanTest, AFailureTheStepWouldMeetIsTheSkipReason) {
    put("a.mp3", titled("only v2"));
    load();
    const std::vector<FilePlan> plans =
        PlanTagOperation(cat, CopyOperation(ListId::v1, CopyDirection::v1ToV2, FieldSet::All()),
                         allRows(ListId::v1));
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].skipReason, "The file has no ID3v1.1 tag");
    // The call succeeds although its only file fails; the failure shows in the row's status, with
    // the same reason the plan gave.
    ASSERT_TRUE(
        CopyTags(ctx, ListId::v1, allRows(ListId::v1), CopyDirection::v1ToV2, FieldSet::All()));
    EXPECT_EQ(status(ListId::v1, "a.mp3"), "ERROR: " + plans[0].skipReason);
}

} // namespace
} // namespace tavrin
