// SPDX-License-Identifier: GPL-3.0-or-later
// The lists' filter box in the window: a preset shows the matching rows and the count in the
// status line, Select All + Write Tags changes only the shown files (the others byte-identical),
// sorting keeps the filter, a bad expression says why and leaves the list; Number Tracks and
// Export Playlist act on the selected shown rows in list order.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "gui_fixture.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "ui/number_tracks_dlg.h"
#include "ui/plan_preview_dlg.h"
#include "ui/tag_box_id3v1.h"

namespace tavrin::test {
namespace {

class FilterWindow : public GuiTest {
  protected:
    std::vector<std::string> paths;

    // Five files; b and d have no album in their ID3v1.1 trailer.
    void openFolder() {
        paths = WriteTracks(dir, {
                                     {"a.mp3", Id3v1Spec{.title = "Alpha", .album = "One"}},
                                     {"b.mp3", Id3v1Spec{.title = "Bravo"}},
                                     {"c.mp3", Id3v1Spec{.title = "Charlie", .album = "Two"}},
                                     {"d.mp3", Id3v1Spec{.title = "Delta"}},
                                     {"e.mp3", Id3v1Spec{.title = "Echo", .album = "Three"}},
                                 });
        open();
        load(dir.path());
    }
    CTagListPage* v1() { return win->page(ListId::v1); }
    void pickPreset(CTagListPage* page, const QString& expression) {
        for (QAction* a : page->presetButton()->menu()->actions())
            if (a->data().toString() == expression) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no preset " << expression.toStdString();
    }
};

TEST_F(FilterWindow, APresetThenSelectAllAndWriteTagsChangesOnlyTheShownRows) {
    openFolder();
    win->selectTab(0);
    pickPreset(v1(), QStringLiteral("Album:\"\""));
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"b.mp3", "d.mp3"}));
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: Showing 2 of 5"));

    std::vector<Bytes> before;
    for (const std::string& p : paths)
        before.push_back(ReadFileBytes(p));
    win->runCommand(cmdSelectAllFiles);
    EXPECT_EQ(v1()->selectedRows(), (std::vector<int>{0, 1}));
    CId3v1TagBox* box = win->v1TagBox();
    box->SetAllFields(false);
    box->setTicked(TagField::year, true);
    auto* year = qobject_cast<QLineEdit*>(box->fieldControl(TagField::year));
    year->setText(QStringLiteral("2001"));
    win->commandAction(cmdWriteTags)->trigger();
    QApplication::processEvents();

    EXPECT_EQ(CId3v1File::ReadTag(paths[1]).year, "2001");
    EXPECT_EQ(CId3v1File::ReadTag(paths[3]).year, "2001");
    for (size_t k : {0u, 2u, 4u})
        EXPECT_EQ(ReadFileBytes(paths[k]), before[k]) << paths[k];

    // The shown rows stay after the write; clearing the filter shows every file again.
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"b.mp3", "d.mp3"}));
    v1()->filterBox()->clear();
    EXPECT_EQ(column(ListId::v1).size(), 5u);
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: 5 Files"));
    EXPECT_EQ(column(ListId::v1, colYear)[1], "2001");
}

TEST_F(FilterWindow, TypingFiltersSortingKeepsItAndABadExpressionSaysWhy) {
    openFolder();
    win->selectTab(0);
    QLineEdit* filter = v1()->filterBox();
    filter->setFocus();
    QTest::keyClicks(filter, QStringLiteral("-titl"));
    EXPECT_EQ(column(ListId::v1).size(), 5u); // "titl" is in no column... every row
    QTest::keyClicks(filter, QStringLiteral("e:a"));
    // -Title:a: titles without an "a"
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"e.mp3"}));

    filter->setText(QStringLiteral("Title:a"));
    v1()->sortByColumn(colTitle);
    v1()->sortByColumn(colTitle); // descending
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"d.mp3", "c.mp3", "b.mp3", "a.mp3"}));
    filter->clear();
    EXPECT_EQ(column(ListId::v1),
              (std::vector<std::string>{"e.mp3", "d.mp3", "c.mp3", "b.mp3", "a.mp3"}));

    filter->setText(QStringLiteral("Title:a"));
    filter->setText(QStringLiteral("Titel:a"));
    EXPECT_EQ(win->statusText().toStdString().rfind("Filter: position 1: no column is named", 0),
              0u)
        << win->statusText().toStdString();
    EXPECT_EQ(column(ListId::v1).size(), 4u); // the last good filter stays
    EXPECT_TRUE(notes.notices.empty());
}

TEST_F(FilterWindow, TypingKeepsTheFocusedFileWhileItMatches) {
    openFolder();
    win->selectTab(0);
    QApplication::setActiveWindow(win.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    v1()->focusRow(2); // c.mp3, "Charlie"
    QLineEdit* filter = v1()->filterBox();
    filter->setFocus();
    QTest::keyClicks(filter, QStringLiteral("Title:a"));
    ASSERT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
    ASSERT_GE(v1()->focusedRow, 0);
    EXPECT_EQ(v1()->cell(v1()->focusedRow, colFileName), "c.mp3");
    EXPECT_EQ(v1()->selectedRows(), std::vector<int>{v1()->focusedRow});
    EXPECT_EQ(v1()->view()->currentIndex().row(), v1()->focusedRow);
    EXPECT_EQ(win->v1TagBox()->edit(TagField::title)->text(), "Charlie");
    EXPECT_EQ(v1()->pathBox()->text().toStdString(), paths[2]);
    EXPECT_TRUE(filter->hasFocus());               // typing goes on in the box
    QTest::keyClicks(filter, QStringLiteral("r")); // Title:ar
    EXPECT_EQ(v1()->cell(v1()->focusedRow, colFileName), "c.mp3");
    // A filter the file no longer matches: no row is focused.
    QTest::keyClick(filter, Qt::Key_Backspace);
    QTest::keyClicks(filter, QStringLiteral("l")); // Title:al: Alpha only
    EXPECT_EQ(column(ListId::v1), std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(v1()->focusedRow, -1);
    EXPECT_TRUE(v1()->selectedRows().empty());
    EXPECT_TRUE(win->v1TagBox()->edit(TagField::title)->text().isEmpty());
}

TEST_F(FilterWindow, TheTextsAreMadeWhileTheBoxHasTheFocusBeforeAnythingIsTyped) {
    openFolder();
    win->selectTab(0);
    EXPECT_FALSE(v1()->filterTextsReady()); // nothing made for a user who never filters
    QLineEdit* filter = v1()->filterBox();
    filter->setFocus();
    for (int i = 0; i < 200 && !v1()->filterTextsReady(); ++i) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
    EXPECT_TRUE(v1()->filterTextsReady());
    v1()->sortByColumn(colTitle); // finished texts do not depend on the row order
    EXPECT_TRUE(v1()->filterTextsReady());
    QTest::keyClicks(filter, QStringLiteral("Title:a"));
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
}

TEST_F(FilterWindow, NumberTracksAndExportPlaylistTakeTheSelectedShownRowsInListOrder) {
    openFolder();
    win->selectTab(1);
    CTagListPage* v2 = win->page(ListId::v2);
    v2->filterBox()->setText(QStringLiteral("-FileName:c"));
    while (v2->sortColumn != colFileName || v2->sortAscending)
        v2->sortByColumn(colFileName); // descending: e, d, b, a
    win->runCommand(cmdSelectAllFiles);
    win->runNumberTracks = [](CNumberTracksDlg& dlg) {
        dlg.totalBox()->setChecked(true);
        dlg.widthBox()->setValue(2);
        return true;
    };
    win->runPreview = [](CPlanPreviewDlg&) { return true; };
    win->commandAction(cmdNumberTracks)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ReadId3v2Fields(paths[4], false).track, "01/04");
    EXPECT_EQ(ReadId3v2Fields(paths[3], false).track, "02/04");
    EXPECT_EQ(ReadId3v2Fields(paths[0], false).track, "04/04");
    EXPECT_EQ(ReadId3v2Fields(paths[2], false).noTag, 1); // hidden: untouched

    const std::string list = dir.file("list.m3u8");
    win->pickPlaylistFile = [&](const QString&, bool& relative) {
        relative = true;
        return QString::fromStdString(list);
    };
    win->commandAction(cmdExportPlaylist)->trigger();
    // The ID3v2.x list's texts: the new tags hold no title, so the file names are shown.
    EXPECT_EQ(ReadFileText(list), "#EXTM3U\n#EXTINF:0,e\ne.mp3\n#EXTINF:0,d\nd.mp3\n"
                                  "#EXTINF:0,b\nb.mp3\n#EXTINF:0,a\na.mp3\n");
    EXPECT_TRUE(notes.notices.empty());
}

} // namespace
} // namespace tavrin::test
