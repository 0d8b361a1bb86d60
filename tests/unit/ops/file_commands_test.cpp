// SPDX-License-Identifier: GPL-3.0-or-later
// Rename in place, the rows of deleted files, and the FieldSet.
#include "ops/file_commands.h"

#include <cerrno>

#include "journal/undo.h"
#include "ops_fixtures.h"
#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "tags/tag_fields.h"

namespace tavrin {
namespace {

using namespace test;

// ---- Rename in place ----------------------------------------------------------------------

TEST_F(OpsTest, RenameGivesTheFileItsNewNameInBothLists) {
    // Both files hold the same bytes, so only the names can tell them apart in the checks below.
    const Bytes bytes = Mp3({});
    put("a.mp3", bytes);
    put("b.mp3", bytes);
    load();
    // The error is planted so that the OK at the end proves a successful rename clears the old
    // state.
    cat.states[size_t(cat.indexOfRow(ListId::v1, 0))].osError = EIO; // an old error
    const std::string newPath = RenameInList(cat, ListId::v1, 0, "new name");
    EXPECT_EQ(newPath, dir.file("new name")); // kept as typed: no extension is added
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"b.mp3", "new name"}));
    EXPECT_EQ(ReadFileBytes(newPath), bytes);
    // The rename was made through the v1 list, yet the v2 list must find the file under its new
    // path too.
    const int v2Row = FindRowByPath(cat, ListId::v2, newPath);
    ASSERT_GE(v2Row, 0);
    EXPECT_EQ(cat.cellText(ListId::v2, v2Row, colFileName), "new name");
    EXPECT_EQ(cat.cellText(ListId::v1, 0, colFilePath), newPath);
    EXPECT_EQ(cat.cellText(ListId::v1, 0, colV1Status), "OK");
}

TEST_F(OpsTest, ARenameWithAJournalIsUndoneAndAJournalThatCannotBeWrittenRefusesIt) {
    const Bytes bytes = Mp3({}, Id3v1Trailer({.title = "T"}));
    put("a.mp3", bytes);
    load();
    // The journal lives in a folder of its own below the test folder, which is why "state" appears
    // in the listings.
    Journal journal(JournalOptions{dir.file("state/journal.sqlite")});
    ASSERT_EQ(RenameInList(cat, ListId::v1, 0, "b.mp3", &journal), dir.file("b.mp3"));
    const std::vector<JournalBatch> batches = journal.batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(UndoCommandText(batches.front()), "Undo Renamed File (1 File)");
    UndoResult undone =
        UndoBatches(journal, false, 0, [](const std::string&, const std::string&) {});
    // The undo works from the journal alone: the file is back under its old name with the same
    // bytes.
    EXPECT_EQ(undone.restored, 1);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.mp3", "state"}));
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), bytes);
    // The same name again records nothing.
    load();
    // UndoBatches was not given the list, so row 0 would still name b.mp3 without the load just
    // before this line.
    EXPECT_EQ(RenameInList(cat, ListId::v1, 0, "a.mp3", &journal), dir.file("a.mp3"));
    EXPECT_EQ(journal.batches().size(), 1u);

    // A journal whose folder is a file: the rename is refused with its error.
    put("blocked", Bytes{1});
    // "blocked" is a plain file, so no database can be created below it. The journal has to accept
    // its record or the rename must not happen; otherwise there would be a renamed file that
    // cannot be undone.
    Journal broken(JournalOptions{dir.file("blocked/journal.sqlite")});
    EXPECT_EQ(RenameInList(cat, ListId::v1, 0, "c.mp3", &broken), "");
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.mp3", "blocked", "state"}));
    EXPECT_EQ(cat.cellText(ListId::v1, 0, colFileName), "a.mp3");
    // Only the prefix is compared, since the rest of the text is the journal's own error.
    EXPECT_EQ(cat.cellText(ListId::v1, 0, colV1Status).rfind("ERROR: ", 0), 0u);
}

TEST_F(OpsTest, RenameInLetterCaseAndToTheSameName) {
    put("a.mp3", Mp3({}));
    load();
    // The target exists here, but it is the file itself, so this counts as success and not as
    // EEXIST.
    EXPECT_EQ(RenameInList(cat, ListId::v2, 0, "a.mp3"), dir.file("a.mp3"));
    EXPECT_EQ(RenameInList(cat, ListId::v2, 0, "A.MP3"), dir.file("A.MP3"));
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"A.MP3"}));
    EXPECT_EQ(cat.cellText(ListId::v2, 0, colV2Status), "OK");
}

// One refused name: `name` becomes part of the test's name, `typed` is what the user enters and
// `status` is the whole expected text of the Status cell.
struct RefusedRename {
    const char* name;
    std::string typed;
    std::string status;
};

// Joins the loaded-folder fixture with the parameter, so each case starts from a fresh folder.
class RenameRefused : public OpsTest, public ::testing::WithParamInterface<RefusedRename> {};

TEST_P(RenameRefused, KeepsTheFileAndShowsTheError) {
    put("a.mp3", Mp3({}));
    // The title makes b.mp3 differ from a.mp3, so a rename that overwrote it would show in the
    // bytes.
    put("b.mp3", Mp3({}, Id3v1Trailer({.title = "other"})));
    dir.mkdir("sub");
    load();
    const Bytes a = ReadFileBytes(dir.file("a.mp3"));
    const Bytes b = ReadFileBytes(dir.file("b.mp3"));
    const int row = rowOf(ListId::v1, "a.mp3");
    // An empty result is the sign of a refusal; the reason is only in the Status cell.
    EXPECT_EQ(RenameInList(cat, ListId::v1, row, GetParam().typed), "");
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), a);
    EXPECT_EQ(ReadFileBytes(dir.file("b.mp3")), b);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.mp3", "b.mp3", "sub"}));
    EXPECT_EQ(cat.cellText(ListId::v1, row, colFileName), "a.mp3");
    EXPECT_EQ(cat.cellText(ListId::v1, row, colV1Status), GetParam().status);
}

// "sub" really exists, so sub/a.mp3 is refused for leaving the folder and not because the folder
// is missing. An empty name counts as cancelled and leaves no error. The 300 characters exceed the
// usual limit of 255 bytes for a name. The test names are built from letters only, as GoogleTest
// does not accept spaces or punctuation there.
INSTANTIATE_TEST_SUITE_P(
    Names, RenameRefused,
    ::testing::Values(
        RefusedRename{"ExistingFile", "b.mp3", "ERROR: " + OsErrorText(EEXIST)},
        RefusedRename{"IntoAnotherFolder", "sub/a.mp3", "ERROR: " + OsErrorText(EINVAL)},
        RefusedRename{"UpAFolder", "../a.mp3", "ERROR: " + OsErrorText(EINVAL)},
        RefusedRename{"Cancelled", "", ""}, // nothing ran: the Status stays as loaded
        RefusedRename{"Dots", "..", "ERROR: " + OsErrorText(EINVAL)},
        RefusedRename{"TooLong", std::string(300, 'x'), "ERROR: " + OsErrorText(ENAMETOOLONG)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpsTest, ARenameTheSystemRefusesShowsItsError) {
    put("a.mp3", Mp3({}));
    load();
    {
        // The fault lasts until the end of the block, so the checks after it run against the
        // normal file system.
        ScopedFault fault(FailStep("rename", EACCES));
        EXPECT_EQ(RenameInList(cat, ListId::v1, 0, "b.mp3"), "");
    }
    EXPECT_EQ(cat.cellText(ListId::v1, 0, colV1Status), "ERROR: " + OsErrorText(EACCES));
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.mp3"}));
    {
        // The file is read-only now and the failure comes from the chmod step. The status then
        // shows the text of causeAccessDenied, not that of EPERM.
        ScopedFault fault(FailStep("chmod", EPERM));
        ::chmod(dir.file("a.mp3").c_str(), 0444);
        EXPECT_EQ(RenameInList(cat, ListId::v1, 0, "b.mp3"), "");
    }
    EXPECT_EQ(cat.cellText(ListId::v1, 0, colV1Status),
              "ERROR: " + FileCauseText(causeAccessDenied));
}

// ---- Deleted files ------------------------------------------------------------------------

TEST_F(OpsTest, DeletedRowsLeaveBothListsWhateverTheirOrder) {
    for (char c = 'a'; c <= 'h'; ++c)
        put(std::string(1, c) + ".mp3", Mp3({}));
    load();
    SortRows(cat, ListId::v2, colFileName, false); // the other list the other way round
    // The rows are out of order on purpose. Removing them one by one as given would go wrong:
    // after row 6 (g) and row 2 (c) are gone, row 5 is h and no longer f.
    const std::vector<int> selected = {6, 2, 5};   // c, f, g
    // The result is the number of rows left: 8 - 3 = 5.
    EXPECT_EQ(RemoveRowsOfDeletedFiles(cat, ListId::v1, selected), 5);
    std::vector<std::string> v1, v2;
    for (int r = 0; r < cat.rowCount(ListId::v1); ++r)
        v1.push_back(cat.cellText(ListId::v1, r, colFileName));
    for (int r = 0; r < cat.rowCount(ListId::v2); ++r)
        v2.push_back(cat.cellText(ListId::v2, r, colFileName));
    // Each list keeps its own sorting, and the same three files are missing from both.
    EXPECT_EQ(v1, (std::vector<std::string>{"a.mp3", "b.mp3", "d.mp3", "e.mp3", "h.mp3"}));
    EXPECT_EQ(v2, (std::vector<std::string>{"h.mp3", "e.mp3", "d.mp3", "b.mp3", "a.mp3"}));
    EXPECT_EQ(cat.count, 8); // the entries stay
    EXPECT_EQ(cat.refs.size(), 8u);

    // Removing through the v2 list empties the v1 list as well, and 0 rows are left.
    EXPECT_EQ(RemoveRowsOfDeletedFiles(cat, ListId::v2, allRows(ListId::v2)), 0);
    EXPECT_EQ(cat.rowCount(ListId::v1), 0);
}

// ---- FieldSet ---------------------------------------------------------------------------

TEST(FieldSet, ParsingFlagsAndNames) {
    std::string bad;
    // Spaces after a comma and letter case do not matter.
    EXPECT_EQ(FieldSet::Parse("title, ARTIST,track"),
              FieldSet::Of(TagField::title).with(TagField::artist).with(TagField::track));
    EXPECT_EQ(FieldSet::Parse("title,artist,album,year,comment,genre,track"), FieldSet::Classic());
    EXPECT_EQ(FieldSet::Parse("albumartist,url"),
              FieldSet::Of(TagField::albumArtist).with(TagField::url));
    // The third argument limits which names are allowed. "url" is a known field, as the line above
    // shows, but it is not in Classic, so it is refused and handed back in `bad`.
    EXPECT_EQ(FieldSet::Parse("title,url", &bad, FieldSet::Classic()), std::nullopt);
    EXPECT_EQ(bad, "url");
    EXPECT_EQ(FieldSet::Parse("title,lyrics", &bad), std::nullopt);
    EXPECT_EQ(bad, "lyrics");
    // An empty text is an error and not an empty set, and so is an empty name between two commas.
    EXPECT_EQ(FieldSet::Parse(""), std::nullopt);
    EXPECT_EQ(FieldSet::Parse("title,,album"), std::nullopt);

    // "arCopyTag" order: title, artist, album, year, comment, genre, track.
    FieldSet s = FieldSet::FromFlags({1, 0, 0, 0, 0, 1, 0});
    EXPECT_EQ(s, FieldSet::Of(TagField::title).with(TagField::genre));
    EXPECT_EQ(s.toFlags(), (std::array<int, 7>{1, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(s.toString(), "title,genre");
    // The complement of title and genre holds no genre, so the intersection is empty.
    EXPECT_EQ(~s & FieldSet::Of(TagField::genre), FieldSet::None());
}

} // namespace
} // namespace tavrin
