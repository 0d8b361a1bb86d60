// SPDX-License-Identifier: GPL-3.0-or-later
// The preference pages: what each one shows, what its buttons do, and that its OK step writes
// exactly its own values.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

#include "ops/export_list.h"
#include "prefs_test_support.h"
#include "ui/prefs_colors_page.h"
#include "ui/prefs_copy_tags_page.h"
#include "ui/prefs_correct_case_page.h"
#include "ui/prefs_dlg.h"
#include "ui/prefs_export_columns_page.h"
#include "ui/prefs_misc_page.h"
#include "ui/prefs_show_hide_columns_page.h"

namespace tavrin::test {
namespace {

// Shows the preference pages one by one, operates their buttons and compares the lists, boxes and
// swatches on the page and the settings or header after OK. Pages are built over fixture settings
// and headers, so a starting value has to be set before the dialog is built. One table runs over
// several pages with both OK and Cancel, and another checks the list moving functions on bare list
// widgets. The small helpers find and select list entries by text, since the moves change row
// numbers.
QListWidgetItem* findItem(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// Adds up a selection entry by entry, which needs a list that allows several selected rows. A
// missing text ends this helper and marks the test as failed, but the calling test goes on.
void selectOnly(QListWidget* list, const QStringList& texts) {
    list->clearSelection();
    for (const QString& t : texts) {
        QListWidgetItem* item = findItem(list, t);
        ASSERT_NE(item, nullptr) << t.toStdString();
        item->setSelected(true);
    }
}

TEST(PrefsPages, EachPagesOkWritesExactlyItsValuesAndCancelNone) {
    // Each row pairs an action on the page with the same change made by hand on a Settings copy,
    // so the comparison also catches a page that writes values which are not its own.
    const struct {
        int code;
        std::function<void(CSAPrefsSubDlg*)> act;
        std::function<void(Settings&)> expect;
    } cases[] = {
        {prefsV1Export,
         [](CSAPrefsSubDlg* p) {
             // The cast is unchecked and relies on the row's code opening this kind of page, so
             // the code and the cast must be changed together.
             auto* page = static_cast<CExportColumnsPage*>(p);
             page->removeAllButton()->click();
             page->promptBox()->click();
         },
         [](Settings& s) {
             s.id3v1Export.clear();
             s.bpromptID3v1 = 0;
         }},
        {prefsV2Export,
         [](CSAPrefsSubDlg* p) {
             auto* page = static_cast<CExportColumnsPage*>(p);
             selectOnly(page->chosenList(), {"FileName"});
             // FileName is the first of the default export columns, which is why the expected list
             // loses its first element.
             page->removeButton()->click();
         },
         [](Settings& s) { s.id3v2Export.erase(s.id3v2Export.begin()); }},
        {prefsCorrectCase,
         [](CSAPrefsSubDlg* p) {
             static_cast<CCorrectCasePage*>(p)->edit(2)->setText(QStringLiteral("DJ,UB40"));
         },
         [](Settings& s) { s.upperwords = "DJ,UB40"; }},
        {prefsColors,
         [](CSAPrefsSubDlg* p) { static_cast<CColorsPage*>(p)->noColoursButton()->click(); },
         [](Settings& s) {
             s.crv1FClr = s.crv1NoTagClr = s.crv2FClr = s.crv2NoTagClr = 0xFFFFFF;
             s.crv1FTxtClr = s.crv1NoTagTxtClr = s.crv2FTxtClr = s.crv2NoTagTxtClr = 0;
         }},
        {prefsCopyTags,
         [](CSAPrefsSubDlg* p) {
             auto* page = static_cast<CCopyTagsPage*>(p);
             page->fieldBox(1)->click(); // Artist
             page->fieldBox(6)->click(); // Track
             page->promptBox()->click();
         },
         [](Settings& s) {
             // The boxes at 1 and 6 start ticked and are clicked once, so exactly those two of the
             // seven places become 0.
             s.arCopyTag = {1, 0, 1, 1, 1, 1, 0};
             s.bpromptcopy = 0;
         }},
        {prefsMisc,
         [](CSAPrefsSubDlg* p) {
             auto* page = static_cast<CMiscPage*>(p);
             page->timeBox()->click();
             page->autoLoadBox()->click();
         },
         [](Settings& s) {
             s.bTime = 1;
             s.bAutoLoad = 1;
         }},
    };
    for (const auto& c : cases) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << "page " << c.code << (ok ? " OK" : " Cancel"));
            PrefsFixtureLists f;
            // For Cancel this copy stays as it is, so the same comparison then demands that
            // nothing has changed.
            Settings expected = f.settings;
            if (ok)
                c.expect(expected);
            auto dlg = BuildPreferences(c.code, f.target, nullptr);
            dlg->show();
            c.act(dlg->currentPage());
            (ok ? dlg->okButton() : dlg->cancelButton())->click();
            EXPECT_EQ(PrefsState(f.settings), PrefsState(expected));
        }
    }
}

TEST(PrefsPages, ExportPageStartsWithTheDefaultColumns) {
    PrefsFixtureLists f;
    auto dlg = BuildPreferences(prefsV1Export, f.target, nullptr);
    dlg->show();
    auto* page = qobject_cast<CExportColumnsPage*>(dlg->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->chosenList()->count(), 22); // every column but Status and the stream's
    EXPECT_EQ(CColumnChooserPage::entries(page->otherList()),
              (QStringList{"Status", "Stream", "AudioHash"}));
    EXPECT_TRUE(page->promptBox()->isChecked());
    page->removeAllButton()->click(); // each goes to the top: the list arrives reversed
    EXPECT_EQ(page->chosenList()->count(), 0);
    EXPECT_EQ(CColumnChooserPage::entries(page->otherList()).mid(0, 2),
              (QStringList{"Emphasis", "Original"}));
}

TEST(PrefsPages, ExportColumnsChosenAsArtistTitleExportInThatOrder) {
    PrefsFixtureLists f;
    // Cleared before the dialog is built, because the page fills its lists from the settings when
    // it is created.
    f.settings.id3v1Export.clear();
    auto dlg = BuildPreferences(prefsV1Export, f.target, nullptr);
    dlg->show();
    auto* page = qobject_cast<CExportColumnsPage*>(dlg->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->chosenList()->count(), 0);
    EXPECT_EQ(CColumnChooserPage::entries(page->otherList()).mid(0, 3),
              (QStringList{"FileName", "Title", "Artist"})); // column order
    // The order of the names given here does not matter. The move goes by row: Title, which stands
    // higher in the list, is taken first and Artist is then put above it.
    selectOnly(page->otherList(), {"Title", "Artist"});
    page->addButton()->click();
    // Taken top to bottom and each put at the top: they arrive reversed.
    EXPECT_EQ(CColumnChooserPage::entries(page->chosenList()), (QStringList{"Artist", "Title"}));
    dlg->okButton()->click();
    EXPECT_EQ(f.settings.id3v1Export, (std::vector<int>{colArtist, colTitle}));

    TrackCatalogue cat;
    // With -1 in place of a track the function returns the heading line: quoted column names
    // separated by tabs and ended by CR LF, in the order stored by the page.
    EXPECT_EQ(ExportLine(cat, ListId::v1, f.settings.id3v1Export, -1), "\"Artist\"\t\"Title\"\r\n");
}

TEST(PrefsPages, ExportPageShowsTheStoredColumnsAndDropsUnknownOnes) {
    PrefsFixtureLists f;
    // 99 is no column of the list. The three valid entries are deliberately not in column order,
    // so the test can tell a kept order from a sorted one.
    f.settings.id3v2Export = {colV2Status, colComment, 99, colFileName};
    f.settings.bpromptID3v2 = 0;
    auto dlg = BuildPreferences(prefsV2Export, f.target, nullptr);
    dlg->show();
    auto* page = qobject_cast<CExportColumnsPage*>(dlg->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CColumnChooserPage::entries(page->chosenList()),
              (QStringList{"Status", "Comment", "FileName"}));
    // The unknown entry appears in neither list, so the remaining columns number three fewer than
    // the total, not four.
    EXPECT_EQ(page->otherList()->count(), kV2Columns - 3);
    EXPECT_EQ(findItem(page->otherList(), "Comment"), nullptr);
    EXPECT_FALSE(page->promptBox()->isChecked());
    dlg->okButton()->click();
    // OK writes back what the page shows, so the unknown entry also disappears from the stored
    // setting.
    EXPECT_EQ(f.settings.id3v2Export, (std::vector<int>{colV2Status, colComment, colFileName}));
}

TEST(PrefsPages, ListButtonsFollowTheirOrderRules) {
    enum Op { up, down, add, remove, addAll };
    // Some rows traced. Up with B and D in A B C D: B passes A, then D passes C, giving B A D C.
    // Down with A and B goes from the bottom: B passes C, giving A C B D, then A passes C, giving
    // C A B D. Add with A and C above X: A is put on top, then C above it, giving C A X.
    const struct {
        const char* name;
        QStringList chosen;
        QStringList other;
        Op op;
        QStringList selected; // in the list the button reads
        QStringList chosenAfter;
        QStringList otherAfter;
        // Listed from top to bottom after the move, not in the order of selection. After A has
        // gone to the end, the selected entries therefore read B, A.
        QStringList selectedAfter; // in the chosen list
    } cases[] = {
        {"up moves each selected entry one place",
         {"A", "B", "C", "D"},
         {},
         up,
         {"B", "D"},
         {"B", "A", "D", "C"},
         {},
         {"B", "D"}},
        {"up on the first of three makes it the third",
         {"A", "B", "C"},
         {},
         up,
         {"A"},
         {"B", "C", "A"},
         {},
         {"A"}},
        {"up on the first two: the first to the end, the second into its place",
         {"A", "B", "C", "D"},
         {},
         up,
         {"A", "B"},
         {"B", "C", "D", "A"},
         {},
         {"B", "A"}},
        {"down on the last goes to the top",
         {"A", "B", "C"},
         {},
         down,
         {"C"},
         {"C", "A", "B"},
         {},
         {"C"}},
        {"down moves selected entries from the bottom up",
         {"A", "B", "C", "D"},
         {},
         down,
         {"A", "B"},
         {"C", "A", "B", "D"},
         {},
         {"A", "B"}},
        {"up without a selection does nothing", {"A", "B"}, {}, up, {}, {"A", "B"}, {}, {}},
        {"add puts several entries at the top in reverse order",
         {"X"},
         {"A", "B", "C"},
         add,
         {"A", "C"},
         {"C", "A", "X"},
         {"B"},
         {"C", "A"}},
        {"remove gives entries back",
         {"A", "B", "C"},
         {"X"},
         remove,
         {"B"},
         {"A", "C"},
         {"B", "X"},
         {}},
        {"add all reverses the whole list",
         {"X"},
         {"A", "B", "C"},
         addAll,
         {},
         {"C", "B", "A", "X"},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The moving functions are static and work on any two list widgets, so no dialog or
        // settings are needed here.
        QListWidget chosen, other;
        // The default single selection would keep only the last entry that selectOnly picks, and
        // the rows with two selected entries would test nothing.
        chosen.setSelectionMode(QAbstractItemView::ExtendedSelection);
        other.setSelectionMode(QAbstractItemView::ExtendedSelection);
        chosen.addItems(c.chosen);
        other.addItems(c.other);
        // Add and add all read from the other list, while the remaining operations read from the
        // chosen one, so the selection must be made there.
        QListWidget* source = (c.op == add || c.op == addAll) ? &other : &chosen;
        selectOnly(source, c.selected);
        switch (c.op) {
        case up:
            CColumnChooserPage::moveUp(&chosen);
            break;
        case down:
            CColumnChooserPage::moveDown(&chosen);
            break;
        case add:
            CColumnChooserPage::moveSelected(&other, &chosen);
            break;
        case remove:
            // Remove is the same move as add with the two lists exchanged, so entries going back
            // are also put at the top.
            CColumnChooserPage::moveSelected(&chosen, &other);
            break;
        case addAll:
            CColumnChooserPage::moveAll(&other, &chosen);
            break;
        }
        EXPECT_EQ(CColumnChooserPage::entries(&chosen), c.chosenAfter);
        EXPECT_EQ(CColumnChooserPage::entries(&other), c.otherAfter);
        QStringList selectedAfter;
        for (int r = 0; r < chosen.count(); ++r)
            if (chosen.item(r)->isSelected())
                selectedAfter << chosen.item(r)->text();
        // For remove, the selection left in the chosen list is not compared; the empty list in
        // that row is just a placeholder.
        if (c.op != remove) {
            EXPECT_EQ(selectedAfter, c.selectedAfter);
        }
    }
}

TEST(PrefsPages, HidingFileNameHidesItLastAndShowingItRestoresItsWidth) {
    PrefsFixtureLists f;
    QHeaderView* header = f.target.v1Header;
    const int w = CShowHideColumnsPage::ClientWidth(header);
    // Guards the width check further down, which would say little if the list had no real width.
    ASSERT_GT(w, 100);
    {
        // The block destroys the first dialog before the second is built, so the second has to
        // work out its two lists from the header alone.
        auto dlg = BuildPreferences(prefsV1Columns, f.target, nullptr);
        dlg->show();
        auto* page = qobject_cast<CShowHideColumnsPage*>(dlg->currentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->chosenList()->count(), kV1Columns);
        EXPECT_EQ(page->otherList()->count(), 0);
        EXPECT_TRUE(page->chosenList()->item(0)->isSelected()); // first entry selected
        selectOnly(page->chosenList(), {"FileName"});
        page->removeButton()->click();
        dlg->okButton()->click();
    }
    EXPECT_TRUE(header->isSectionHidden(colFileName));
    // Hiding also moves the column behind all the others, so Title becomes the first visual
    // column. The logical index stays the same throughout.
    EXPECT_EQ(header->visualIndex(colFileName), kV1Columns - 1);
    EXPECT_EQ(header->logicalIndex(0), colTitle);
    {
        auto dlg = BuildPreferences(prefsV1Columns, f.target, nullptr);
        dlg->show();
        auto* page = qobject_cast<CShowHideColumnsPage*>(dlg->currentPage());
        EXPECT_EQ(CColumnChooserPage::entries(page->otherList()), QStringList{"FileName"});
        selectOnly(page->otherList(), {"FileName"});
        page->addButton()->click();
        dlg->okButton()->click();
    }
    EXPECT_FALSE(header->isSectionHidden(colFileName));
    // The quarter is rounded down before it is doubled. With a width of 403 that gives 100 * 2 =
    // 200, whereas 403 / 2 would give 201.
    EXPECT_EQ(header->sectionSize(colFileName), (w / 4) * 2);
    // Adding puts the entry at the top of the shown list, and OK turns that position into the
    // visual order, so FileName is back at the front.
    EXPECT_EQ(header->visualIndex(colFileName), 0);
}

TEST(PrefsPages, HideListIsSortedAndShownOrderIsAppliedAtOnce) {
    PrefsFixtureLists f;
    QHeaderView* header = f.target.v2Header;
    auto dlg = BuildPreferences(prefsV2Columns, f.target, nullptr);
    dlg->show();
    auto* page = qobject_cast<CShowHideColumnsPage*>(dlg->currentPage());
    ASSERT_NE(page, nullptr);
    // The entries are removed together but must arrive alphabetically. This differs from the
    // export pages, where moved entries arrive reversed.
    selectOnly(page->chosenList(), {"Year", "Album", "Picture"});
    page->removeButton()->click();
    EXPECT_EQ(CColumnChooserPage::entries(page->otherList()),
              (QStringList{"Album", "Picture", "Year"}));
    selectOnly(page->chosenList(), {"FileName"});
    page->upButton()->click(); // the first entry goes to the end of the Show list
    EXPECT_EQ(CColumnChooserPage::entries(page->chosenList()).last(), "FileName");
    dlg->okButton()->click();
    EXPECT_EQ(header->logicalIndex(0), colTitle);
    // With N columns and three hidden, the shown ones fill the visual places 0 to N - 4, and
    // FileName is the last of them. Album, Picture and Year follow at N - 3 to N - 1 in the sorted
    // order of the Hide list.
    EXPECT_EQ(header->visualIndex(colFileName), kV2Columns - 4);
    EXPECT_EQ(header->logicalIndex(kV2Columns - 3), colAlbum);
    EXPECT_EQ(header->logicalIndex(kV2Columns - 1), colYear);
    EXPECT_TRUE(header->isSectionHidden(colPicture));
}

TEST(PrefsPages, RestoreWidthsFollowTheListsDefaultWidths) {
    // A width of 1600 gives whole numbers for the halves, quarters, eighths and sixteenths
    // expected below. The twelfth is not whole: 1600 / 12 is 133.3 and is rounded down to 133.
    const int w = 1600;
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colFileName, w, false), 800);
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colComment, w, false), 400);
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colYear, w, false), 100);
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colMode, w, false), 200);
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colLength, w, false), 133);
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colMpegVersion, w, false), 266);
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colV1Status, w, false), 400);
    // The last argument selects the ID3v2 list, whose columns include Lyrics and Picture; the
    // calls above it ask for the ID3v1 list.
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colLyrics, w, true), 100);
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colPicture, w, true), 100);
    EXPECT_EQ(CShowHideColumnsPage::RestoreWidth(colV2Status, w, true), 400);
}

TEST(PrefsPages, ColoursPageEditsSlotsThroughTheChooser) {
    PrefsFixtureLists f;
    // The chooser callback reads this variable by reference, so a later change alters its next
    // answer. An empty optional means that the user cancelled.
    std::optional<QColor> answer = QColor(255, 0, 0);
    auto previous = CColorsPage::SetColourChooser([&](QWidget*) { return answer; });
    auto dlg = BuildPreferences(prefsColors, f.target, nullptr);
    dlg->show();
    auto* page = qobject_cast<CColorsPage*>(dlg->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->swatch(0)->colour(), QColor(0xe7, 0xf5, 0xff)); // 0x00fff5e7: BGR
    page->editButton(3)->click();
    // Red is in the lowest byte of the stored value, so pure red is 0x0000FF and not 0xFF0000. The
    // swatch converts it back for display.
    EXPECT_EQ(page->slotValue(3), 0x0000FFu);
    EXPECT_EQ(page->swatch(3)->colour(), QColor(255, 0, 0));
    answer.reset(); // the user cancels the chooser
    page->editButton(4)->click();
    // A cancelled chooser must leave the slot at its former value and not reset it to black.
    EXPECT_EQ(page->slotValue(4), 0x5063AFu);
    dlg->okButton()->click();
    // The slots do not run in the same order for the two lists: slot 3 is the untagged text colour
    // of the first list, while slot 4 is already that of the second.
    EXPECT_EQ(f.settings.crv1NoTagTxtClr, 0x0000FFu);
    EXPECT_EQ(f.settings.crv2NoTagTxtClr, 0x5063AFu);
    // The callback refers to the local `answer`, so it has to be replaced before the test ends.
    CColorsPage::SetColourChooser(previous);
}

TEST(PrefsPages, ColoursUseDefaultsAndDontUseColors) {
    PrefsFixtureLists f;
    // Two colours start away from their defaults, so the last checks can pass only if the button
    // has really put the default values back.
    f.settings.crv1FClr = f.settings.crv2NoTagTxtClr = 0x123456;
    auto dlg = BuildPreferences(prefsColors, f.target, nullptr);
    dlg->show();
    auto* page = qobject_cast<CColorsPage*>(dlg->currentPage());
    page->noColoursButton()->click();
    for (int i = 0; i < 8; ++i) {
        // Background and text slots are mirrored between the lists: text is at 1 and 3 for the
        // first and at 4 and 6 for the second.
        const bool text = i == 1 || i == 3 || i == 4 || i == 6;
        EXPECT_EQ(page->swatch(i)->colour(), text ? QColor(Qt::black) : QColor(Qt::white)) << i;
    }
    page->defaultsButton()->click();
    // The defaults are in the slots before OK is pressed, replacing the black and white from the
    // button used earlier.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(page->slotValue(i), CColorsPage::DefaultColours()[i]) << i;
    dlg->okButton()->click();
    EXPECT_EQ(f.settings.crv1FClr, 0xFFF5E7u);
    EXPECT_EQ(f.settings.crv2NoTagTxtClr, 0x5063AFu);
}

TEST(PrefsPages, CopyTagsButtonsLeaveThePromptAlone) {
    PrefsFixtureLists f;
    auto dlg = BuildPreferences(prefsCopyTags, f.target, nullptr);
    dlg->show();
    auto* page = qobject_cast<CCopyTagsPage*>(dlg->currentPage());
    ASSERT_NE(page, nullptr);
    // One character per field box, starting with box 0. The prompt box is left out because the
    // buttons must not touch it, and it is checked separately.
    auto ticks = [page] {
        std::string t;
        for (int i = 0; i < 7; ++i)
            t += page->fieldBox(i)->isChecked() ? '1' : '0';
        return t;
    };
    EXPECT_EQ(ticks(), "1111111");
    page->invertButton()->click();
    EXPECT_EQ(ticks(), "0000000");
    EXPECT_TRUE(page->promptBox()->isChecked());
    page->fieldBox(2)->click();
    page->invertButton()->click();
    // Clicking box 2 turns 0000000 into 0010000, and inverting that gives 1101111.
    EXPECT_EQ(ticks(), "1101111");
    page->removeAllButton()->click();
    EXPECT_EQ(ticks(), "0000000");
    page->selectAllButton()->click();
    EXPECT_EQ(ticks(), "1111111");
    EXPECT_TRUE(page->promptBox()->isChecked());
}

TEST(PrefsPages, CorrectCaseUseDefaultsThenCancelKeepsTheTexts) {
    PrefsFixtureLists f;
    // Both texts start different from the defaults; otherwise a Cancel that wrote the defaults
    // would go unnoticed.
    f.settings.casesymbols = "()";
    f.settings.lowerwords = "of";
    // Cancel has to come first. The second round again expects "()" when the page opens, which
    // holds only if the cancelled round left the settings alone.
    for (bool ok : {false, true}) {
        auto dlg = BuildPreferences(prefsCorrectCase, f.target, nullptr);
        dlg->show();
        auto* page = qobject_cast<CCorrectCasePage*>(dlg->currentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->edit(0)->text(), "()");
        page->defaultsButton()->click();
        // Box 0 holds the case symbols and box 3 the lower-case words. The button changes the
        // boxes at once, but the settings only follow with OK.
        EXPECT_EQ(page->edit(0)->text().toStdString(), kDefaultCaseSymbols);
        EXPECT_EQ(page->edit(3)->text().toStdString(), kDefaultLowerWords);
        (ok ? dlg->okButton() : dlg->cancelButton())->click();
        if (!ok) {
            EXPECT_EQ(f.settings.casesymbols, "()");
            EXPECT_EQ(f.settings.lowerwords, "of");
        }
    }
    EXPECT_EQ(f.settings.casesymbols, kDefaultCaseSymbols);
    EXPECT_EQ(f.settings.lowerwords, kDefaultLowerWords);
}

} // namespace
} // namespace tavrin::test
