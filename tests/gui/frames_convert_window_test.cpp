// SPDX-License-Identifier: GPL-3.0-or-later
// Show All Frames from the list's menu: a read-only table of every frame of the focused file,
// copied as the lines of tavrin-cli frames. Convert ID3v2 to 2.3 from the Tags menu: the
// selected files are written as v2.3, the Status names the frames kept, and Undo puts the
// files back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "gui_fixture.h"
#include "ui/frames_dlg.h"
#include "ui/tag_list_page.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

// The action of a menu-bar item by its text (mnemonics ignored).
QAction* MenuAction(CMainDlg& win, const QString& text) {
    for (QAction* menu : win.menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text().remove(QLatin1Char('&')) == text)
                    return a;
    return nullptr;
}

class FramesConvertWindow : public GuiTest {
  protected:
    // a.mp3: a v2.4 tag with a date, two artists and a frame v2.3 does not define; b.mp3: v2.3.
    std::vector<std::string> makeFiles() {
        Bytes frames = RawFrame(4, "TIT2", TextData("Song", Enc::utf8));
        Append(frames, RawFrame(4, "TPE1", TextData(std::string("One\0Two", 7))));
        Append(frames, RawFrame(4, "TDRC", TextData("2004-05-06T12:00")));
        Append(frames, RawFrame(4, "TSOP", TextData("Sort")));
        Append(frames, RawFrame(4, "PRIV", Bytes{'o', 0, 0xCA, 0xFE}));
        const std::string a = dir.file("a.mp3"), b = dir.file("b.mp3");
        WriteFileBytes(a, Concat(RawTag(4, frames, 32), Audio()));
        WriteFileBytes(b, Concat(RawTag(3, RawFrame(3, "TIT2", TextData("Old")), 8), Audio()));
        return {a, b};
    }
};

TEST_F(FramesConvertWindow, ShowAllFramesListsTheFocusedFileAndCopiesItsLines) {
    const std::vector<std::string> paths = makeFiles();
    open("[Preferences]\nbJournal=0\n");
    load(dir.path());
    win->selectTab(1);
    CTagListPage* page = win->v2Page();
    page->focusRow(page->findRowByPath(paths[0]));

    QStringList ids, values;
    QString summary, copied;
    int shown = 0;
    win->showFrames = [&](CFramesDlg& dlg) {
        ++shown;
        summary = dlg.summaryLabel()->text();
        QTableWidget* t = dlg.table();
        EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        for (int row = 0; row < t->rowCount(); ++row) {
            ids << t->item(row, 0)->text();
            values << t->item(row, 6)->text();
        }
        t->selectRow(2);
        QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
        dlg.closeButton()->click();
    };
    // The list's menu holds the item; it runs the window's command.
    QAction* item = nullptr;
    for (QAction* a : page->contextMenu()->actions())
        if (a->data().toInt() == cmdListShowFrames)
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Show All Frames..."));
    item->trigger();
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(ids, (QStringList{"TIT2", "TPE1", "TDRC", "TSOP", "PRIV"}));
    EXPECT_EQ(values, (QStringList{"Song", "One / Two", "2004-05-06T12:00", "Sort", "ca fe"}));
    EXPECT_TRUE(summary.contains(QStringLiteral("ID3v2.4 tag"))) << summary.toStdString();
    EXPECT_EQ(copied.toStdString(),
              "FILE\t" + paths[0] + "\tID3v2.4\t" +
                  std::to_string(ReadFileBytes(paths[0]).size() - Audio().size()) +
                  "\t5\nFRAME\tTDRC\t\t\tISO-8859-1\t17\t\t2004-05-06T12:00\n");
    // The Tags menu has it too.
    ASSERT_NE(MenuAction(*win, QStringLiteral("Show All Frames...")), nullptr);
}

TEST_F(FramesConvertWindow, ConvertToV23FromTheTagsMenuAndUndo) {
    const std::vector<std::string> paths = makeFiles();
    const Bytes a = ReadFileBytes(paths[0]), b = ReadFileBytes(paths[1]);
    open();
    load(dir.path());
    win->selectTab(1);
    win->runCommand(cmdSelectAllFiles);
    QAction* convert = MenuAction(*win, QStringLiteral("Convert ID3v2 to 2.3"));
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(MenuAction(*win, QStringLiteral("Convert ID3v2 to 2.4")), nullptr);
    convert->trigger();

    EXPECT_EQ(ReadFileBytes(paths[0]).at(3), 3);
    EXPECT_EQ(ReadFileBytes(paths[1]), b);
    CTagListPage* page = win->v2Page();
    EXPECT_EQ(page->cell(page->findRowByPath(paths[0]), colV2Status),
              "OK: kept TSOP (no ID3v2.3 form)");
    EXPECT_EQ(page->cell(page->findRowByPath(paths[1]), colV2Status), "OK: already ID3v2.3");
    EXPECT_EQ(page->cell(page->findRowByPath(paths[0]), colYear), "2004");
    EXPECT_TRUE(notes.notices.empty());

    win->runCommand(cmdUndo);
    EXPECT_EQ(ReadFileBytes(paths[0]), a);
    EXPECT_EQ(ReadFileBytes(paths[1]), b);
}

} // namespace
} // namespace tavrin::test
