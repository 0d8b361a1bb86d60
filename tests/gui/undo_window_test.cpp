// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Undo in the window: named after the newest batch of the journal still in effect,
// Ctrl+Z, disabled with nothing to undo; it restores the files byte for byte, shows the old
// values, names and rows in both lists; Ctrl+Z again walks further back, Edit > Redo
// (Ctrl+Shift+Z, Ctrl+Y) forward again, and Undo History undoes any batch in effect. A file
// changed since the batch is left alone with its reason in the Status column.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "gui_fixture.h"
#include "journal/undo.h"
#include "platform/file_error.h"
#include "ui/batch_errors_dlg.h"
#include "ui/tag_box_id3v1.h"
#include "ui/undo_history_dlg.h"

namespace tavrin::test {
namespace {

std::string Sha256(const std::string& path) {
    const Bytes b = ReadFileBytes(path);
    return QCryptographicHash::hash(
               QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

class UndoWindow : public GuiTest {
  protected:
    // XDG_STATE_HOME as it was before the test. Empty means unset or set to nothing; TearDown
    // unsets the variable in both cases.
    std::string oldState;
    // In the order a, b, c given to WriteTracks. hashes runs parallel to it: hashes[i] belongs to
    // paths[i].
    std::vector<std::string> paths;
    std::vector<std::string> hashes;

    void SetUp() override {
        // A journal of this test's own.
        if (const char* s = std::getenv("XDG_STATE_HOME"))
            oldState = s;
        ::setenv("XDG_STATE_HOME", dir.mkdir("state").c_str(), 1);
        paths = WriteTracks(
            dir,
            {{"music/a.mp3", Id3v1Spec{.title = "One", .artist = "Band", .album = "Old"}},
             {"music/b.mp3", Id3v1Spec{.title = "Two", .artist = "Band", .album = "Old"}},
             {"music/c.mp3", Id3v1Spec{.title = "Three", .artist = "Band", .album = "Older"}}});
        for (const std::string& p : paths)
            hashes.push_back(Sha256(p));
        open();
        load(dir.file("music"));
        QApplication::setActiveWindow(win.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }
    void TearDown() override {
        GuiTest::TearDown();
        if (oldState.empty())
            ::unsetenv("XDG_STATE_HOME");
        else
            ::setenv("XDG_STATE_HOME", oldState.c_str(), 1);
    }
    std::vector<std::string> fileHashes() {
        std::vector<std::string> out;
        for (const std::string& p : paths)
            out.push_back(Sha256(p));
        return out;
    }
    QAction* undoAction() { return win->commandAction(cmdUndo); }
    QAction* redoAction() { return win->commandAction(cmdRedo); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
        CTagListPage* page = win->currentPage();
        page->view()->setFocus();
        QTest::keyClick(page->view(), k, modifiers);
        QApplication::processEvents();
    }
    void ctrlZ() { key(Qt::Key_Z, Qt::ControlModifier); }
    void ctrlShiftZ() { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    // Mass tagging of every row of the ID3v1.1 list: the album becomes `album`.
    void massTagAlbum(const QString& album) {
        win->selectTab(0);
        win->runCommand(cmdSelectAllFiles);
        CId3v1TagBox* box = win->v1TagBox();
        box->SetAllFields(false);
        box->setTicked(TagField::album, true);
        auto* edit = qobject_cast<QLineEdit*>(box->fieldControl(TagField::album));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, album);
        win->runCommand(cmdWriteTags);
        QApplication::processEvents();
    }
};

TEST_F(UndoWindow, CtrlZUndoesAMassTagByteForByteAndCtrlShiftZRedoesIt) {
    ASSERT_NE(undoAction(), nullptr);
    EXPECT_FALSE(undoAction()->isEnabled());
    EXPECT_EQ(undoAction()->text(), QStringLiteral("&Undo\tCtrl+Z"));

    massTagAlbum(QStringLiteral("New"));
    EXPECT_EQ(column(ListId::v1, colAlbum), (std::vector<std::string>{"New", "New", "New"}));
    const std::vector<std::string> tagged = fileHashes();
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_NE(tagged[i], hashes[i]) << paths[i];
    EXPECT_TRUE(undoAction()->isEnabled());
    EXPECT_EQ(undoAction()->text(), QStringLiteral("Undo Mass Tagged (3 Files)\tCtrl+Z"));

    ctrlZ();
    EXPECT_EQ(fileHashes(), hashes);
    EXPECT_EQ(column(ListId::v1, colAlbum), (std::vector<std::string>{"Old", "Old", "Older"}));
    EXPECT_EQ(column(ListId::v1, colV1Status), (std::vector<std::string>{"OK", "OK", "OK"}));
    // Nothing older to undo; the mass tag can be redone.
    EXPECT_EQ(undoAction()->text(), QStringLiteral("&Undo\tCtrl+Z"));
    EXPECT_FALSE(undoAction()->isEnabled());
    EXPECT_EQ(redoAction()->text(), QStringLiteral("Redo Mass Tagged (3 Files)\tCtrl+Shift+Z"));
    EXPECT_TRUE(redoAction()->isEnabled());
    EXPECT_TRUE(notes.notices.empty());

    ctrlZ(); // nothing left to undo: nothing changes
    EXPECT_EQ(fileHashes(), hashes);
    ctrlShiftZ(); // redo
    EXPECT_EQ(fileHashes(), tagged);
    EXPECT_EQ(column(ListId::v1, colAlbum), (std::vector<std::string>{"New", "New", "New"}));
    EXPECT_EQ(undoAction()->text(), QStringLiteral("Undo Mass Tagged (3 Files)\tCtrl+Z"));
    EXPECT_FALSE(redoAction()->isEnabled());
}

TEST_F(UndoWindow, CtrlZThreeTimesWalksBackThreeBatchesAndCtrlShiftZForward) {
    // The files before each of three mass tags, and after the last.
    std::vector<std::vector<std::string>> states{fileHashes()};
    const std::vector<QString> albums{QStringLiteral("A1"), QStringLiteral("A2"),
                                      QStringLiteral("A3")};
    for (const QString& album : albums) {
        massTagAlbum(album);
        states.push_back(fileHashes());
        ASSERT_NE(states.back(), states[states.size() - 2]);
    }
    for (int i = 3; i > 0; --i) {
        ctrlZ();
        EXPECT_EQ(fileHashes(), states[size_t(i - 1)]) << "Ctrl+Z " << 4 - i;
        const std::vector<std::string> shown =
            i > 1 ? std::vector<std::string>(3, albums[size_t(i - 2)].toStdString())
                  : std::vector<std::string>{"Old", "Old", "Older"};
        EXPECT_EQ(column(ListId::v1, colAlbum), shown);
    }
    EXPECT_FALSE(undoAction()->isEnabled());
    for (int i = 1; i <= 3; ++i) {
        // Ctrl+Y is Redo too.
        if (i == 2)
            key(Qt::Key_Y, Qt::ControlModifier);
        else
            ctrlShiftZ();
        EXPECT_EQ(fileHashes(), states[size_t(i)]) << "redo " << i;
        EXPECT_EQ(column(ListId::v1, colAlbum),
                  std::vector<std::string>(3, albums[size_t(i - 1)].toStdString()));
    }
    EXPECT_FALSE(redoAction()->isEnabled());
    EXPECT_EQ(undoAction()->text(), QStringLiteral("Undo Mass Tagged (3 Files)\tCtrl+Z"));
    EXPECT_TRUE(notes.notices.empty());
}

TEST_F(UndoWindow, UndoHistoryUndoesAnyBatchWithTheLaterOnesOfItsFiles) {
    // Batch 1 renames c.mp3 (typed in the list); batch 2 tags all three files; batch 3
    // renames b.mp3 and is undone.
    CTrackListModel* model = win->v1Page()->model();
    ASSERT_TRUE(model->setData(model->index(2, colFileName), "z.mp3", Qt::EditRole));
    massTagAlbum(QStringLiteral("New"));
    const std::vector<std::string> tagged{Sha256(paths[0]), Sha256(paths[1]),
                                          Sha256(dir.file("music/z.mp3"))};
    ASSERT_TRUE(model->setData(model->index(1, colFileName), "y.mp3", Qt::EditRole));
    ASSERT_EQ(undoAction()->text(), QStringLiteral("Undo Renamed File (1 File)\tCtrl+Z"));
    ctrlZ(); // batch 3 undone: b.mp3 under its name, as batch 2 left it
    ASSERT_EQ(Sha256(paths[1]), tagged[1]);

    std::vector<UndoHistoryRow> listed;
    bool undoEnabledOnUndone = true;
    win->showUndoHistory = [&](CUndoHistoryDlg& dlg) {
        listed = dlg.rows();
        ASSERT_TRUE(dlg.selectBatch(listed.at(0).id)); // the rename of b.mp3, undone
        undoEnabledOnUndone = dlg.undoButton()->isEnabled();
        // Undo the rename of batch 1: the mass tag changed z.mp3 later, so it is undone first
        // (for that file's sake, in all three files); the undone rename stays undone.
        ASSERT_TRUE(dlg.selectBatch(listed.at(2).id));
        ASSERT_TRUE(dlg.undoButton()->isEnabled());
        dlg.undoButton()->click();
        listed = dlg.rows();
    };
    win->runCommand(cmdUndoHistory);
    EXPECT_FALSE(undoEnabledOnUndone);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].operation, "Renamed File");
    EXPECT_EQ(listed[1].operation, "Mass Tagged");
    EXPECT_EQ(listed[1].files, 3);
    EXPECT_EQ(listed[2].operation, "Renamed File");
    for (const UndoHistoryRow& r : listed)
        EXPECT_TRUE(r.undone) << r.operation;
    EXPECT_EQ(ListFolder(dir.file("music")), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(fileHashes(), hashes);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(column(ListId::v1, colAlbum), (std::vector<std::string>{"Old", "Old", "Older"}));
    // Redo applies the undone steps again, the one undone last first.
    EXPECT_EQ(redoAction()->text(), QStringLiteral("Redo Renamed File (1 File)\tCtrl+Shift+Z"));
    ctrlShiftZ();
    EXPECT_EQ(ListFolder(dir.file("music")), (std::vector<std::string>{"a.mp3", "b.mp3", "z.mp3"}));
    ctrlShiftZ();
    EXPECT_EQ((std::vector<std::string>{Sha256(paths[0]), Sha256(paths[1]),
                                        Sha256(dir.file("music/z.mp3"))}),
              tagged);
}

TEST_F(UndoWindow, ARenameUndoneGivesTheListsTheOldNamesAndPaths) {
    win->useFilenameFormatBox()->click(); // "<Artist> - <Title>"
    win->runCommand(cmdSelectAllFiles);
    win->runCommand(cmdRenameFile);
    // The new names sort c.mp3 ("Band - Three") before b.mp3 ("Band - Two"), so the undo has to
    // bring back the row order as well as the names.
    EXPECT_EQ(ListFolder(dir.file("music")),
              (std::vector<std::string>{"Band - One.mp3", "Band - Three.mp3", "Band - Two.mp3"}));
    ctrlZ();
    EXPECT_EQ(ListFolder(dir.file("music")), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(fileHashes(), hashes);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    // Sorted because this check is about the paths, not the row order; `paths` is in a, b, c order
    // already.
    std::vector<std::string> v2 = column(ListId::v2, colFilePath);
    std::sort(v2.begin(), v2.end());
    EXPECT_EQ(v2, paths);
}

TEST_F(UndoWindow, AnEditSavedOnLeavingTheFileAndATypedNameAreUndoneToo) {
    CTagListPage* page = win->v1Page();
    // Sends a real click to the viewport, which is the widget that gets an item view's mouse
    // events and whose coordinates visualRect uses. This way a row is left as a user leaves it,
    // which is what saves the typed title.
    auto clickRow = [&](int row) {
        QRect r = page->view()->visualRect(page->model()->index(row, 0));
        QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    };
    // A title typed into the box, saved when the user moves on.
    clickRow(0);
    auto* title = qobject_cast<QLineEdit*>(win->v1TagBox()->fieldControl(TagField::title));
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Delete);
    QTest::keyClicks(title, QStringLiteral("Edited"));
    clickRow(1);
    EXPECT_EQ(column(ListId::v1, colTitle), (std::vector<std::string>{"Edited", "Two", "Three"}));
    EXPECT_EQ(undoAction()->text(), QStringLiteral("Undo Edited Tags (1 File)\tCtrl+Z"));
    ctrlZ();
    EXPECT_EQ(fileHashes(), hashes);
    EXPECT_EQ(column(ListId::v1, colTitle), (std::vector<std::string>{"One", "Two", "Three"}));

    // A name typed in the list (F2).
    CTrackListModel* model = page->model();
    // An in-place editor hands over its text by the same setData call with EditRole, so the rename
    // runs here without opening one. Row 2 is c.mp3.
    ASSERT_TRUE(model->setData(model->index(2, colFileName), "z.mp3", Qt::EditRole));
    EXPECT_EQ(ListFolder(dir.file("music")), (std::vector<std::string>{"a.mp3", "b.mp3", "z.mp3"}));
    EXPECT_EQ(undoAction()->text(), QStringLiteral("Undo Renamed File (1 File)\tCtrl+Z"));
    ctrlZ();
    EXPECT_EQ(ListFolder(dir.file("music")), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(fileHashes(), hashes);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_TRUE(notes.notices.empty());
}

TEST_F(UndoWindow, UndoWithAnEditStillInTheBoxUndoesTheBatchTheMenuNames) {
    massTagAlbum(QStringLiteral("New"));
    ASSERT_EQ(undoAction()->text(), QStringLiteral("Undo Mass Tagged (3 Files)\tCtrl+Z"));
    // A title typed for the first file, not yet saved (the row was not left).
    win->v1Page()->focusRow(0);
    auto* title = qobject_cast<QLineEdit*>(win->v1TagBox()->fieldControl(TagField::title));
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Delete);
    QTest::keyClicks(title, QStringLiteral("Edited"));
    undoAction()->trigger();
    QApplication::processEvents();
    // The edit was saved and, as it changed a file of the mass tag, undone with it.
    EXPECT_EQ(fileHashes(), hashes);
    EXPECT_EQ(column(ListId::v1, colAlbum), (std::vector<std::string>{"Old", "Old", "Older"}));
    EXPECT_EQ(column(ListId::v1, colTitle), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_FALSE(undoAction()->isEnabled());
    EXPECT_EQ(redoAction()->text(), QStringLiteral("Redo Mass Tagged (3 Files)\tCtrl+Shift+Z"));
}

TEST_F(UndoWindow, AFileChangedSinceIsLeftAloneAndSaysSo) {
    massTagAlbum(QStringLiteral("New"));
    const Bytes changed = ReadFileBytes(paths[1]);
    Bytes other = changed;
    // An ID3v1 tag is the last 128 bytes of a file: "TAG", then the title from offset 3. So this
    // turns "Two" into "Xwo" and keeps the file's size, which means that size alone cannot reveal
    // the change.
    other[other.size() - 128 + 3] = 'X'; // another program edits the title
    WriteFileBytes(paths[1], other);
    win->commandAction(cmdUndo)->trigger();
    QApplication::processEvents();
    // The refusal holds for one file of the batch: a.mp3 and c.mp3 go back to their first bytes,
    // while b.mp3 keeps the foreign edit and the new album.
    EXPECT_EQ(Sha256(paths[0]), hashes[0]);
    EXPECT_EQ(ReadFileBytes(paths[1]), other);
    EXPECT_EQ(Sha256(paths[2]), hashes[2]);
    EXPECT_EQ(column(ListId::v1, colV1Status),
              (std::vector<std::string>{"OK", kChangedSinceStatus, "OK"}));
}

TEST_F(UndoWindow, ATrashedFileComesBackIntoBothLists) {
    // XDG_DATA_HOME must be set by now, since the string is built straight from getenv's result.
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    // Made in advance so that both folders can be listed before a file has been trashed.
    std::filesystem::create_directories(trash + "/files");
    std::filesystem::create_directories(trash + "/info");
    // The trash may already hold entries, so the checks below compare with this listing rather
    // than with an empty folder.
    const std::vector<std::string> trashFiles = ListFolder(trash + "/files"),
                                   trashInfo = ListFolder(trash + "/info");
    // Answers yes to the question before a delete, so no dialog waits for a user.
    win->confirm = [](const QString&) { return true; };
    win->v1Page()->focusRow(1);
    win->runCommand(cmdDeleteFile);
    EXPECT_FALSE(std::filesystem::exists(paths[1]));
    EXPECT_EQ(ListFolder(trash + "/info").size(), trashInfo.size() + 1);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    EXPECT_EQ(undoAction()->text(), QStringLiteral("Undo Moved to Trash (1 File)\tCtrl+Z"));

    ctrlZ();
    EXPECT_EQ(Sha256(paths[1]), hashes[1]);
    // Back in its place in both lists' order (FileName).
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(column(ListId::v2), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    // The trash holds what it held before.
    EXPECT_EQ(ListFolder(trash + "/files"), trashFiles);
    EXPECT_EQ(ListFolder(trash + "/info"), trashInfo);
    EXPECT_TRUE(notes.notices.empty());

    // The same with a filter shown: the file comes back into the shown rows and, once the
    // filter is cleared, into its place in the full order.
    CTagListPage* v1 = win->v1Page();
    // The filter hides a.mp3, so shown row 0 is now b.mp3, which is row 1 of the full list. The
    // undo has to place the file right in both orders.
    v1->filterBox()->setText(QStringLiteral("-FileName:a"));
    QApplication::processEvents();
    ASSERT_EQ(column(ListId::v1), (std::vector<std::string>{"b.mp3", "c.mp3"}));
    v1->focusRow(0);
    win->runCommand(cmdDeleteFile);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"c.mp3"}));
    ctrlZ();
    EXPECT_EQ(Sha256(paths[1]), hashes[1]);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"b.mp3", "c.mp3"}));
    v1->filterBox()->clear();
    QApplication::processEvents();
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
}

TEST_F(UndoWindow, AJournalThatCannotBeWrittenIsNamedInEachFilesStatus) {
    // The state folder lies below a regular file: the journal can never be made.
    WriteFileText(dir.file("plain"), "a file");
    ::setenv("XDG_STATE_HOME", dir.file("plain/state").c_str(), 1);
    std::vector<BatchFailure> listed;
    win->showBatchErrors = [&](CBatchErrorsDlg& dlg) { listed = dlg.failures(); };
    massTagAlbum(QStringLiteral("New"));
    EXPECT_EQ(fileHashes(), hashes);
    const std::string cause = "The undo journal cannot be written (" +
                              dir.file("plain/state/tavrin/journal.sqlite") + "): the folder " +
                              dir.file("plain") + " cannot be made: " + OsErrorText(ENOTDIR);
    EXPECT_EQ(column(ListId::v1, colV1Status), (std::vector<std::string>(3, "ERROR: " + cause)));
    // The list of failed files names the journal too.
    ASSERT_EQ(listed.size(), 3u);
    for (const BatchFailure& f : listed)
        EXPECT_EQ(f.cause, cause) << f.path;
    ASSERT_FALSE(notes.notices.empty());
    EXPECT_NE(notes.notices[0].text.find("No file was changed"), std::string::npos);
}

} // namespace
} // namespace tavrin::test
