// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming a file by editing its name in the list: when the editor opens, and the name it gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "gui_fixture.h"
#include "tags/id3v1_file.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_list_page.h"

namespace tavrin::test {
namespace {

class RenameInPlace : public GuiTest {
  protected:
    CTagListPage* page = nullptr;

    void openFiles() {
        WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "Old"}}, {"b.mp3"}});
        open();
        load(dir.path());
        QApplication::setActiveWindow(win.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
        page = win->v1Page();
    }

    void clickName(int row) {
        QRect r = page->view()->visualRect(page->model()->index(row, colFileName));
        QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    bool editing() const { return page->view()->editing(); }

    // Waits well past the double-click interval, so a delayed editor has had its chance.
    static void waitPastDoubleClick() { QTest::qWait(QApplication::doubleClickInterval() * 3); }
};

TEST_F(RenameInPlace, TheSecondClickOpensTheEditorOnlyWhileTheListKeepsTheFocus) {
    openFiles();
    // A first click selects; it never opens the editor.
    clickName(0);
    EXPECT_FALSE(page->view()->renamePending());
    waitPastDoubleClick();
    EXPECT_FALSE(editing());

    // The second click alone: the editor opens after the double-click interval.
    clickName(0);
    EXPECT_TRUE(page->view()->renamePending());
    QTRY_VERIFY_WITH_TIMEOUT(editing(), 10000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(editing());

    // The second click, then a click into the tag box and typing there: the typing goes into
    // the title, the file keeps its name.
    clickName(0);
    QLineEdit* title = win->v1TagBox()->edit(TagField::title);
    QTest::mouseClick(title, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(title->hasFocus());
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("New title"));
    waitPastDoubleClick();
    EXPECT_FALSE(editing());
    EXPECT_TRUE(title->hasFocus());
    EXPECT_EQ(title->text(), "New title");
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.mp3")));
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3"}));

    // The second click, then another row by the keyboard: no editor on either row.
    page->focusRow(0);
    clickName(0);
    ASSERT_TRUE(page->view()->renamePending());
    QTest::keyClick(page->view(), Qt::Key_Down);
    waitPastDoubleClick();
    EXPECT_FALSE(editing());
    EXPECT_EQ(page->focusedRow, 1);

    // A double click plays the file; it opens no editor.
    page->focusRow(0);
    QRect r = page->view()->visualRect(page->model()->index(0, colFileName));
    QTest::mouseDClick(page->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    waitPastDoubleClick();
    EXPECT_FALSE(editing());
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.mp3")));
}

TEST_F(RenameInPlace, TheFileKeepsItsExtension) {
    struct Case {
        const char* file; // the file's name before
        const char* typed;
        const char* result; // the name after ("" : unchanged)
    } cases[] = {
        {"a.mp3", "Song", "Song.mp3"},           // added
        {"a.mp3", "Song.mp3", "Song.mp3"},       // as typed
        {"a.mp3", "Song.ogg", "Song.ogg.mp3"},   // another extension stays part of the name
        {"a.mp3", "Song.MP3", "Song.mp3"},       // the file's own spelling
        {"A.MP3", "Song.mp3", "Song.MP3"},       // ... whichever it is
        {"a.mp3", "Mr. Brown", "Mr. Brown.mp3"}, // a dot in the name is no extension
        {"a.mp3", ".mp3", ""},                   // the extension alone: no rename
        {"a.mp3", ".MP3", ""},
        {"a.mp3", "A", "A.mp3"}, // letter case of the name only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " <- " + c.typed);
        TempDir folder;
        WriteTracks(folder, {{c.file, Id3v1Spec{.title = "T"}}});
        win.reset();
        open();
        load(folder.path());
        page = win->v1Page();
        page->focusRow(0);
        CTrackListModel* model = page->model();
        const bool renamed = *c.result != '\0';
        EXPECT_EQ(
            model->setData(model->index(0, colFileName), QString::fromUtf8(c.typed), Qt::EditRole),
            renamed);
        const std::string expected = renamed ? c.result : c.file;
        EXPECT_EQ(ListFolder(folder.path()), std::vector<std::string>{expected});
        EXPECT_EQ(page->cell(0, colFileName), expected);
        EXPECT_EQ(page->cell(0, colV1Status), renamed ? "OK" : ""); // "": not renamed, as loaded
        // Refresh keeps the file in the list.
        win->runCommand(cmdRefresh);
        EXPECT_EQ(column(ListId::v1), std::vector<std::string>{expected});
    }
}

TEST_F(RenameInPlace, TypedIntoTheEditorANameWithoutExtensionGetsIt) {
    openFiles();
    page->focusRow(0);
    ASSERT_TRUE(page->editFileName());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    static_cast<QLineEdit*>(editor)->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Intro"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(std::filesystem::exists(dir.file("Intro.mp3")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.mp3")));
    EXPECT_EQ(page->pathBox()->text().toStdString(), dir.file("Intro.mp3"));
    EXPECT_EQ(CId3v1File::ReadTag(dir.file("Intro.mp3")).title, "Old");
}

} // namespace
} // namespace tavrin::test
