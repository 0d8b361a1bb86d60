// SPDX-License-Identifier: GPL-3.0-or-later
// Delete File through the batch loop: files go to the freedesktop trash with their .trashinfo,
// the journal records where, and undo brings them back (never over a file that took their
// place); undoing the undo sends them to the trash again. The lists follow the undo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "journal/undo.h"
#include "ops/trash_files.h"
#include "ops/undo_rows.h"
#include "ops_fixtures.h"
#include "platform/file_error.h"
#include "platform/trash.h"

namespace tavrin {
namespace {

using namespace test;

class TrashUndo : public OpsTest {
  protected:
    std::string music, trash;
    // Owned here; ctx.journal is only a plain pointer to it, so it has to outlive every operation
    // run through ctx.
    std::unique_ptr<Journal> journal;
    // Empty stands for a variable that was not set, and TearDown() then removes it again.
    std::string oldDataHome;

    void SetUp() override {
        if (const char* d = std::getenv("XDG_DATA_HOME"))
            oldDataHome = d;
        ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
        trash = dir.path() + "/data/Trash";
        music = dir.mkdir("music");
        journal = std::make_unique<Journal>(JournalOptions{dir.file("state/journal.sqlite")});
        ctx.journal = journal.get();
    }
    void TearDown() override {
        if (oldDataHome.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    }
    std::string song(const std::string& name, const std::string& title) {
        const std::string p = music + "/" + name;
        WriteFileBytes(p,
                       Mp3(Id3v2Tag(3, Text23("TIT2", title), 16), Id3v1Trailer({.title = title})));
        return p;
    }
    void loadMusic() {
        NullProgress quiet;
        LoadFolder(cat, music, false, ScanHooks{}, quiet);
        SortRows(cat, ListId::v1, colFileName, true);
        SortRows(cat, ListId::v2, colFileName, true);
    }
    UndoResult undo() {
        UndoResult r =
            UndoBatches(*journal, true, 0, [](const std::string&, const std::string&) {});
        ShowUndoInCatalogue(cat, r.files);
        return r;
    }
    std::vector<std::string> names(ListId list) {
        std::vector<std::string> out;
        for (int row = 0; row < cat.rowCount(list); ++row)
            out.push_back(cat.cellText(list, row, colFileName));
        return out;
    }
};

TEST_F(TrashUndo, TrashedFilesComeBackOnUndoAndGoAgainOnRedo) {
    // The blank and the percent sign have to be escaped in the .trashinfo, as %20 and %25, while
    // the file in the trash keeps its plain name.
    const std::string a = song("a b%.mp3", "first"), b = song("b.mp3", "second");
    song("c.mp3", "third");
    // A file of the same name already in the trash: the new one gets a numbered name.
    ASSERT_EQ(std::system(("mkdir -p '" + trash + "/files' '" + trash + "/info' && touch '" +
                           trash + "/files/b.mp3' '" + trash + "/info/b.mp3.trashinfo'")
                              .c_str()),
              0);
    const Bytes aBytes = ReadFileBytes(a), bBytes = ReadFileBytes(b);
    loadMusic();
    const auto failures = MoveFilesToTrash(ctx, ListId::v2, {0, 1});
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(ListFolder(music), std::vector<std::string>{"c.mp3"});
    // The files were picked in the v2 list, yet their rows must leave both lists.
    EXPECT_EQ(names(ListId::v1), std::vector<std::string>{"c.mp3"});
    EXPECT_EQ(names(ListId::v2), std::vector<std::string>{"c.mp3"});
    EXPECT_EQ(ReadFileBytes(trash + "/files/a b%.mp3"), aBytes);
    EXPECT_EQ(ReadFileBytes(trash + "/files/b.2.mp3"), bBytes);
    const std::string info = ReadFileText(trash + "/info/a b%.mp3.trashinfo");
    // rfind() with position 0 tests for a prefix, which leaves out the deletion date because it
    // varies from run to run.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + music + "/a%20b%25.mp3\nDeletionDate=", 0), 0u)
        << info;
    ASSERT_EQ(journal->batches().at(0).operation, kTrashLabel);
    EXPECT_EQ(UndoCommandText(journal->batches().at(0)), "Undo Moved to Trash (2 Files)");

    UndoResult r = undo();
    EXPECT_EQ(r.restored, 2);
    EXPECT_EQ(ListFolder(music), (std::vector<std::string>{"a b%.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(ReadFileBytes(a), aBytes);
    EXPECT_EQ(ReadFileBytes(b), bBytes);
    // Only what the batch put in the trash left it.
    EXPECT_EQ(ListFolder(trash + "/files"), std::vector<std::string>{"b.mp3"});
    EXPECT_EQ(ListFolder(trash + "/info"), std::vector<std::string>{"b.mp3.trashinfo"});
    // The rows are back (at the end), with their tags and an OK status.
    EXPECT_EQ(cat.rowCount(ListId::v1), 3);
    // Looked up by path, because restored rows come after "c.mp3" and the sorted row numbers no
    // longer hold. The check for a negative result comes before the row is used as an index.
    const int row = FindRowByPath(cat, ListId::v2, b);
    ASSERT_GE(row, 0);
    EXPECT_EQ(cat.cellText(ListId::v2, row, colTitle), "second");
    EXPECT_EQ(cat.cellText(ListId::v2, row, colV2Status), "OK");
    EXPECT_EQ(UndoCommandText(journal->batches().at(0)), "Redo Moved to Trash (2 Files)");

    // Redo: to the trash again, under the same names, with their .trashinfo.
    r = undo();
    EXPECT_EQ(r.restored, 2);
    EXPECT_EQ(ListFolder(music), std::vector<std::string>{"c.mp3"});
    EXPECT_EQ(ReadFileBytes(trash + "/files/b.2.mp3"), bBytes);
    // The whole text is compared, so the redo must also bring back the deletion date of the first
    // move.
    EXPECT_EQ(ReadFileText(trash + "/info/a b%.mp3.trashinfo"), info);
    EXPECT_EQ(UndoCommandText(journal->batches().at(0)), "Undo Moved to Trash (2 Files)");
    // A third call undoes the redo, showing that the chain goes on past one undo and one redo.
    undo();
    EXPECT_EQ(ReadFileBytes(a), aBytes);
    EXPECT_EQ(ListFolder(trash + "/info"), std::vector<std::string>{"b.mp3.trashinfo"});
}

TEST_F(TrashUndo, UndoNeverReplacesAFileThatTookTheName) {
    const std::string a = song("a.mp3", "first");
    loadMusic();
    MoveFilesToTrash(ctx, ListId::v1, {0});
    WriteFileBytes(a, Bytes{1, 2, 3}); // a new file of the same name
    const UndoResult r = undo();
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, "ERROR: " + OsErrorText(EEXIST));
    EXPECT_EQ(ReadFileBytes(a), (Bytes{1, 2, 3}));
    // A refused undo leaves both halves in the trash, the file and its .trashinfo, so it can still
    // be restored from there.
    EXPECT_EQ(ListFolder(trash + "/files"), std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(ListFolder(trash + "/info"), std::vector<std::string>{"a.mp3.trashinfo"});
}

TEST_F(TrashUndo, AFileChangedInTheTrashStaysThere) {
    song("a.mp3", "first");
    loadMusic();
    MoveFilesToTrash(ctx, ListId::v1, {0});
    // Replaces the trashed copy with other bytes under the same name. The undo must notice the
    // different content and leave the file there.
    WriteFileBytes(trash + "/files/a.mp3", Mp3(Id3v2Tag(3, Text23("TIT2", "edited"), 0)));
    const UndoResult r = undo();
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].status, kChangedSinceStatus);
    EXPECT_TRUE(ListFolder(music).empty());
}

TEST_F(TrashUndo, AJournalThatCannotBeWrittenMovesNothing) {
    song("a.mp3", "first");
    loadMusic();
    // The journal's path runs through "state", so a plain file of that name keeps the database
    // from being created. This works only because the journal has not made its folder by this
    // point.
    WriteFileText(dir.file("state"), "a file where the journal's folder should be");
    const auto failures = MoveFilesToTrash(ctx, ListId::v1, {0});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, music + "/a.mp3");
    EXPECT_EQ(ListFolder(music), std::vector<std::string>{"a.mp3"});
    // The row has to stay as well, since the file never left its folder.
    EXPECT_EQ(cat.rowCount(ListId::v1), 1);
    struct stat st {};
    // The info folder may not exist at all; stat() is asked first so that only an existing folder
    // is listed.
    EXPECT_TRUE(::stat((trash + "/info").c_str(), &st) != 0 || ListFolder(trash + "/info").empty());
    ASSERT_FALSE(notifier.notices.empty());
    EXPECT_NE(notifier.notices[0].text.find("No file was changed"), std::string::npos);
}

// Delete File with a home trash that is a link (another folder): nothing moves, the row says
// why, and nothing arrives where the link points.
TEST_F(TrashUndo, AHomeTrashThatIsALinkTakesNoFile) {
    const std::string a = song("a.mp3", "first");
    const std::string elsewhere = dir.mkdir("elsewhere");
    ASSERT_EQ(::mkdir((dir.path() + "/data").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), trash.c_str()), 0);
    loadMusic();
    const auto failures = MoveFilesToTrash(ctx, ListId::v1, {0});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, a);
    EXPECT_NE(failures[0].second.find("The trash " + trash + " is not a folder of this user only"),
              std::string::npos)
        << failures[0].second;
    EXPECT_EQ(ListFolder(music), std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(cat.rowCount(ListId::v1), 1);
    EXPECT_TRUE(ListFolder(elsewhere).empty());
}

TEST(UndoCommandText, NamesTheOperationAndCountsTheUndos) {
    struct Case {
        std::string operation;
        int files;
        std::string text;
    };
    // Each "Undo #n" prefix flips the command: none gives Undo, one gives Redo, two give Undo
    // again. The prefixes themselves are dropped from the text, and a count of 1 takes the
    // singular "File".
    for (const Case& c : std::vector<Case>{
             {"Mass Tagged", 3, "Undo Mass Tagged (3 Files)"},
             {"Renamed Files", 1, "Undo Renamed Files (1 File)"},
             {"Undo #4 Mass Tagged", 3, "Redo Mass Tagged (3 Files)"},
             {"Undo #9 Undo #4 Mass Tagged", 3, "Undo Mass Tagged (3 Files)"},
         }) {
        JournalBatch b;
        b.operation = c.operation;
        b.files = c.files;
        EXPECT_EQ(UndoCommandText(b), c.text) << c.operation;
    }
}

} // namespace
} // namespace tavrin
