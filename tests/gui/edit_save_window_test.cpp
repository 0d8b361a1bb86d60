// SPDX-License-Identifier: GPL-3.0-or-later
// Typed edits are never dropped: whichever way the user leaves the file whose tag box or
// lyrics box was edited (another row by type-ahead or by a click on the blank area of the
// list, a tab switch, Refresh, closing the window, Exit), the edit reaches the file first,
// and exactly once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <set>

#include "gui_fixture.h"
#include "support/fault_injection.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "tags/id3v2_frame_list.h"
#include "ui/lyrics_dlg.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin::test {
namespace {

enum class Box { v1, v2, lyrics };
enum class Leave { otherRow, typeAhead, blankClick, tabSwitch, refresh, closeBox, exitCommand };

class EditSave : public GuiTest, public ::testing::WithParamInterface<std::tuple<Box, Leave>> {
  protected:
    std::vector<std::string> paths;

    void openFiles() {
        paths = WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "Ta"}},
                                  {"b.mp3", Id3v1Spec{.title = "Tb"}},
                                  {"c.mp3", Id3v1Spec{.title = "Tc"}}});
        for (const std::string& p : paths)
            ASSERT_TRUE(ApplyId3v2Changes(
                p, Id3v2Changes().setField(TagField::title, "T2").setLyrics("old words")));
        open();
        load(dir.path());
        QApplication::setActiveWindow(win.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }

    static int tabOf(Box box) { return box == Box::v1 ? 0 : box == Box::v2 ? 1 : 2; }
    CTagListPage* page(Box box) { return win->page(box == Box::v1 ? ListId::v1 : ListId::v2); }

    void clickRow(Box box, int row) {
        CTagListPage* p = page(box);
        QRect r = p->view()->visualRect(p->model()->index(row, colTitle));
        QTest::mouseClick(p->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    }

    // Types into the box of `box` for the file shown, as the user does.
    void edit(Box box, const QString& text) {
        QWidget* field = nullptr;
        if (box == Box::v1)
            field = win->v1TagBox()->edit(TagField::title);
        else if (box == Box::v2)
            field = win->v2TagBox()->edit(TagField::title);
        else
            field = win->lyricsPage()->lyricsEdit();
        field->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
        } else {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Delete);
        }
        QTest::keyClicks(field, text);
    }

    // What the file holds where the box wrote.
    static std::string stored(Box box, const std::string& path) {
        if (box == Box::v1)
            return CId3v1File::ReadTag(path).title;
        if (box == Box::v2)
            return ReadId3v2Fields(path, false).title;
        return GetLyrics(path);
    }

    void leave(Box box, Leave how) {
        CTagListPage* p = page(box);
        switch (how) {
        case Leave::otherRow:
            clickRow(box, 1);
            break;
        case Leave::typeAhead:
            p->view()->setFocus();
            QTest::keyClick(p->view(), Qt::Key_C);
            ASSERT_EQ(p->focusedRow, 2);
            break;
        case Leave::blankClick: {
            QWidget* viewport = p->view()->viewport();
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                              QPoint(5, viewport->height() - 5));
            ASSERT_FALSE(p->hasSelection());
            break;
        }
        case Leave::tabSwitch:
            win->selectTab(tabOf(box) == 0 ? 1 : 0);
            break;
        case Leave::refresh:
            win->runCommand(cmdRefresh);
            break;
        case Leave::closeBox:
            win->close();
            break;
        case Leave::exitCommand:
            win->runCommand(cmdExit);
            break;
        }
        QApplication::processEvents();
    }

    // The writing steps of the file layer on one file (reads do not count).
    static int writesTo(const StepLog& log, const std::string& name) {
        static const std::set<std::string> writing = {"write", "rename", "truncate", "mkstemp"};
        int n = 0;
        for (const auto& [step, path] : *log.steps)
            if (writing.count(step) && path.find(name) != std::string::npos)
                ++n;
        return n;
    }
};

TEST_P(EditSave, TheEditReachesTheFileOnce) {
    const auto [box, how] = GetParam();
    openFiles();
    win->selectTab(tabOf(box));

    // One save, as leaving by a click on another row makes it: the measure of "once".
    clickRow(box, 2);
    edit(box, QStringLiteral("Measure"));
    StepLog once;
    {
        ScopedFault record(once.hook());
        clickRow(box, 0);
    }
    ASSERT_EQ(stored(box, paths[2]), "Measure");
    ASSERT_GT(writesTo(once, "c.mp3"), 0);

    // The edit of a.mp3, then the way out under test; then every other way out as well,
    // none of which may save it again.
    edit(box, QStringLiteral("KeptNow"));
    StepLog log;
    {
        ScopedFault record(log.hook());
        leave(box, how);
        EXPECT_EQ(stored(box, paths[0]), "KeptNow");
        if (win->isVisible()) {
            win->selectTab(tabOf(box) == 0 ? 1 : 0);
            win->runCommand(cmdRefresh);
            win->close();
        }
    }
    EXPECT_EQ(writesTo(log, "a.mp3"), writesTo(once, "c.mp3"));
    EXPECT_EQ(writesTo(log, "b.mp3"), 0);
    EXPECT_EQ(stored(box, paths[1]), box == Box::lyrics ? "old words"
                                     : box == Box::v1   ? "Tb"
                                                        : "T2");
    EXPECT_TRUE(notes.notices.empty());
}

std::string EditSaveName(const ::testing::TestParamInfo<std::tuple<Box, Leave>>& info) {
    static const char* boxes[] = {"V1Box", "V2Box", "Lyrics"};
    static const char* ways[] = {"OtherRow", "TypeAhead", "BlankClick", "TabSwitch",
                                 "Refresh",  "CloseBox",  "Exit"};
    return std::string(boxes[int(std::get<0>(info.param))]) + ways[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(, EditSave,
                         ::testing::Combine(::testing::Values(Box::v1, Box::v2, Box::lyrics),
                                            ::testing::Values(Leave::otherRow, Leave::typeAhead,
                                                              Leave::blankClick, Leave::tabSwitch,
                                                              Leave::refresh, Leave::closeBox,
                                                              Leave::exitCommand)),
                         EditSaveName);

TEST_F(EditSave, SeveralSelectedFilesGetTheTypedFieldWhenTheSelectionIsLeft) {
    openFiles();
    win->selectTab(1);
    win->runCommand(cmdSelectAllFiles);
    // The titles are the same ("T2"); the box writes the typed one into all three when the
    // user clicks one row, and nothing else.
    edit(Box::v2, QStringLiteral("Shared"));
    clickRow(Box::v2, 1);
    for (const std::string& p : paths) {
        EXPECT_EQ(ReadId3v2Fields(p, false).title, "Shared") << p;
        EXPECT_EQ(GetLyrics(p), "old words") << p;
    }
    EXPECT_EQ(win->v2Page()->selectedRows(), std::vector<int>{1});
}

TEST_F(EditSave, AnEditOfTheSameFileSurvivesABatchThatShowsTheRowAgain) {
    openFiles();
    win->selectTab(1);
    clickRow(Box::v2, 0);
    edit(Box::v2, QStringLiteral("Pending"));
    // Another operation on the same file re-shows the row: the typed title stays in the box
    // and reaches the file when the row is left.
    win->runCommand(cmdCorrectCaseOfTags);
    EXPECT_EQ(win->v2TagBox()->edit(TagField::title)->text(), QStringLiteral("Pending"));
    clickRow(Box::v2, 1);
    EXPECT_EQ(ReadId3v2Fields(paths[0], false).title, "Pending");
}

TEST_F(EditSave, AnEditWritesOnlyTheFieldsTheUserChanged) {
    // The artist shows from TPE2 and the comment from iTunes' described frame: writing them
    // as the box shows them would add a TPE1 and overwrite the user's German comment.
    Bytes frames = Id3v2TextFrame("TIT2", "Old");
    for (const Bytes& frame : {Id3v2TextFrame("TPE2", "Band"),
                               Id3v2TextFrame("COMM", std::string("engiTunNORM\0 00000A3F", 21)),
                               Id3v2TextFrame("COMM", std::string("deu\0Kommentar", 13))})
        frames.insert(frames.end(), frame.begin(), frame.end());
    const std::string path = dir.file("a.mp3");
    Mp3Builder().raw(Id3v2Tag(3, frames, 64)).frames(FrameSpec{}, 3).writeTo(path);
    Mp3Builder().frames(FrameSpec{}, 3).writeTo(dir.file("b.mp3"));
    open();
    load(dir.path());
    QApplication::setActiveWindow(win.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    win->selectTab(1);
    clickRow(Box::v2, 0);
    ASSERT_EQ(win->v2TagBox()->edit(TagField::artist)->text(), QStringLiteral("Band"));
    edit(Box::v2, QStringLiteral("New"));
    clickRow(Box::v2, 1);

    std::vector<std::string> stored;
    for (const Id3v2FrameInfo& f : ListId3v2Frames(path).frames)
        stored.push_back(f.id + "[" + f.description + "|" + f.language + "]=" + f.value);
    const std::vector<std::string> expected = {
        "TIT2[|]=New", "TPE2[|]=Band", "COMM[iTunNORM|eng]= 00000A3F", "COMM[|deu]=Kommentar"};
    EXPECT_EQ(stored, expected);
}

TEST_F(EditSave, ANumericGenreShowsItsNameAndAGenreTypedByHandIsSavedOnLeaving) {
    openFiles();
    ASSERT_TRUE(ApplyId3v2Changes(paths[0], Id3v2Changes().setField(TagField::genre, "(13)")));
    ASSERT_TRUE(ApplyId3v2Changes(paths[1], Id3v2Changes().setField(TagField::genre, "Rock")));
    win->runCommand(cmdRefresh);
    win->selectTab(1);
    CTagListPage* p = page(Box::v2);
    EXPECT_EQ(p->model()->index(0, colGenre).data().toString(), QStringLiteral("Pop"));
    p->filterBox()->setText(QStringLiteral("Genre:Pop"));
    EXPECT_EQ(column(ListId::v2), std::vector<std::string>{"a.mp3"});
    p->filterBox()->clear();

    // The box edits the stored text; Write Tags with every field ticked keeps it as stored.
    clickRow(Box::v2, 0);
    EXPECT_EQ(win->v2TagBox()->genreCombo()->currentText(), QStringLiteral("(13)"));
    edit(Box::v2, QStringLiteral("New"));
    win->v2TagBox()->setTicked(TagField::genre, true);
    win->runCommand(cmdWriteTags);
    EXPECT_EQ(ReadId3v2Fields(paths[0], false).title, "New");
    EXPECT_EQ(ListId3v2Frames(paths[0]).frames.size(), 3u); // TIT2, USLT, TCON
    for (const Id3v2FrameInfo& f : ListId3v2Frames(paths[0]).frames)
        if (f.id == "TCON")
            EXPECT_EQ(f.value, "(13)");
    EXPECT_EQ(p->model()->index(0, colGenre).data().toString(), QStringLiteral("Pop"));

    // Typed into the box's genre, not picked from its list, and the row left: it is written.
    QLineEdit* genre = win->v2TagBox()->genreCombo()->lineEdit();
    genre->setFocus();
    genre->selectAll();
    QTest::keyClick(genre, Qt::Key_Delete);
    QTest::keyClicks(genre, QStringLiteral("Shoegaze"));
    clickRow(Box::v2, 1);
    EXPECT_EQ(ReadId3v2Fields(paths[0], false).genre, "Shoegaze");
    EXPECT_EQ(ReadId3v2Fields(paths[0], false).title, "New"); // nothing else
    EXPECT_EQ(ReadId3v2Fields(paths[1], false).genre, "Rock");
}

} // namespace
} // namespace tavrin::test
