// SPDX-License-Identifier: GPL-3.0-or-later
// The "Custom Format Options" window: shortcut codes, placeholder boxes, the stored-format
// list and its buttons, the directory root, OK and Apply, and the main window's hand-in and
// take-back.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "catalogue/settings_store.h"
#include "support/recorders.h"
#include "ui/format_directory_prop_page.h"
#include "ui/format_filename_prop_page.h"
#include "ui/format_filerename_prop_page.h"
#include "ui/format_prop_sheet.h"

namespace tavrin::test {
namespace {

// Gives the entries from top to bottom, so one comparison checks both what the list holds and its
// order.
QStringList entriesOf(const QListWidget* list) {
    QStringList out;
    for (int r = 0; r < list->count(); ++r)
        out << list->item(r)->text();
    return out;
}

// Reads the selection and not the current row, because a QListWidget can have a current row that
// is not selected. The result is -1 when nothing is selected, otherwise the row of the first
// selected item.
int selectedRow(const QListWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
}

// The notifier stands before the sheet because the sheet's constructor takes it. Members are built
// in this order and destroyed in reverse, so the notifier outlives the window that reports to it.
struct Sheet {
    RecordingNotifier notifier;
    Settings settings;
    CFormatPropSheet sheet{QStringLiteral("Custom Format Options"), notifier};

    // The callback changes the settings before they are handed to the sheet, so a test can start
    // from its own lists. An empty function tests as false and leaves the defaults.
    explicit Sheet(std::function<void(Settings&)> setUp = {}) {
        if (setUp)
            setUp(settings);
        LoadFormatSheet(sheet, settings);
        sheet.show();
    }
    CFilenamePropPage& fn() { return sheet.filenamePage(); }
    // Shows the second tab first, because the page has no controls until it is shown. The tab
    // stays current afterwards, so a test that needs this page untouched must not call dir().
    CDirectoryPropPage& dir() {
        sheet.tabs()->setCurrentIndex(1);
        return sheet.directoryPage();
    }
};

TEST(FormatSheet, PagesInOrderAndTheFilenamePageShownFirst) {
    Sheet s;
    EXPECT_EQ(s.sheet.windowTitle(), "Custom Format Options");
    ASSERT_EQ(s.sheet.tabs()->count(), 3);
    EXPECT_EQ(s.sheet.tabs()->tabText(0), "Filename Format");
    EXPECT_EQ(s.sheet.tabs()->tabText(1), "Directory Format");
    EXPECT_EQ(s.sheet.tabs()->tabText(2), "File Rename");
    EXPECT_TRUE(s.fn().isCreated());
    // Asked through directoryPage() and not dir(), which would switch to the tab and create the
    // page just before the check.
    EXPECT_FALSE(s.sheet.directoryPage().isCreated());
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Artist> - <Title>");
    EXPECT_EQ(entriesOf(s.fn().formatList()), QStringList{"<Artist> - <Title>"});
    EXPECT_EQ(selectedRow(s.fn().formatList()), 0);
    EXPECT_TRUE(s.fn().placeholderBox(phArtist)->isChecked());
    EXPECT_TRUE(s.fn().placeholderBox(phTitle)->isChecked());
    EXPECT_FALSE(s.fn().placeholderBox(phAlbum)->isChecked());
    EXPECT_EQ(s.fn().separatorBox()->currentText(), " - ");
}

TEST(FormatSheet, TypedShortcutCodesBecomePlaceholdersAndTickTheirBoxes) {
    Sheet s;
    // The default format is already in the box. Clearing it here also has to clear the ticks, so
    // the ones checked below can come only from the typed codes.
    s.fn().emptyButton()->click();
    EXPECT_FALSE(s.fn().placeholderBox(phArtist)->isChecked());
    // The keys arrive one at a time, so the text is rewritten in the middle of typing: "*1"
    // becomes "<Artist>" before " - *2" follows. The caret has to end up behind the new
    // placeholder, or the rest would land in the wrong place.
    QTest::keyClicks(s.fn().formatEdit(), "*1 - *2");
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Artist> - <Title>");
    EXPECT_TRUE(s.fn().placeholderBox(phArtist)->isChecked());
    EXPECT_TRUE(s.fn().placeholderBox(phTitle)->isChecked());
    EXPECT_FALSE(s.fn().placeholderBox(phTrack)->isChecked());
    QTest::keyClicks(s.fn().formatEdit(), " *0*6");
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Artist> - <Title> <Ignore><Track>");
    EXPECT_TRUE(s.fn().placeholderBox(phTrack)->isChecked());
    // A pasted text with several codes: every one is replaced.
    s.fn().formatEdit()->setText("*3*3 (*4)");
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Album><Album> (<Year>)");
}

TEST(FormatSheet, DirectoryPageKnowsItsOwnCodes) {
    Sheet s;
    QLineEdit* edit = s.dir().formatEdit();
    // The page comes up with its default format in the box, which would otherwise stay in front of
    // the typed codes.
    edit->clear();
    QTest::keyClicks(edit, "*1/*7/*2");
    EXPECT_EQ(edit->text(), "<Artist>/<Genre>/*2"); // *2 is no code of this page
}

TEST(FormatSheet, BoxesInsertAndRemoveTheirPlaceholders) {
    Sheet s;
    QLineEdit* edit = s.fn().formatEdit();
    edit->setText("<Title> - <Title>");
    // Makes sure the box is ticked, so that the click below unticks it. Ticking it by code must
    // not insert another <Title>, or the text compared below would hold two.
    s.fn().placeholderBox(phTitle)->setChecked(true);
    s.fn().placeholderBox(phTitle)->click(); // unticks: the first <Title> goes
    EXPECT_EQ(edit->text(), " - <Title>");

    edit->setText("x");
    // setText() leaves the caret at the end, where an insertion would give "x<Album>". Moving it
    // to the front shows that the caret decides the place.
    edit->setCursorPosition(0);
    s.fn().placeholderBox(phAlbum)->click(); // ticks: inserted at the caret
    EXPECT_EQ(edit->text(), "<Album>x");
    // With everything selected, the inserted placeholder replaces the old text instead of being
    // added to it.
    edit->selectAll();
    s.fn().ignoreButton()->click();
    EXPECT_EQ(edit->text(), "<Ignore>");
    // The separator is free text in an editable box and need not be one of its listed entries. The
    // button inserts what the box holds when it is clicked.
    s.fn().separatorBox()->setEditText("_");
    s.fn().addSeparatorButton()->click();
    EXPECT_EQ(edit->text(), "<Ignore>_");
}

TEST(FormatSheet, StoringComparesWithoutLetterCaseAndPutsNewEntriesFirst) {
    Sheet s([](Settings& st) {
        st.ffList = {"<Title>", "<Artist> - <Title> Live"};
        st.ffSelection = 0;
        st.filenameFormat = "<Title>";
    });
    QListWidget* list = s.fn().formatList();
    // Differs from the second entry only in "live" against "Live". Storing it must select row 1
    // and keep the stored spelling, without adding a row.
    s.fn().formatEdit()->setText("<Artist> - <Title> live");
    s.fn().storeButton()->click();
    EXPECT_EQ(entriesOf(list), (QStringList{"<Title>", "<Artist> - <Title> Live"}));
    EXPECT_EQ(selectedRow(list), 1);

    // A format not in the list goes in at row 0 and is selected. The two older entries move down
    // by one and keep their order.
    s.fn().formatEdit()->setText("<Track>. <Title>");
    s.fn().storeButton()->click();
    EXPECT_EQ(entriesOf(list),
              (QStringList{"<Track>. <Title>", "<Title>", "<Artist> - <Title> Live"}));
    EXPECT_EQ(selectedRow(list), 0);
    EXPECT_TRUE(s.notifier.notices.empty());

    // Two placeholders with nothing between them cannot be told apart in a filename, so the format
    // is refused and the list keeps its three entries.
    s.fn().formatEdit()->setText("<Artist><Title>");
    s.fn().storeButton()->click();
    EXPECT_EQ(list->count(), 3);
    ASSERT_EQ(s.notifier.texts().size(), 1u); // one message naming the wrong part
    EXPECT_NE(s.notifier.texts()[0].find("nothing separates <Artist> and <Title>"),
              std::string::npos);
}

TEST(FormatSheet, ChoosingAnEntryCopiesItAndSetsTheBoxes) {
    Sheet s([](Settings& st) { st.ffList = {"<Artist> - <Title>", "<Track> <Album>"}; });
    // Setting the current row also selects it, and the page treats that as the user's choice:
    // text, ticks and pattern all follow the entry.
    s.fn().formatList()->setCurrentRow(1);
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Track> <Album>");
    EXPECT_TRUE(s.fn().placeholderBox(phTrack)->isChecked());
    EXPECT_TRUE(s.fn().placeholderBox(phAlbum)->isChecked());
    EXPECT_FALSE(s.fn().placeholderBox(phArtist)->isChecked());
    // The pattern lists the placeholders in the order of the text, so <Track> comes before
    // <Album>. The space between them is not listed.
    EXPECT_EQ(s.fn().pattern.placeholders, (std::vector<std::string>{"<Track>", "<Album>"}));
}

TEST(FormatSheet, DeletingTheOnlyEntryOfEachPage) {
    Sheet s;
    // Removing the last entry must also clear the edit box, the parsed pattern and the ticks, or
    // they would still describe a format that is gone.
    s.fn().deleteButton()->click();
    EXPECT_EQ(s.fn().formatList()->count(), 0);
    EXPECT_EQ(s.fn().formatEdit()->text(), "");
    EXPECT_TRUE(s.fn().pattern.placeholders.empty());
    EXPECT_FALSE(s.fn().placeholderBox(phArtist)->isChecked());

    CDirectoryPropPage& dir = s.dir();
    EXPECT_EQ(entriesOf(dir.formatList()), QStringList{"<Current Folder>/<Artist>/<Album>/"});
    dir.deleteButton()->click();
    // Here the list still has one row after the deletion, and it is selected, while the filename
    // page's list is left with no rows.
    EXPECT_EQ(entriesOf(dir.formatList()), QStringList{""});
    EXPECT_EQ(selectedRow(dir.formatList()), 0);
    EXPECT_TRUE(s.notifier.notices.empty());
}

TEST(FormatSheet, DeleteSelectsTheEntryAboveAndEditTakesTheEntryOut) {
    Sheet s([](Settings& st) { st.ffList = {"<Artist>", "<Title>", "<Album>"}; });
    QListWidget* list = s.fn().formatList();
    list->setCurrentRow(2);
    s.fn().deleteButton()->click();
    EXPECT_EQ(entriesOf(list), (QStringList{"<Artist>", "<Title>"}));
    EXPECT_EQ(selectedRow(list), 1);
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Title>");
    // Row 0 has no entry above it, so the selection goes to the entry that moves up into its
    // place, <Title>.
    list->setCurrentRow(0);
    s.fn().deleteButton()->click();
    EXPECT_EQ(selectedRow(list), 0);
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Title>");

    // Edit takes the entry out of the list but leaves its text in the box, ready to be changed and
    // stored again. No row is selected afterwards.
    s.fn().editButton()->click();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Title>");
    s.fn().deleteButton()->click(); // nothing selected: nothing happens
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Title>");
}

TEST(FormatSheet, MovingEntriesWrapsAround) {
    Sheet s([](Settings& st) { st.ffList = {"<Artist>", "<Title>", "<Album>"}; });
    QListWidget* list = s.fn().formatList();
    list->setCurrentRow(0);
    // Up from the first row puts the entry last and moves the others up by one. Swapping the first
    // and last entries would give <Album>, <Title>, <Artist> instead.
    s.fn().moveUpButton()->click();
    EXPECT_EQ(entriesOf(list), (QStringList{"<Title>", "<Album>", "<Artist>"}));
    EXPECT_EQ(selectedRow(list), 2);
    s.fn().moveDownButton()->click();
    EXPECT_EQ(entriesOf(list), (QStringList{"<Artist>", "<Title>", "<Album>"}));
    EXPECT_EQ(selectedRow(list), 0);
    // Away from the ends a move only swaps two neighbours, and the selection goes along with the
    // moved entry.
    s.fn().moveDownButton()->click();
    EXPECT_EQ(entriesOf(list), (QStringList{"<Title>", "<Artist>", "<Album>"}));
    EXPECT_EQ(selectedRow(list), 1);
    EXPECT_EQ(s.fn().formatEdit()->text(), "<Artist>"); // moving is no choice
}

TEST(FormatSheet, UseFolderAndCurrentFolderSwapTheRoot) {
    // One answer has no slash at its end and the other has two. Both must give a root that ends in
    // exactly one, "/music/" and "/sorted/".
    QStringList answers{"/music", "/sorted//"};
    QStringList starts;
    // The chooser is static and stays set after this test. The new one captures local variables by
    // reference, so the previous one is kept here and put back at the end.
    auto previous = CDirectoryPropPage::SetFolderChooser(
        [&](const QString& start, QWidget*) -> std::optional<QString> {
            starts << start;
            // The third click finds no answer left and gets nullopt, which stands for a cancelled
            // picker.
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        });
    Sheet s;
    CDirectoryPropPage& dir = s.dir();
    QLineEdit* edit = dir.formatEdit();
    edit->setText("<Current Folder>/<Artist>/");
    dir.useFolderButton()->click();
    EXPECT_EQ(edit->text(), "/music/<Artist>/");
    dir.useFolderButton()->click();
    EXPECT_EQ(edit->text(), "/sorted/<Artist>/");
    // The second picker opens at the root chosen by the first, "/music/". The cancelled third
    // click is not made yet, so there are two starts.
    EXPECT_EQ(starts, (QStringList{"", "/music/"}));
    dir.useFolderButton()->click(); // cancelled: nothing changes
    EXPECT_EQ(edit->text(), "/sorted/<Artist>/");
    dir.currentFolderButton()->click();
    EXPECT_EQ(edit->text(), "<Current Folder>/<Artist>/");
    EXPECT_EQ(dir.rootText, "<Current Folder>/");

    edit->setText("<Artist>/");
    edit->setCursorPosition(int(edit->text().size()));
    QTest::keyClicks(edit, "*8");
    EXPECT_EQ(edit->text(), "<Current Folder>/<Artist>/");
    dir.addSlashButton()->click();
    EXPECT_EQ(edit->text(), "<Current Folder>/<Artist>//");
    // The checks above are EXPECTs, which do not leave the test when they fail, so this line is
    // still reached.
    CDirectoryPropPage::SetFolderChooser(previous);
}

TEST(FormatSheet, OkWithAnInvalidFormatShowsTheMessageAndStaysOpen) {
    Sheet s;
    s.fn().formatEdit()->setText("<Artist");
    s.sheet.okButton()->click();
    EXPECT_TRUE(s.sheet.isVisible());
    ASSERT_EQ(s.notifier.texts().size(), 1u);
    EXPECT_EQ(
        s.notifier.texts()[0].rfind("Invalid Format \"<Artist\": \"<Artist\" has no closing", 0),
        0u);
    s.fn().formatEdit()->setText("<Artist>");
    s.sheet.okButton()->click();
    EXPECT_FALSE(s.sheet.isVisible());
    EXPECT_EQ(s.sheet.result(), QDialog::Accepted);
}

TEST(FormatSheet, InvalidDirectoryFormatKeepsTheSheetOnItsPage) {
    Sheet s;
    s.dir().formatEdit()->setText("/my:music/<Artist>");
    // Leaves the directory page, so that the return to tab 1 checked below can come only from
    // Apply finding the bad format.
    s.sheet.tabs()->setCurrentIndex(2);
    // click() does nothing on a disabled button. Enabling it by hand keeps the test independent of
    // which edits enable Apply.
    s.sheet.applyButton()->setEnabled(true);
    s.sheet.applyButton()->click();
    EXPECT_EQ(s.sheet.tabs()->currentIndex(), 1);
    EXPECT_EQ(s.notifier.notices.size(), 1u);
    EXPECT_TRUE(s.sheet.isVisible());
}

TEST(FormatSheet, OkTakesBackListsSelectionsAndRenameOptions) {
    Sheet s([](Settings& st) {
        st.dfList = {"<Current Folder>/<Artist>/<Album>/", "/music/<Genre>/"};
        st.dfSelection = 1;
        st.dirFormat = "/music/<Genre>/";
    });
    s.fn().formatEdit()->setText("<Track> - <Title>");
    s.fn().storeButton()->click();
    CFilerenamePropPage& rename = s.sheet.renamePage();
    s.sheet.tabs()->setCurrentIndex(2);
    EXPECT_FALSE(rename.zeros1to9Edit()->isEnabled());
    rename.leadingZerosBox()->click();
    EXPECT_TRUE(rename.zeros1to9Edit()->isEnabled());
    // The length limit holds for text set by code as well as for typed text, so five zeros are cut
    // to three.
    rename.zeros1to9Edit()->setText("00000");
    EXPECT_EQ(rename.zeros1to9Edit()->text(), "000"); // at most 3 characters
    rename.bitrateBox()->click();
    s.sheet.okButton()->click();
    ASSERT_EQ(s.sheet.result(), QDialog::Accepted);

    // The results go into a copy, so s.settings still holds what was loaded and can be compared
    // with it below.
    Settings after = s.settings;
    TakeFormatSheet(s.sheet, after);
    EXPECT_EQ(after.filenameFormat, "<Track> - <Title>");
    EXPECT_EQ(after.ffList, (std::vector<std::string>{"<Track> - <Title>", "<Artist> - <Title>"}));
    EXPECT_EQ(after.ffSelection, 0);
    EXPECT_EQ(after.bUseLZero, 1);
    EXPECT_EQ(after.leadzero1, "000");
    EXPECT_EQ(after.bappendbit, 1);
    EXPECT_EQ(after.bappendmode, 0);
    // The directory page was never shown: its values come back as they went in.
    EXPECT_EQ(after.dirFormat, "/music/<Genre>/");
    EXPECT_EQ(after.dfList, s.settings.dfList);
    EXPECT_EQ(after.dfSelection, 1);
}

TEST(FormatSheet, AGenrePlaceholderCannotBeTickedAndSaysSo) {
    Sheet s([](Settings& st) {
        st.filenameFormat = "<Genre> - <Title>";
        st.ffList = {"<Genre> - <Title>"};
    });
    // The message is already there once the sheet is built and shown, without a click. The
    // placeholder without a box must not stop the others from being ticked.
    EXPECT_EQ(s.notifier.texts(),
              std::vector<std::string>{"Error setting checks for filename format"});
    EXPECT_TRUE(s.fn().placeholderBox(phTitle)->isChecked());
}

} // namespace
} // namespace tavrin::test
