// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window: its tree, start pages, caption bar, page creation on first show,
// leaving a page, OK and Cancel.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "platform/version.h"
#include "prefs_test_support.h"
#include "ui/prefs_colors_page.h"
#include "ui/prefs_column_chooser_page.h"
#include "ui/prefs_dlg.h"
#include "ui/prefs_misc_page.h"
#include "ui/prefs_sub_dlg.h"

namespace tavrin::test {
namespace {

TEST(PrefsDialog, TreeHoldsTheTenPagesInOrderUnderTheirParents) {
    PrefsFixtureLists f;
    auto dlg = BuildPreferences(prefsColors, f.target, nullptr);
    QTreeWidget* tree = dlg->tree();
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        top << tree->topLevelItem(i)->text(0);
    EXPECT_EQ(top, (QStringList{"ID3v1.1 Tab", "ID3v2.x Tab", "Correct Case", "Colors", "Copy Tags",
                                "Miscellaneous"}));
    auto children = [](QTreeWidgetItem* item) {
        QStringList out;
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    };
    EXPECT_EQ(children(tree->topLevelItem(0)),
              (QStringList{"ID3v1.1 Export Tags", "ID3v1.1 Show/Hide Columns"}));
    EXPECT_EQ(children(tree->topLevelItem(1)),
              (QStringList{"ID3v2.x Export Tags", "ID3v2.x Show/Hide Columns"}));
    EXPECT_EQ(dlg->windowTitle(), "Preferences");
    EXPECT_EQ(dlg->constantText(), QString("Tavrin ") + kVersion); // this program and its version
    EXPECT_EQ(dlg->pages().size(), 10u);
}

TEST(PrefsDialog, StartPageCodesChooseTheFirstPage) {
    // Codes 1 to 10 name the pages in order. The last three rows lie outside that range, just
    // below, just above and negative, and fall back to the page of code 5, not to the first page.
    const struct {
        int code;
        const char* caption;
        const char* parent; // expanded parent, or null
    } cases[] = {
        {1, "ID3v1.1 Tab", nullptr},
        {2, "ID3v2.x Tab", nullptr},
        {3, "ID3v1.1 Export Tags", "ID3v1.1 Tab"},
        {4, "ID3v2.x Export Tags", "ID3v2.x Tab"},
        {5, "ID3v1.1 Show/Hide Columns", "ID3v1.1 Tab"},
        {6, "ID3v2.x Show/Hide Columns", "ID3v2.x Tab"},
        {7, "Correct Case", nullptr},
        {8, "Colors", nullptr},
        {9, "Copy Tags", nullptr},
        {10, "Miscellaneous", nullptr},
        {0, "ID3v1.1 Show/Hide Columns", "ID3v1.1 Tab"},
        {11, "ID3v1.1 Show/Hide Columns", "ID3v1.1 Tab"},
        {-4, "ID3v1.1 Show/Hide Columns", "ID3v1.1 Tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case gets fresh settings and headers, so nothing done by one start page can carry
        // over to the next.
        PrefsFixtureLists f;
        auto dlg = BuildPreferences(c.code, f.target, nullptr);
        dlg->show();
        ASSERT_NE(dlg->currentPage(), nullptr);
        EXPECT_EQ(dlg->captionOf(dlg->currentPage()), c.caption);
        EXPECT_EQ(dlg->pageTitleText(), c.caption); // the caption bar names the page
        // The tree has to follow the start page, including its selection. For a child page the
        // parent must also be expanded, or the selected entry would be out of sight.
        QTreeWidgetItem* item = dlg->tree()->currentItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(0), c.caption);
        EXPECT_TRUE(item->isSelected());
        if (c.parent) {
            ASSERT_NE(item->parent(), nullptr);
            EXPECT_EQ(item->parent()->text(0), c.parent);
            EXPECT_TRUE(item->parent()->isExpanded());
        }
        // Only the start page exists.
        int created = 0;
        for (CSAPrefsSubDlg* p : dlg->pages())
            created += p->isCreated() ? 1 : 0;
        // The page behind the start code is the one created page; the other nine stay unbuilt
        // until somebody visits them.
        EXPECT_EQ(created, 1);
        dlg->reject();
    }
}

TEST(PrefsDialog, ChoosingInTheTreeBuildsAndShowsThePage) {
    PrefsFixtureLists f;
    auto dlg = BuildPreferences(prefsColors, f.target, nullptr);
    dlg->show();
    // The flat list follows the start codes, so index = code - 1 and Miscellaneous, code 10, is at
    // 9. In the tree the same page is top-level item 5, because the four child pages are not
    // counted there.
    CSAPrefsSubDlg* misc = dlg->pages()[9];
    EXPECT_FALSE(misc->isCreated());
    dlg->tree()->setCurrentItem(dlg->tree()->topLevelItem(5));
    EXPECT_TRUE(misc->isCreated());
    EXPECT_EQ(dlg->currentPage(), misc);
    EXPECT_EQ(dlg->pageTitleText(), "Miscellaneous");
}

TEST(PrefsDialog, OkAfterVisitingOnlyColorsChangesOnlyTheColours) {
    PrefsFixtureLists f;
    Settings before = f.settings;
    // The headers are live widgets, so their state is captured as text now; holding the pointers
    // alone would compare a header with itself later.
    const std::string v1Header = HeaderState(f.target.v1Header);
    const std::string v2Header = HeaderState(f.target.v2Header);
    auto dlg = BuildPreferences(prefsColors, f.target, nullptr);
    dlg->show();
    auto* colors = qobject_cast<CColorsPage*>(dlg->currentPage());
    ASSERT_NE(colors, nullptr);
    colors->noColoursButton()->click();
    dlg->okButton()->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);

    Settings expected = before;
    // The expectation starts from a copy of the settings and changes just the eight colours, so a
    // stray write to another setting also makes the comparison fail. White and black read the same
    // in RGB and BGR order.
    expected.crv1FClr = expected.crv1NoTagClr = expected.crv2FClr = expected.crv2NoTagClr =
        0xFFFFFF;
    expected.crv1FTxtClr = expected.crv1NoTagTxtClr = expected.crv2FTxtClr =
        expected.crv2NoTagTxtClr = 0;
    EXPECT_EQ(PrefsState(f.settings), PrefsState(expected));
    // The column pages were never shown, so OK must not apply a column order or width to the
    // lists.
    EXPECT_EQ(HeaderState(f.target.v1Header), v1Header);
    EXPECT_EQ(HeaderState(f.target.v2Header), v2Header);
}

TEST(PrefsDialog, CancelAfterChangesOnSeveralPagesChangesNothing) {
    PrefsFixtureLists f;
    const std::string before = PrefsState(f.settings);
    const std::string v1Header = HeaderState(f.target.v1Header);
    auto dlg = BuildPreferences(prefsColors, f.target, nullptr);
    dlg->show();
    // The changes are spread over three pages, and two of them are left again before Cancel.
    // Leaving a page may collect its values but must not yet write them to the settings.
    qobject_cast<CColorsPage*>(dlg->currentPage())->noColoursButton()->click();
    dlg->tree()->setCurrentItem(dlg->tree()->topLevelItem(5)); // Miscellaneous
    auto* misc = qobject_cast<CMiscPage*>(dlg->currentPage());
    ASSERT_NE(misc, nullptr);
    misc->timeBox()->click();
    misc->autoLoadBox()->click();
    dlg->showPage(dlg->pages()[4]); // ID3v1.1 Show/Hide Columns
    auto* columns = qobject_cast<CColumnChooserPage*>(dlg->currentPage());
    ASSERT_NE(columns, nullptr);
    // Removing every column on the page would be plainly visible in the header state if it were
    // applied before OK.
    columns->removeAllButton()->click();
    dlg->cancelButton()->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(PrefsState(f.settings), before);
    EXPECT_EQ(HeaderState(f.target.v1Header), v1Header);
}

// A page that refuses to be left while its box is ticked.
class RefusingPage : public CSAPrefsSubDlg {
  public:
    // Null until initPage has run. takeValues reads it without a check, so the page has to be
    // shown before it can be asked for its values.
    QCheckBox* box = nullptr;
    int okSteps = 0;
    // Returning false is the refusal: the dialog then neither leaves the page nor closes on OK.
    bool takeValues() override { return !box->isChecked(); }
    void onOK() override { ++okSteps; }

  protected:
    void initPage() override { box = new QCheckBox(QStringLiteral("refuse"), this); }
};

// Counts how often its OK and cancel steps run. It does not override takeValues and has no
// controls, so the counters reflect the dialog's own decisions.
class CountingPage : public CSAPrefsSubDlg {
  public:
    int okSteps = 0;
    int cancelSteps = 0;
    void onOK() override { ++okSteps; }
    void onCancel() override { ++cancelSteps; }

  protected:
    void initPage() override {}
};

TEST(PrefsDialog, APageThatRefusesIsNotLeftAndKeepsOkOpen) {
    CPrefsDlg dlg;
    auto* refusing = new RefusingPage;
    auto* other = new CountingPage;
    dlg.AddPage(refusing, QStringLiteral("First"));
    dlg.AddPage(other, QStringLiteral("Second"));
    dlg.show();
    // The box exists by now because show() has created the first added page.
    refusing->box->setChecked(true);
    EXPECT_FALSE(dlg.showPage(other));
    EXPECT_EQ(dlg.currentPage(), refusing);
    // The tree moves its current item before the dialog can ask the page, so after the refusal the
    // dialog has to set the tree back to "First".
    dlg.tree()->setCurrentItem(dlg.tree()->topLevelItem(1));
    EXPECT_EQ(dlg.currentPage(), refusing);
    EXPECT_EQ(dlg.tree()->currentItem()->text(0), "First");

    dlg.okButton()->click();
    EXPECT_TRUE(dlg.isVisible());
    // The current page is asked before any OK step runs, so a refused OK leaves no page half
    // applied.
    EXPECT_EQ(refusing->okSteps, 0);

    refusing->box->setChecked(false);
    EXPECT_TRUE(dlg.showPage(other));
    dlg.okButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    // The first page was left before OK was pressed and still gets its OK step, exactly once,
    // because it had been shown.
    EXPECT_EQ(refusing->okSteps, 1);
    EXPECT_EQ(other->okSteps, 1);
}

TEST(PrefsDialog, OkAndCancelStepsRunOnlyForPagesThatWereShown) {
    for (bool ok : {true, false}) {
        CPrefsDlg dlg;
        auto* shown = new CountingPage;
        auto* never = new CountingPage;
        dlg.AddPage(shown, QStringLiteral("Shown"));
        dlg.AddPage(never, QStringLiteral("Never"));
        dlg.show();
        (ok ? dlg.okButton() : dlg.cancelButton())->click();
        // The two counters are checked as a pair: a button must run its own step once and must not
        // run the other one.
        EXPECT_EQ(shown->okSteps, ok ? 1 : 0);
        EXPECT_EQ(shown->cancelSteps, ok ? 0 : 1);
        // The counters only go up, so a sum of zero proves that neither step ran.
        EXPECT_EQ(never->okSteps + never->cancelSteps, 0);
        EXPECT_FALSE(never->isCreated());
    }
}

TEST(PrefsDialog, ShowPreferencesReturnsOneOnOkAndZeroOnCancel) {
    for (bool ok : {true, false}) {
        PrefsFixtureLists f;
        // ShowPreferences blocks in its own event loop, so the clicks are queued beforehand. The
        // zero timer fires once that loop runs and finds the dialog as the active modal window.
        QTimer::singleShot(0, [ok] {
            auto* dlg = qobject_cast<CPrefsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            if (auto* misc = qobject_cast<CMiscPage*>(dlg->currentPage()))
                misc->timeBox()->click();
            (ok ? dlg->okButton() : dlg->cancelButton())->click();
        });
        EXPECT_EQ(ShowPreferences(prefsMisc, f.target, nullptr), ok ? 1 : 0);
        // bTime is 0 in the fixture and the click ticks its box, so 1 after OK shows that the
        // value was stored, and 0 after Cancel that it was dropped.
        EXPECT_EQ(f.settings.bTime, ok ? 1 : 0);
    }
}

} // namespace
} // namespace tavrin::test
