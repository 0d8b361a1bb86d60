// SPDX-License-Identifier: GPL-3.0-or-later
// The lyrics tab in the main window: the focused file's lyrics, saved when the user leaves an
// edited row, and Write Tags over the selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "gui_fixture.h"
#include "support/mutagen.h"
#include "tags/id3v2_access.h"
#include "ui/lyrics_dlg.h"

namespace tavrin::test {
namespace {

// Three files in a, b, c order, so row n of the list is paths[n]. The first two have lyrics and
// the third has none.
class LyricsWindow : public GuiTest {
  protected:
    std::vector<std::string> paths;

    // The lyrics are written before load, so the scan already finds them. Tab 2 is the lyrics tab,
    // with the ID3v2 list still in use beside it.
    void openFiles() {
        paths = WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}, {"c.mp3"}});
        ASSERT_TRUE(AddLyrics(paths[0], "first song"));
        ASSERT_TRUE(AddLyrics(paths[1], "second song"));
        open();
        load(dir.path());
        win->selectTab(2);
    }

    // visualRect gives viewport coordinates, so the click is sent to the viewport and not to the
    // view. Pending events are then run before the caller looks at the lyrics box.
    void clickRow(int row) {
        CTagListPage* page = win->page(ListId::v2);
        QRect r = page->view()->visualRect(page->model()->index(row, 0));
        QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    }

    QPlainTextEdit* lyricsBox() { return win->lyricsPage()->lyricsEdit(); }

    int usltCount(const std::string& path) {
        ProcessResult r = RunPython("import sys\nfrom mutagen.id3 import ID3\n"
                                    "print(len(ID3(sys.argv[1]).getall('USLT')))\n",
                                    {path});
        // A fatal ASSERT can't be used in a function that returns a value, hence EXPECT. atoi
        // stops at the line break that print adds, so "1\n" gives 1.
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return std::atoi(r.out.c_str());
    }
};

TEST_F(LyricsWindow, TheFocusedFilesLyricsAreShownAndAnEditIsSavedOnLeavingTheRow) {
    openFiles();
    clickRow(0);
    EXPECT_EQ(lyricsBox()->toPlainText(), QStringLiteral("first song"));
    clickRow(1);
    EXPECT_EQ(lyricsBox()->toPlainText(), QStringLiteral("second song"));
    EXPECT_EQ(GetLyrics(paths[0]), "first song") << "not edited: not written";

    lyricsBox()->selectAll();
    QTest::keyClicks(lyricsBox(), QStringLiteral("new words"));
    QTest::keyClick(lyricsBox(), Qt::Key_Return);
    QTest::keyClicks(lyricsBox(), QStringLiteral("second line"));
    clickRow(2);
    // No command was run: moving from row 1 to row 2 is what saved the text.
    EXPECT_EQ(GetLyrics(paths[1]), "new words\nsecond line");
    EXPECT_EQ(win->page(ListId::v2)->cell(1, colLyrics), "Yes");
    EXPECT_TRUE(lyricsBox()->toPlainText().isEmpty());

    // Blank lyrics remove the frames of the row that is left.
    clickRow(0);
    // Return replaces the selected text with a line break and three spaces follow, so the box is
    // blank but not empty.
    lyricsBox()->selectAll();
    QTest::keyClick(lyricsBox(), Qt::Key_Return);
    QTest::keyClicks(lyricsBox(), QStringLiteral("   "));
    clickRow(2);
    EXPECT_EQ(GetLyrics(paths[0]), "");
    EXPECT_EQ(win->page(ListId::v2)->cell(0, colLyrics), "No");
    if (MutagenAvailable()) {
        EXPECT_EQ(usltCount(paths[0]), 0);
    }
}

TEST_F(LyricsWindow, WriteTagsPutsTheLyricsIntoEverySelectedFile) {
    openFiles();
    clickRow(2);
    // c.mp3 has no lyrics, so the box starts empty and "for all" becomes its whole text.
    QTest::keyClicks(lyricsBox(), QStringLiteral("for all"));
    win->page(ListId::v2)->selectAllItems();
    win->runCommand(cmdWriteTags);
    for (const std::string& p : paths)
        EXPECT_EQ(GetLyrics(p), "for all") << p;
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: Tagged Lyrics 3 of 3 Files"));
    // The first two files had lyrics of their own. A count of 1 shows that these were replaced and
    // no second frame was added.
    if (MutagenAvailable()) {
        for (const std::string& p : paths)
            EXPECT_EQ(usltCount(p), 1) << p;
    }

    // Blank lines only: the lyrics of every selected file are removed.
    lyricsBox()->setPlainText(QStringLiteral("\n  \n\n"));
    win->runCommand(cmdWriteTags);
    for (const std::string& p : paths)
        EXPECT_EQ(GetLyrics(p), "") << p;
}

} // namespace
} // namespace tavrin::test
