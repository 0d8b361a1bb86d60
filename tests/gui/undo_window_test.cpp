// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Undo in the window: named after the newest batch of the journal, Ctrl+Z, disabled
// with nothing to undo; it restores the files byte for byte, shows the old values, names and
// rows in both lists, and a second Ctrl+Z redoes the batch. A file changed since the batch is
// left alone with its reason in the Status column.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "gui_fixture.h"
#include "journal/undo.h"
#include "platform/file_error.h"
#include "ui/batch_errors_dlg.h"
#include "ui/tag_box_id3v1.h"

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
    std::string oldState;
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
    void ctrlZ() {
        CTagListPage* page = win->currentPage();
        page->view()->setFocus();
        QTest::keyClick(page->view(), Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
    }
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

TEST_F(UndoWindow, CtrlZUndoesAMassTagByteForByteAndAgainRedoesIt) {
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
    EXPECT_EQ(undoAction()->text(), QStringLiteral("Redo Mass Tagged (3 Files)\tCtrl+Z"));
    EXPECT_TRUE(notes.notices.empty());

    ctrlZ(); // redo
    EXPECT_EQ(fileHashes(), tagged);
    EXPECT_EQ(column(ListId::v1, colAlbum), (std::vector<std::string>{"New", "New", "New"}));
}

TEST_F(UndoWindow, ARenameUndoneGivesTheListsTheOldNamesAndPaths) {
    win->useFilenameFormatBox()->click(); // "<Artist> - <Title>"
    win->runCommand(cmdSelectAllFiles);
    win->runCommand(cmdRenameFile);
    EXPECT_EQ(ListFolder(dir.file("music")),
              (std::vector<std::string>{"Band - One.mp3", "Band - Three.mp3", "Band - Two.mp3"}));
    ctrlZ();
    EXPECT_EQ(ListFolder(dir.file("music")), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(fileHashes(), hashes);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    std::vector<std::string> v2 = column(ListId::v2, colFilePath);
    std::sort(v2.begin(), v2.end());
    EXPECT_EQ(v2, paths);
}

TEST_F(UndoWindow, AnEditSavedOnLeavingTheFileAndATypedNameAreUndoneToo) {
    CTagListPage* page = win->v1Page();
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
    EXPECT_EQ(undoAction()->text(), QStringLiteral("Redo Mass Tagged (3 Files)\tCtrl+Z"));
}

TEST_F(UndoWindow, AFileChangedSinceIsLeftAloneAndSaysSo) {
    massTagAlbum(QStringLiteral("New"));
    const Bytes changed = ReadFileBytes(paths[1]);
    Bytes other = changed;
    other[other.size() - 128 + 3] = 'X'; // another program edits the title
    WriteFileBytes(paths[1], other);
    win->commandAction(cmdUndo)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Sha256(paths[0]), hashes[0]);
    EXPECT_EQ(ReadFileBytes(paths[1]), other);
    EXPECT_EQ(Sha256(paths[2]), hashes[2]);
    EXPECT_EQ(column(ListId::v1, colV1Status),
              (std::vector<std::string>{"OK", kChangedSinceStatus, "OK"}));
}

TEST_F(UndoWindow, ATrashedFileComesBackIntoBothLists) {
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    std::filesystem::create_directories(trash + "/files");
    std::filesystem::create_directories(trash + "/info");
    const std::vector<std::string> trashFiles = ListFolder(trash + "/files"),
                                   trashInfo = ListFolder(trash + "/info");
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
