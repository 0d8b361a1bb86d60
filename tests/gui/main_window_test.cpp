// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "gui_fixture.h"
#include "support/interrupted_write.h"
#include "ui/id3v2_list_dlg.h"
#include "ui/lyrics_dlg.h"
#include "ui/mpeg_info_dlg.h"
#include "ui/open_dlg.h"

namespace tavrin::test {
namespace {

using MainWindow = GuiTest;

// Three MP3 files lie directly in the folder, written out of name order, with mixed case in names
// and extension and one without a tag. notes.txt must never be listed, and sub/d.mp3 belongs in
// the list only when subfolders are read. So a plain load gives 3 rows and a recursive one 4.
std::vector<TrackSpec> SmallFolder() {
    return {
        {"b.mp3", Id3v1Spec{.title = "T1", .artist = "Beta", .album = "X", .track = 2}},
        {"A.mp3", Id3v1Spec{.title = "T2", .artist = "alpha", .album = "Y", .track = 10}, 5},
        {"c.Mp3", std::nullopt},
        {"notes.txt", std::nullopt},
        {"sub/d.mp3", Id3v1Spec{.title = "Deep"}},
    };
}

TEST_F(MainWindow, OpensWithItsCaptionControlsAndEmptyLists) {
    CMainDlg& w = open();
    EXPECT_EQ(w.windowTitle(), "Tavrin");
    EXPECT_GE(w.minimumWidth(), 767);
    EXPECT_GE(w.minimumHeight(), 576);
    QTabWidget* tabs = w.tabControl();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "ID3v1.1");
    EXPECT_EQ(tabs->tabText(1), "ID3v2.x");
    EXPECT_EQ(tabs->tabText(2), "Lyrics");
    EXPECT_EQ(tabs->tabText(3), "Picture");
    // The controls carry their number as object name, so findChild looks them up by "1065" and the
    // like.
    EXPECT_EQ(w.findChild<QToolButton*>("1065")->text(), "Add Files");
    EXPECT_EQ(w.findChild<QPushButton*>("1052")->text(), "Write Tags");
    EXPECT_EQ(w.findChild<QPushButton*>("1051")->text(), "Exit");
    EXPECT_EQ(w.statusText(), "Status:");
    EXPECT_EQ(w.percentLabel()->text(), "0%");
    EXPECT_EQ(w.v1Page()->rowCount(), 0);
    EXPECT_TRUE(w.v1Page()->isVisible());
    EXPECT_FALSE(w.v2Page()->isVisible());
    // The MPEG panel before any row: empty, the version line too.
    EXPECT_EQ(w.mpegPanel()->valueLabel(1038)->text(), "");
    EXPECT_EQ(w.mpegPanel()->valueLabel(1048)->text(), "");
    // The stored formats fill the drop-down lists; unticked boxes leave them disabled.
    EXPECT_EQ(w.filenameFormatList()->currentText(), "<Artist> - <Title>");
    EXPECT_FALSE(w.filenameFormatList()->isEnabled());
    EXPECT_FALSE(w.useFilenameFormatBox()->isChecked());
}

TEST_F(MainWindow, MenuItemsAndKeysAsTheCommandTableSays) {
    CMainDlg& w = open();
    struct Item {
        int id;
        const char* text;
        const char* key; // first key, "" for none
        bool enabled;
    } items[] = {
        {cmdOpenDirectory, "&Open Directory...\tCtrl+O", "Ctrl+O", true},
        {cmdPlay, "&Play\tCtrl+Enter", "Ctrl+Return", true},
        {cmdOpenFileLocation, "Open File &Location\tCtrl+L", "Ctrl+L", true},
        {cmdRenameFile, "&Rename File\tF2 or Ctrl+R", "F2", true},
        {cmdDeleteFile, "&Delete File\tF9", "F9", true},
        {cmdExit, "&Exit\tCtrl+Q", "Ctrl+Q", true},
        {cmdWriteTags, "&Write Tags\tF3 or Ctrl+W", "F3", true},
        {cmdRemoveTags, "Re&move Tags\tCtrl+Del", "Ctrl+Del", true},
        {cmdCorrectCaseFields, "Correct &Case", "", true},
        {cmdEmptyFields, "&Empty", "", true},
        {cmdSelectAllFields, "Select &All Fields", "", true},
        {cmdSelectNoFields, "Select &None of the Fields", "", true},
        {cmdInvertFieldSelection, "&Invert Field Selection", "", true},
        {cmdSelectAllFiles, "Select All Files\tCtrl+A", "Ctrl+A", true},
        {cmdInvertSelection, "Invert Selection\tCtrl+I", "Ctrl+I", true},
        {cmdTabV1, "ID3v&1.1\tCtrl+1", "Ctrl+1", true},
        {cmdTabV2, "ID3v&2.x\tCtrl+2", "Ctrl+2", true},
        {cmdTabLyrics, "&Lyrics\tCtrl+3", "Ctrl+3", true},
        {cmdTabPicture, "&Picture\tCtrl+4", "Ctrl+4", true},
        {cmdSwitchFocus, "Switch Window Focus\tF4", "F4", true},
        {cmdRefresh, "&Refresh\tF5", "F5", true},
        {cmdCopyV1ToV2, "Copy ID3v1.1----> ID3v&2.x\tF6", "F6", true},
        {cmdCopyV2ToV1, "Copy ID3v&1.1<---- ID3v2.x\tF7", "F7", true},
        {cmdSynchronize, "&Synchronize Tags\tF8", "F8", true},
        {cmdCleanFilenames, "Clean File&names\tCtrl+N", "Ctrl+N", true},
        {cmdCorrectCaseOfTags, "Correct Case of &Tags\tCtrl+T", "Ctrl+T", true},
        {cmdCleanV1Tags, "Clean ID3v1.1 Tags\tCtrl+K", "Ctrl+K", true},
        {cmdVisitWebPage, "Visit Tavrin's &Web Page", "", true},
        {cmdPreferences, "Pre&ferences...\tCtrl+,", "Ctrl+,", true},
        {cmdRemoveNonId3, "Remove All &Non-ID3 Tags\tCtrl+Shift+Del", "Ctrl+Shift+Del", true},
        {cmdEnqueue, "En&queue\tCtrl+E", "Ctrl+E", true},
        {cmdFind, "&Find\tCtrl+F", "Ctrl+F", true},
        {cmdHelp, "Help &Contents\tF1", "F1", true},
        {cmdHelpCommandLine, "&Command-Line Help", "", true},
    };
    for (const Item& item : items) {
        QAction* action = w.commandAction(item.id);
        ASSERT_NE(action, nullptr) << item.id;
        EXPECT_EQ(action->text().toStdString(), item.text) << item.id;
        std::string key = action->shortcut().toString(QKeySequence::PortableText).toStdString();
        EXPECT_EQ(key, item.key) << item.id;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.id;
        // Window-wide: the keys work whichever control has the focus.
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut) << item.id;
    }
    // Ctrl with the keypad digits chooses the tabs too.
    EXPECT_TRUE(w.commandAction(cmdTabV2)->shortcuts().contains(
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_2))));

    // A command without a handler is disabled; a handler connected later enables the item,
    // its button and its context-menu item.
    w.setCommandHandler(cmdWriteTags, nullptr);
    EXPECT_FALSE(w.commandAction(cmdWriteTags)->isEnabled());
    EXPECT_FALSE(w.findChild<QPushButton*>("1052")->isEnabled());
    EXPECT_FALSE(w.listCommandAvailable(cmdListWriteTags));
    bool ran = false;
    w.setCommandHandler(cmdWriteTags, [&] { ran = true; });
    EXPECT_TRUE(w.commandAction(cmdWriteTags)->isEnabled());
    EXPECT_TRUE(w.findChild<QPushButton*>("1052")->isEnabled());
    EXPECT_TRUE(w.listCommandAvailable(cmdListWriteTags));
    w.runListCommand(*w.v1Page(), cmdListWriteTags);
    EXPECT_TRUE(ran);
}

TEST_F(MainWindow, AddFilesLoadsTheFolderSortedByName) {
    WriteTracks(dir, SmallFolder());
    open();
    load(dir.path());
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"A.mp3", "b.mp3", "c.Mp3"}));
    EXPECT_EQ(column(ListId::v2), (std::vector<std::string>{"A.mp3", "b.mp3", "c.Mp3"}));
    // The artists come out in the order of the file names: "alpha" is first because it belongs to
    // A.mp3. The untagged c.Mp3 gives an empty cell, not a missing row.
    EXPECT_EQ(column(ListId::v1, colArtist), (std::vector<std::string>{"alpha", "Beta", ""}));
    EXPECT_EQ(column(ListId::v1, colTagInfo),
              (std::vector<std::string>{"ID3v1.1 Tag", "ID3v1.1 Tag", "No ID3v1.1 Tag"}));
    // No operation has run on the files yet: their Status is empty.
    EXPECT_EQ(column(ListId::v1, colV1Status), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(win->statusText(), "Status: 3 Files");
    EXPECT_EQ(win->workingFolder, dir.path());
    EXPECT_TRUE(win->ready);
    EXPECT_FALSE(win->loading);
    EXPECT_EQ(win->v1Page()->sortColumn, colFileName);

    // With recursion the subfolder's file comes in too; a trailing '/' is dropped.
    load(dir.path() + "//", true);
    // A new load replaces the old rows: the list has 4 entries, not 3 + 4 = 7.
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"A.mp3", "b.mp3", "c.Mp3", "d.mp3"}));
    EXPECT_EQ(win->workingFolder, dir.path());
    EXPECT_EQ(win->statusText(), "Status: 4 Files");
}

TEST_F(MainWindow, ALoadPutsBackARecoveryCopyAndTellsOfOneItLeaves) {
    const std::vector<std::string> paths =
        WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "Kept"}}, {"b.mp3", Id3v1Spec{}}});
    const Bytes original = ReadFileBytes(paths[0]);
    // A write to a.mp3 stopped half way; beside b.mp3 a copy that proves nothing.
    ASSERT_TRUE(InterruptRewrite(paths[0], Bytes(20000, 0xAA), 1));
    WriteFileText(dir.file(".b.mp3.tavrin-recovery"), "TAVRIN-RECOVERY1 of an earlier version");
    open();
    load(dir.path());
    EXPECT_EQ(ReadFileBytes(paths[0]), original);
    EXPECT_EQ(column(ListId::v1, colTitle), (std::vector<std::string>{"Kept", ""}));
    EXPECT_EQ(win->statusText(), "Status: 2 Files; 1 restored from recovery copies; 1 recovery "
                                 "copies could not be restored");
    ASSERT_EQ(notes.notices.size(), 1u);
    EXPECT_EQ(notes.notices[0].kind, NoticeKind::error);
    EXPECT_EQ(notes.notices[0].text,
              "A recovery copy for " + paths[1] +
                  " does not match the file and was left as it is: it was made by an earlier "
                  "version of Tavrin and records nothing that shows the file is still as the "
                  "interrupted write left it");
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{".b.mp3.tavrin-recovery", "a.mp3", "b.mp3"}));
}

TEST_F(MainWindow, ACommandLineFolderIsLoadedForThisRunOnly) {
    WriteTracks(dir, SmallFolder());
    std::string stored = dir.mkdir("stored");
    open("[OpenDlg]\nInitialPath=" + stored + "\n");
    // A stored InitialPath sets the working folder but does not by itself ask for a load at start.
    EXPECT_FALSE(win->autoLoadWanted());
    EXPECT_EQ(win->workingFolder, stored);
    win->setCommandLineFolder(dir.path());
    EXPECT_TRUE(win->autoLoadWanted());
    // refresh reads the folder from the command line here, not the stored one, which has no files
    // in it.
    win->refresh();
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"A.mp3", "b.mp3", "c.Mp3"}));
    win->exitProgram();
    // Leaving the program writes the settings. The path in them must still be the stored one, or a
    // single run with a folder argument would change the user's start folder.
    EXPECT_NE(ReadFileText(settingsPath()).find("InitialPath=" + stored), std::string::npos);

    // "bAutoLoad" asks for the stored folder at start.
    win.reset();
    open("[Preferences]\nbAutoLoad=1\n");
    EXPECT_TRUE(win->autoLoadWanted());
}

TEST_F(MainWindow, CancelledPickerAndRefreshWhileBusyChangeNothing) {
    WriteTracks(dir, SmallFolder());
    open();
    load(dir.path());
    // Returning false means Cancel. The dialog's fields are changed before that, so the checks
    // below can tell whether a cancelled choice still reached the window: recurse must stay false
    // and filterIndex 1.
    win->pickFolder = [](COpenDlg& dlg) {
        dlg.recurse = true;
        dlg.filterIndex = 2;
        return false;
    };
    win->addFiles();
    EXPECT_EQ(win->v1Page()->rowCount(), 3);
    EXPECT_FALSE(win->recurse);
    EXPECT_EQ(win->filterIndex, 1);
    EXPECT_TRUE(win->ready);

    // Refresh does nothing while another command runs.
    win->ready = false;
    // The file is deleted while `ready` is false so that the row count shows whether the folder
    // was read: 3 rows mean it was not, 2 that it was.
    std::filesystem::remove(dir.file("b.mp3"));
    win->refresh();
    EXPECT_EQ(win->v1Page()->rowCount(), 3);
    win->ready = true;
    win->refresh();
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"A.mp3", "c.Mp3"}));
}

TEST_F(MainWindow, ProgressRunShowsCountsAndPercent) {
    CMainDlg& w = open();
    w.beginProgress(3, "Reading");
    EXPECT_EQ(w.statusText(), "Status:");
    EXPECT_EQ(w.percentLabel()->text(), "0%");
    EXPECT_EQ(w.progressBar()->value(), 0);
    EXPECT_EQ(w.progressBar()->maximum(), 3);
    w.stepProgress();
    EXPECT_EQ(w.statusText(), "Status: Reading 1 of 3 Files");
    // 1 of 3 is 33.3 percent, shown as a whole number.
    EXPECT_EQ(w.percentLabel()->text(), "33%");
    EXPECT_EQ(w.progressBar()->value(), 1);
    w.stepProgress();
    w.stepProgress();
    // The last step empties the bar and the percentage, but the status text keeps the final count.
    // A caller that wants another text there has to set it afterwards.
    EXPECT_EQ(w.statusText(), "Status: Reading 3 of 3 Files");
    EXPECT_EQ(w.percentLabel()->text(), "");
    EXPECT_EQ(w.progressBar()->value(), 0);

    // Far more files than a 16-bit range holds still count right.
    w.beginProgress(100000, "Reading");
    for (int i = 0; i < 70000; ++i)
        w.stepProgress();
    // 70000 is beyond both 32767 and 65535. A 16-bit count would have wrapped to 70000 - 65536 =
    // 4464 and shown 4% instead of 70%.
    EXPECT_EQ(w.percentLabel()->text(), "70%");
    EXPECT_EQ(w.progressBar()->value(), 70000);

    // No total: no percentage.
    w.beginProgress(0, "Reading");
    w.stepProgress();
    // The step is still counted in the text, while the percentage stays at the "0%" set by
    // beginProgress: with a total of 0 there is nothing to divide by.
    EXPECT_EQ(w.statusText(), "Status: Reading 1 of 0 Files");
    EXPECT_EQ(w.percentLabel()->text(), "0%");
}

TEST_F(MainWindow, CancelDuringLoadKeepsTheRowsReadSoFar) {
    std::vector<TrackSpec> tracks;
    for (int i = 0; i < 8; ++i)
        tracks.push_back({"f" + std::to_string(i) + ".mp3", Id3v1Spec{.title = "x"}});
    WriteTracks(dir, tracks);
    open();
    // The hook runs again for later entries, so this flag makes sure the window is closed once.
    bool closed = false;
    win->onScanEntry = [&] {
        // Waiting for 3 of the 8 files leaves some rows read and some still to come. The checks
        // below ask for a count between 0 and 8 and not an exact one, so they don't depend on how
        // soon the load notices the request.
        if (!closed && win->catalogue().count >= 3) {
            closed = true;
            win->close(); // the close box during the load: the cancel action
        }
    };
    load(dir.path());
    EXPECT_TRUE(win->isVisible()); // a running load keeps the window open
    int rows = win->v1Page()->rowCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 8);
    // The catalogue and both lists must agree after the cut, with no entry that has a row in one
    // list and not in the other.
    EXPECT_EQ(win->catalogue().count, rows);
    EXPECT_EQ(win->v2Page()->rowCount(), rows);
    EXPECT_EQ(win->statusText().toStdString(), "Status: " + std::to_string(rows) + " Files");
    EXPECT_TRUE(std::filesystem::exists(settingsPath())); // saved as at the end
    EXPECT_TRUE(win->ready);
    // The request belongs to the load that was stopped and must not be left over for the next one.
    EXPECT_FALSE(win->stopRequested);
    for (const std::string& name : column(ListId::v1))
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;

    // Without a load the cancel action closes the window.
    win->onScanEntry = nullptr;
    win->cancelAction();
    EXPECT_FALSE(win->isVisible());
}

TEST_F(MainWindow, ExitDuringLoadStopsItAndEndsTheProgram) {
    std::vector<TrackSpec> tracks;
    for (int i = 0; i < 6; ++i)
        tracks.push_back({"f" + std::to_string(i) + ".mp3"});
    WriteTracks(dir, tracks);
    open();
    int entries = 0;
    win->onScanEntry = [&] {
        // The comparison is with exactly 2, so exitProgram runs once even if the hook is called
        // again while the load winds down.
        if (++entries == 2)
            win->exitProgram();
    };
    load(dir.path());
    // load returns normally although the program was told to exit from inside it. The fixture
    // still owns the window object, which is why its catalogue can be read after the window is
    // hidden.
    EXPECT_FALSE(win->isVisible());
    EXPECT_LT(win->catalogue().count, 6);
    EXPECT_TRUE(std::filesystem::exists(settingsPath()));
}

TEST_F(MainWindow, EscOnAWindowControlClosesButNotInAPage) {
    WriteTracks(dir, SmallFolder());
    open();
    load(dir.path());
    // keyClick sends the key straight to the given widget, so no focus has to be set. The three
    // places where Esc must do nothing come first, because the Esc on the button further down
    // hides the window.
    QTest::keyClick(win->v1Page()->view(), Qt::Key_Escape);
    QTest::keyClick(win->tabPage(0), Qt::Key_Escape);
    QTest::keyClick(win->mpegPanel(), Qt::Key_Escape);
    EXPECT_TRUE(win->isVisible());
    // Return on the same button leaves the window open, which shows that it is Esc, and not just
    // any key there, that closes it.
    QTest::keyClick(win->findChild<QToolButton*>("1065"), Qt::Key_Return);
    EXPECT_TRUE(win->isVisible());
    QTest::keyClick(win->findChild<QToolButton*>("1065"), Qt::Key_Escape);
    EXPECT_FALSE(win->isVisible());
    EXPECT_TRUE(std::filesystem::exists(settingsPath()));
}

TEST_F(MainWindow, SettingsChooseTabColumnsAndFormatsAndAreWrittenBack) {
    open("[CurrentTab]\nnTab=2\n"
         "[CustomFormat]\nCFChk=1\nFFlistcount=2\nFF0=<Artist> - <Title>\nFF1=<Track> <Title>\n"
         "FilenameFormat=<Track> <Title>\n"
         "[ID3v1ColOrder]\nColOrder=22,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,\n"
         "[ID3v1ColWidth]\nColWidth=50,0,70,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,\n"
         "[ID3v2ColOrder]\nColOrder=0,1,2,\n");
    // Tab 2 is the Lyrics tab. It has no list of its own: the ID3v2 list is shown with it, in view
    // mode 2.
    EXPECT_EQ(win->currentTab, 2);
    EXPECT_TRUE(win->v2Page()->isVisible());
    EXPECT_EQ(win->v2Page()->viewMode, 2);
    EXPECT_TRUE(win->useFilenameFormatBox()->isChecked());
    EXPECT_TRUE(win->filenameFormatList()->isEnabled());
    // FFlistcount=2 brings in FF0 and FF1, and FilenameFormat picks the current one, here the
    // second. CFChk=1 ticks the box, which is what enables the list.
    EXPECT_EQ(win->filenameFormatList()->count(), 2);
    EXPECT_EQ(win->filenameFormatList()->currentText(), "<Track> <Title>");

    // displayOrder goes by place on the screen and holds column numbers: the stored order starts
    // with 22, then 0, so the status column stands first and the file name second. Widths go by
    // column number instead, so 50, 0 and 70 belong to columns 0, 1 and 2 wherever they are shown.
    std::vector<int> order = win->v1Page()->displayOrder();
    EXPECT_EQ(order[0], colV1Status);
    EXPECT_EQ(order[1], colFileName);
    EXPECT_EQ(win->v1Page()->columnWidth(0), 50);
    EXPECT_EQ(win->v1Page()->columnWidth(1), 0); // width 0: hidden
    EXPECT_TRUE(win->v1Page()->view()->horizontalHeader()->isSectionHidden(1));
    EXPECT_EQ(win->v1Page()->columnWidth(2), 70);
    // An order with entries missing leaves the default: FileName, Status, Title, ...
    std::vector<int> v2Order = win->v2Page()->displayOrder();
    // The stored order for this list names just three columns, so it is not used at all. Comparing
    // the first three places is enough to tell.
    EXPECT_EQ(std::vector<int>(v2Order.begin(), v2Order.begin() + 3),
              (std::vector<int>{colFileName, colV2Status, colTitle}));

    // The settings are written on exit, so the file is read after this call.
    win->exitProgram();
    std::string ini = ReadFileText(settingsPath());
    EXPECT_NE(ini.find("ColOrder=22,0,1,2,"), std::string::npos) << ini;
    // The hidden column must be written back with width 0, or it would reappear at the next start.
    EXPECT_NE(ini.find("ColWidth=50,0,70,"), std::string::npos) << ini;
    EXPECT_NE(ini.find("nTab=2"), std::string::npos) << ini;
}

TEST_F(MainWindow, TabSwitchFollowsTheFocusedFileByPath) {
    WriteTracks(dir, {
                         {"one/Same.mp3", Id3v1Spec{.artist = "Zed"}},
                         {"two/Same.mp3", Id3v1Spec{.artist = "Abe"}},
                         {"two/Other.mp3", Id3v1Spec{.artist = "Moe"}},
                     });
    open();
    load(dir.path(), true);
    CTagListPage* v1 = win->v1Page();
    CTagListPage* v2 = win->v2Page();
    v2->sortByColumn(colFilePath);
    v2->sortByColumn(colFilePath); // descending: the lists now differ in order
    v1->sortByColumn(colArtist);
    // The rows below rest on this order: Abe is in row 0, and that is the artist of two/Same.mp3.
    ASSERT_EQ(column(ListId::v1, colArtist), (std::vector<std::string>{"Abe", "Moe", "Zed"}));
    const std::string target = dir.file("two/Same.mp3");
    v1->focusRow(0);
    ASSERT_EQ(v1->pathOfRow(v1->focusedRow), target);

    win->selectTab(1);
    EXPECT_EQ(win->currentTab, 1);
    // Stops the test if no row has the focus, before the row number is used to look up a path.
    ASSERT_GE(v2->focusedRow, 0);
    // Two files are called Same.mp3, so a match by name could land on the wrong one; the full path
    // tells them apart.
    EXPECT_EQ(v2->pathOfRow(v2->focusedRow), target);
    // The selection moves along with the focus: the row of the carried-over file is selected and
    // no other.
    EXPECT_EQ(v2->selectedRows(), std::vector<int>{v2->focusedRow});
    EXPECT_EQ(v2->pathBox()->text().toStdString(), target);

    // The other file of the same name, then back to the first tab.
    int otherRow = v2->findRowByPath(dir.file("one/Same.mp3"));
    // The focus is moved in the second list this time, to show that the way back to the first tab
    // carries the file over too and does not just restore the row focused there before.
    v2->focusRow(otherRow);
    win->runCommand(cmdTabV1);
    EXPECT_EQ(win->currentTab, 0);
    EXPECT_EQ(v1->pathOfRow(v1->focusedRow), dir.file("one/Same.mp3"));
    // Ctrl+1 on the first tab keeps the same file.
    win->runCommand(cmdTabV1);
    EXPECT_EQ(v1->pathOfRow(v1->focusedRow), dir.file("one/Same.mp3"));
    EXPECT_TRUE(v1->isVisible());
    EXPECT_FALSE(v2->isVisible());
}

TEST_F(MainWindow, CommandsOnNoSelectionSayNoItemsWereSelected) {
    WriteTracks(dir, SmallFolder());
    open();
    load(dir.path());
    // The command must meet an empty selection, whatever load left selected.
    win->v1Page()->deselectAll();
    for (int id : {cmdDeleteFile, cmdOpenFileLocation, cmdEnqueue}) {
        // Cleared in each round so that the comparison covers this command alone. It asks for
        // exactly one notice, so a second one would fail as well.
        notes.notices.clear();
        win->runCommand(id);
        EXPECT_EQ(notes.texts(), std::vector<std::string>{"No items were selected!\n"}) << id;
    }
    EXPECT_EQ(win->v1Page()->rowCount(), 3);
    // Nothing runs while another command holds `ready`.
    notes.notices.clear();
    win->ready = false;
    // Nothing is selected still, yet no notice may appear: the command has to be turned away
    // before it looks at the selection.
    win->runCommand(cmdDeleteFile);
    EXPECT_TRUE(notes.notices.empty());
    win->ready = true;
}

} // namespace
} // namespace tavrin::test

namespace tavrin::test {
namespace {

// Shortcuts are matched against the active window, so these tests need it active and not merely
// shown.
class MainWindowKeys : public GuiTest {
  protected:
    void SetUp() override {
        WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}, {"c.mp3"}});
        open();
        load(dir.path());
        QApplication::setActiveWindow(win.get());
        // Activation arrives through the event loop, so it is waited for. A failed ASSERT in SetUp
        // keeps the test body from running, where the keys would then fail for a reason that is
        // hard to see.
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }
};

TEST_F(MainWindowKeys, WindowWideKeysWorkFromAnyPage) {
    // Ctrl+3 typed in the ID3v1.1 list chooses the Lyrics tab; Ctrl+1 typed in the lyrics
    // text comes back.
    win->v1Page()->view()->setFocus();
    QTest::keyClick(win->v1Page()->view(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(win->currentTab, 2);
    QWidget* lyrics = win->lyricsPage()->lyricsEdit();
    lyrics->setFocus();
    // The text box takes typed characters itself, so this checks that Ctrl+1 still reaches the
    // window's command while the focus is in the text.
    QTest::keyClick(lyrics, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(win->currentTab, 0);
    // Ctrl+A in the list selects every file.
    win->v1Page()->view()->setFocus();
    QTest::keyClick(win->v1Page()->view(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(win->v1Page()->selectedRows().size(), 3u);
}

TEST_F(MainWindowKeys, SwitchWindowFocusMovesBetweenListAndPage) {
    // The Lyrics tab shows the ID3v2 list together with the text box, so these are the two places
    // the focus can move between.
    win->selectTab(2);
    QWidget* lyrics = win->lyricsPage()->lyricsEdit();
    QWidget* list = win->v2Page()->view();
    // Run three times: to the text, back to the list and to the text again, so that both
    // directions are seen and the command is shown to keep alternating.
    win->runCommand(cmdSwitchFocus);
    EXPECT_EQ(QApplication::focusWidget(), lyrics);
    win->runCommand(cmdSwitchFocus);
    EXPECT_EQ(QApplication::focusWidget(), list);
    win->runCommand(cmdSwitchFocus);
    EXPECT_EQ(QApplication::focusWidget(), lyrics);
}

TEST_F(MainWindowKeys, DeleteKeyInTheListDeletesTheSelectedFiles) {
    CTagListPage* v1 = win->v1Page();
    // Row 1 is b.mp3. Giving it the focus also selects it, which is why the question below speaks
    // of 1 file.
    v1->focusRow(1);
    int asked = 0;
    // Answers yes in place of the question box. The counter shows that the user is asked once;
    // without it a deletion with no question would pass unnoticed.
    win->confirm = [&](const QString& q) {
        ++asked;
        EXPECT_EQ(q, "Move 1 file to the trash?");
        return true;
    };
    QTest::keyClick(v1->view(), Qt::Key_Delete);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    // The row alone could vanish with the file still in place, so the folder is checked too.
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.mp3")));
}

} // namespace
} // namespace tavrin::test
