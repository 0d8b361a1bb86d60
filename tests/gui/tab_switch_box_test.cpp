// SPDX-License-Identifier: GPL-3.0-or-later
// A list without a focused file shows no file in its tag box, however the list gets the
// keyboard: a tab switch, the Tab key, or the window becoming active again. (Qt makes the
// first row current when a list without a current row gets the focus; the first row here is
// a file without an ID3v1 tag, whose track and genre read "0" and "Other".)
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "gui_fixture.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin::test {
namespace {

class TabSwitchBox : public GuiTest {
  protected:
    void SetUp() override {
        WriteTracks(dir, {{"a.mp3", std::nullopt}, {"b.mp3"}, {"c.mp3"}});
        open();
        win->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
        load(dir.path());
    }
    // Every text the box shows: its line edits and its genre list.
    static QStringList boxTexts(QWidget* box) {
        QStringList texts;
        for (QLineEdit* e : box->findChildren<QLineEdit*>())
            if (!e->text().isEmpty())
                texts << e->objectName() + "=" + e->text();
        for (QComboBox* c : box->findChildren<QComboBox*>())
            if (!c->currentText().isEmpty())
                texts << "combo=" + c->currentText();
        return texts;
    }
    void expectNoFileShown(ListId list) {
        CTagListPage* p = win->page(list);
        EXPECT_EQ(p->focusedRow, -1);
        EXPECT_TRUE(p->selectedRows().empty());
        QWidget* box = list == ListId::v1 ? static_cast<QWidget*>(win->v1TagBox())
                                          : static_cast<QWidget*>(win->v2TagBox());
        EXPECT_EQ(boxTexts(box), QStringList());
    }
};

TEST_F(TabSwitchBox, NoFocusedFileKeepsBothBoxesEmpty) {
    struct Step {
        const char* what;
        std::function<void(CMainDlg&)> run;
        ListId shown;
    };
    const Step steps[] = {
        {"after the load", [](CMainDlg&) {}, ListId::v1},
        {"to the ID3v2.x tab", [](CMainDlg& w) { w.selectTab(1); }, ListId::v2},
        {"back to the ID3v1.1 tab", [](CMainDlg& w) { w.selectTab(0); }, ListId::v1},
        {"Tab into the list",
         [](CMainDlg& w) {
             w.v1TagBox()->findChild<QLineEdit*>()->setFocus(Qt::TabFocusReason);
             w.currentPage()->view()->setFocus(Qt::TabFocusReason);
         },
         ListId::v1},
        {"the window active again",
         [](CMainDlg& w) {
             w.currentPage()->view()->clearFocus();
             w.currentPage()->view()->setFocus(Qt::ActiveWindowFocusReason);
         },
         ListId::v1},
        {"to the Lyrics tab and back", [](CMainDlg& w) { w.selectTab(2), w.selectTab(0); },
         ListId::v1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run(*win);
        QApplication::processEvents();
        expectNoFileShown(step.shown);
    }
}

TEST_F(TabSwitchBox, AFocusedFileStillFollowsTheTabSwitch) {
    win->v1Page()->focusRow(0);
    ASSERT_EQ(win->v1TagBox()->findChild<QComboBox*>()->currentText(), "Other");
    win->selectTab(1);
    EXPECT_EQ(win->v2Page()->focusedRow, 0);
    win->selectTab(0);
    EXPECT_EQ(win->v1Page()->focusedRow, 0);
    EXPECT_EQ(win->v1TagBox()->findChild<QComboBox*>()->currentText(), "Other");
}

} // namespace
} // namespace tavrin::test
