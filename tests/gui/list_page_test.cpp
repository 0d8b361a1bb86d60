// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "gui_fixture.h"
#include "ui/desktop_shell.h"
#include "ui/mpeg_info_dlg.h"
#include "ui/tag_list_page.h"

namespace tavrin::test {
namespace {

using ListPage = GuiTest;

// Files whose keys sort differently by each column under test. Sizes: 465,500, 442,565,
// 2,288 and 10,553 bytes ("10,553" would come first by text). Lengths from the average
// bitrate of the Xing frame count: 01:02:04 and 59:00, which sort by text.
std::vector<TrackSpec> SortFolder() {
    // Only c.mp3 is built from this frame, so its Frequency text differs from the "44100 Hz" of
    // the other files.
    FrameSpec mpeg25;
    mpeg25.version = MpegVersion::v25;
    mpeg25.frequencyIndex = 2; // 8000 Hz
    return {
        {"a.mp3",
         Id3v1Spec{.title = "b", .artist = "Same", .album = "Alb", .track = 10},
         1116,
         {},
         XingSpec{.frames = 142000}},
        {"b.mp3",
         Id3v1Spec{.title = "a", .artist = "Same", .album = "Alb", .track = 2},
         1061,
         {},
         XingSpec{.frames = 135000}},
        {"c.mp3", Id3v1Spec{.title = "z", .artist = "same", .album = "Alb", .track = 1}, 3, mpeg25},
        {"d.mp3", Id3v1Spec{.title = "q", .artist = "Other", .album = "Zed", .track = 3}, 25},
    };
}

TEST_F(ListPage, HeaderClicksSortAndKeepTheFocusedFile) {
    WriteTracks(dir, SortFolder());
    open();
    load(dir.path());
    CTagListPage* page = win->v1Page();
    page->focusRow(1); // b.mp3
    ASSERT_EQ(page->cell(page->focusedRow, colFileName), "b.mp3");

    // Tracks 1, 2 and 10 of album "Alb" belong to c, b and a. Compared as text, "10" would come
    // before "2" and put a.mp3 ahead of b.mp3.
    struct Case {
        int column;
        std::vector<std::string> names;
    } cases[] = {
        // Artist, then album, then title; letter case ignored.
        {colArtist, {"d.mp3", "b.mp3", "a.mp3", "c.mp3"}},
        // Album, then the track as a number (2 before 10).
        {colAlbum, {"c.mp3", "b.mp3", "a.mp3", "d.mp3"}},
        // File size as a number, separators ignored.
        {colFileSize, {"c.mp3", "d.mp3", "b.mp3", "a.mp3"}},
    };
    // Each case sorts by another column than the one before, so each sort starts ascending.
    // Sorting by the same column twice turns the order round, as checked below.
    for (const Case& c : cases) {
        page->sortByColumn(c.column);
        EXPECT_EQ(column(ListId::v1), c.names) << c.column;
        EXPECT_TRUE(page->sortAscending);
        ASSERT_GE(page->focusedRow, 0);
        // b.mp3 is at row 1 after the first two sorts and at row 2 after the sort by size. The
        // last case therefore shows that the focus follows the file and not the row number.
        EXPECT_EQ(page->cell(page->focusedRow, colFileName), "b.mp3") << c.column;
        EXPECT_EQ(page->selectedRows(), std::vector<int>{page->focusedRow});
    }
    // The same header again: descending.
    page->sortByColumn(colFileSize);
    EXPECT_FALSE(page->sortAscending);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "d.mp3", "c.mp3"}));
    EXPECT_EQ(page->cell(page->focusedRow, colFileName), "b.mp3");

    // Length and Frequency sort by their texts.
    page->sortByColumn(colLength);
    // Kept in a variable because column() returns a new vector at each call, and begin() and end()
    // must come from the same one.
    std::vector<std::string> lengths = column(ListId::v1, colLength);
    EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end())) << lengths[0] << " " << lengths[3];
    EXPECT_EQ(page->cell(0, colLength), "00:00");  // c.mp3 and d.mp3 are short
    EXPECT_EQ(page->cell(2, colFileName), "a.mp3") // 01:02:05 before 59:00
        << lengths[0] << "|" << lengths[1] << "|" << lengths[2] << "|" << lengths[3];
    EXPECT_EQ(page->cell(3, colFileName), "b.mp3");
    page->sortByColumn(colFrequency);
    EXPECT_EQ(page->cell(3, colFileName), "c.mp3"); // "8000 Hz" after "44100 Hz"
    EXPECT_EQ(page->cell(3, colFrequency), "8000 Hz");

    // The other list is not touched.
    EXPECT_EQ(column(ListId::v2), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
}

// Sorting an empty list must still record the column and direction and leave pageReady set. With
// no focused file to find again, the focus stays at -1.
TEST_F(ListPage, SortWithoutFocusedFileLeavesNoSelection) {
    open();
    CTagListPage* page = win->v1Page();
    page->sortByColumn(colTitle);
    EXPECT_EQ(page->sortColumn, colTitle);
    EXPECT_TRUE(page->sortAscending);
    EXPECT_TRUE(page->pageReady);
    EXPECT_EQ(page->focusedRow, -1);
}

// While a load or a batch holds the pages (pageReady false), the page's own commands keep
// them held: each puts back the value it found, never "ready" on its own.
TEST_F(ListPage, CommandsLeaveAHeldPageHeld) {
    WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}, {"c.mp3"}});
    open();
    load(dir.path());
    CTagListPage* page = win->v1Page();
    CTagListPage* other = win->v2Page();
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"sortByColumn", [&] { page->sortByColumn(colTitle); }},
        {"resort", [&] { page->resort(); }},
        {"selectAllItems", [&] { page->selectAllItems(); }},
        {"invertSelection", [&] { page->invertSelection(); }},
        {"deselectAll", [&] { page->deselectAll(); }},
        {"focusRow", [&] { page->focusRow(1); }},
        {"selectFiles",
         [&] {
             page->selectFiles({page->pathOfRow(0), page->pathOfRow(2)});
         }},
        {"setRowCount", [&] { page->setRowCount(page->rowCount()); }},
        {"RenameInList", [&] { page->RenameInList(0, "renamed.mp3"); }},
    };
    for (const Case& c : cases) {
        page->pageReady = false;
        other->pageReady = false;
        c.run();
        EXPECT_FALSE(page->pageReady) << c.name;
        EXPECT_FALSE(other->pageReady) << c.name;
    }
    // And a ready page is ready again after each.
    for (const Case& c : cases) {
        page->pageReady = true;
        other->pageReady = true;
        c.run();
        EXPECT_TRUE(page->pageReady) << c.name;
        EXPECT_TRUE(other->pageReady) << c.name;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("renamed.mp3")));
}

TEST_F(ListPage, RowColoursComeFromTheSettings) {
    WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}, {"c.mp3", std::nullopt}, {"d.mp3"}});
    // The first pair of colours shows on row 0 but not on rows 1 and 3. The NoTag pair is for rows
    // without a tag, here c.mp3 at row 2.
    open("[Preferences]\ncrv1FClr=0000ff\ncrv1FTxtClr=00ff00\ncrv1NoTagClr=ff0000\n"
         "crv1NoTagTxtClr=00ffff\n");
    load(dir.path());
    CTrackListModel* model = win->v1Page()->model();
    // A role without a value would convert to an invalid QColor, which is not equal to white or
    // black. The plain rows must therefore return their colours too.
    auto background = [&](int row) {
        return model->data(model->index(row, 1), Qt::BackgroundRole).value<QColor>();
    };
    auto text = [&](int row) {
        return model->data(model->index(row, 1), Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(background(0), QColor(255, 0, 0)); // 0x0000ff: red in the low byte
    EXPECT_EQ(text(0), QColor(0, 255, 0));
    EXPECT_EQ(background(1), QColor(Qt::white));
    EXPECT_EQ(text(1), QColor(Qt::black));
    // Row 2 would be red as an even row, but the missing tag decides. ff0000 has its ff in the
    // high byte, which is blue here.
    EXPECT_EQ(background(2), QColor(0, 0, 255)); // untagged, on an even row
    // 00ffff sets the two lower bytes, red and green, which together give yellow.
    EXPECT_EQ(text(2), QColor(255, 255, 0));
    EXPECT_EQ(background(3), QColor(Qt::white));
    // The ID3v2.x list keeps its defaults: every file there is untagged.
    CTrackListModel* v2 = win->v2Page()->model();
    EXPECT_EQ(v2->data(v2->index(1, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(0xe8, 0xe8, 0xe8));
    EXPECT_EQ(v2->data(v2->index(1, 0), Qt::ForegroundRole).value<QColor>(),
              QColor(0xaf, 0x63, 0x50));
}

TEST_F(ListPage, TypeAheadFindsTheNextNameAndWraps) {
    WriteTracks(dir, {{"apple.mp3"}, {"Banana.mp3"}, {"berry.mp3"}, {"cherry.mp3"}});
    open();
    load(dir.path());
    CTagListPage* page = win->v1Page();
    // Letters typed within 200 ms of each other form one search text. The waits of 300 ms below
    // are longer, so the next letter starts a new search.
    QApplication::setKeyboardInputInterval(200);
    page->focusRow(0);
    // The search ignores letter case: from apple.mp3, "b" finds Banana.mp3 as the next match.
    page->view()->keyboardSearch("b");
    EXPECT_EQ(page->cell(page->focusedRow, colFileName), "Banana.mp3");
    page->view()->keyboardSearch("e"); // typed at once: "be"
    EXPECT_EQ(page->cell(page->focusedRow, colFileName), "berry.mp3");
    // Without this pause the next letter would extend the search to "beA", which matches no name.
    QTest::qWait(300);
    page->view()->keyboardSearch("A"); // from the last rows back to the start
    EXPECT_EQ(page->cell(page->focusedRow, colFileName), "apple.mp3");
    QTest::qWait(300);
    // No name starts with "z", so the focus and the path box have to stay on apple.mp3.
    page->view()->keyboardSearch("z");
    EXPECT_EQ(page->cell(page->focusedRow, colFileName), "apple.mp3");
    EXPECT_EQ(page->pathBox()->text().toStdString(), dir.file("apple.mp3"));
}

TEST_F(ListPage, DeleteFileRemovesExactlyTheSelectedRowsFromBothLists) {
    // The artists run against the names: a.mp3 gets "z", b.mp3 gets "y", and so on down to "t" for
    // g.mp3.
    std::vector<TrackSpec> tracks;
    for (char c = 'a'; c <= 'g'; ++c)
        tracks.push_back(
            {std::string(1, c) + ".mp3", Id3v1Spec{.artist = std::string(1, 'z' - (c - 'a'))}});
    WriteTracks(dir, tracks);
    open();
    load(dir.path());
    CTagListPage* v1 = win->v1Page();
    // Sorted by artist, this list runs from g.mp3 to a.mp3. Its row 2 is e.mp3 while row 2 of the
    // other list is c.mp3, so using the same row numbers for both would remove the wrong entries.
    win->v2Page()->sortByColumn(colArtist); // the other list in another order
    QString asked;
    // Refuses, but keeps the question, so the number of files it names can be checked.
    win->confirm = [&](const QString& q) {
        asked = q;
        return false;
    };
    // Rows 2, 5 and 6 of the current list.
    auto selectRows = [&] {
        // Starts from an empty selection, since the refused first attempt may leave its rows
        // selected.
        v1->deselectAll();
        // These rows are c, f and g. Once row 2 is gone, row 5 is g.mp3 and no longer f.mp3, so
        // removing by the old numbers from the top would take the wrong file.
        for (int r : {2, 5, 6})
            v1->view()->selectionModel()->select(
                v1->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    selectRows();
    win->runCommand(cmdDeleteFile);
    EXPECT_EQ(asked, "Move 3 files to the trash?");
    EXPECT_EQ(v1->rowCount(), 7); // refused: nothing changes
    EXPECT_TRUE(std::filesystem::exists(dir.file("c.mp3")));

    win->confirm = [](const QString&) { return true; };
    selectRows();
    win->runCommand(cmdDeleteFile);
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3", "d.mp3", "e.mp3"}));
    std::vector<std::string> v2 = column(ListId::v2);
    // This list is in artist order, so it is sorted by name here and only its contents are
    // compared.
    std::sort(v2.begin(), v2.end());
    EXPECT_EQ(v2, (std::vector<std::string>{"a.mp3", "b.mp3", "d.mp3", "e.mp3"}));
    EXPECT_EQ(win->statusText(), "Status: 4 Files");
    for (const char* gone : {"c.mp3", "f.mp3", "g.mp3"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(gone))) << gone;
        // The trash keeps its files under Trash/files in the XDG data folder. XDG_DATA_HOME must
        // be set for the test run, because a std::string cannot be built from the null pointer
        // getenv() returns otherwise.
        std::string trashed = std::string(getenv("XDG_DATA_HOME")) + "/Trash/files/" + gone;
        EXPECT_TRUE(std::filesystem::exists(trashed)) << trashed;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("d.mp3")));
    EXPECT_EQ(v1->focusedRow, -1);
    EXPECT_FALSE(v1->hasSelection());
    EXPECT_TRUE(notes.notices.empty());

    // A file already gone is reported and stays listed; the others go.
    std::filesystem::remove(dir.file("a.mp3"));
    // Selects a.mp3 together with the three files that still exist. Its failure must not stop
    // their deletion, and the window's answer is still yes from the step before.
    v1->selectAllItems();
    win->runCommand(cmdDeleteFile);
    EXPECT_EQ(column(ListId::v1), std::vector<std::string>{"a.mp3"});
    ASSERT_EQ(notes.notices.size(), 1u);
    EXPECT_NE(notes.notices[0].text.find(dir.file("a.mp3")), std::string::npos);
    EXPECT_EQ(notes.notices[0].kind, NoticeKind::error);
}

TEST_F(ListPage, RenameInPlaceMovesTheFileAndRecordsFailures) {
    WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}});
    open();
    load(dir.path());
    CTagListPage* v1 = win->v1Page();
    CTrackListModel* model = v1->model();
    v1->focusRow(0);
    EXPECT_TRUE(model->flags(model->index(0, colFileName)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, colTitle)) & Qt::ItemIsEditable);

    // The file keeps its extension.
    EXPECT_TRUE(model->setData(model->index(0, colFileName), "new name", Qt::EditRole));
    EXPECT_TRUE(std::filesystem::exists(dir.file("new name.mp3")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.mp3")));
    EXPECT_EQ(v1->cell(0, colFileName), "new name.mp3");
    EXPECT_EQ(v1->cell(0, colFilePath), dir.file("new name.mp3"));
    EXPECT_EQ(v1->pathBox()->text().toStdString(), dir.file("new name.mp3"));
    // Both lists share the file's name and path.
    int v2Row = win->v2Page()->findRowByPath(dir.file("new name.mp3"));
    ASSERT_GE(v2Row, 0);
    EXPECT_EQ(win->v2Page()->cell(v2Row, colFileName), "new name.mp3");

    // Onto an existing name: refused, the old name stays, the Status says why.
    EXPECT_FALSE(model->setData(model->index(0, colFileName), "b.mp3", Qt::EditRole));
    EXPECT_EQ(v1->cell(0, colFileName), "new name.mp3");
    EXPECT_TRUE(std::filesystem::exists(dir.file("new name.mp3")));
    EXPECT_EQ(v1->cell(0, colV1Status), "ERROR: File exists");
    // A name may not lead out of the file's folder.
    EXPECT_FALSE(model->setData(model->index(0, colFileName), "../escaped.mp3", Qt::EditRole));
    EXPECT_TRUE(std::filesystem::exists(dir.file("new name.mp3")));
    EXPECT_EQ(v1->cell(0, colV1Status), "ERROR: Invalid argument");
    // An empty edit keeps the name.
    EXPECT_FALSE(model->setData(model->index(0, colFileName), "", Qt::EditRole));
    EXPECT_EQ(v1->cell(0, colFileName), "new name.mp3");
}

TEST_F(ListPage, SelectionCommandsAndTheCompanionViews) {
    WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "A"}}, {"b.mp3"}, {"c.mp3"}});
    open();
    load(dir.path());
    CTagListPage* v1 = win->v1Page();
    EXPECT_EQ(v1->focusedRow, -1);
    win->runCommand(cmdSelectAllFiles);
    EXPECT_EQ(v1->selectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(v1->focusedRow, 0); // nothing was selected: the first row is shown
    EXPECT_EQ(v1->pathBox()->text().toStdString(), dir.file("a.mp3"));
    EXPECT_EQ(win->mpegPanel()->valueLabel(1038)->text(), "MPEG 1.0 Layer 3");
    EXPECT_EQ(win->mpegPanel()->valueLabel(1055)->text(), "44100 Hz");

    v1->deselectAll();
    v1->view()->selectionModel()->select(v1->model()->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    win->runCommand(cmdInvertSelection);
    EXPECT_EQ(v1->selectedRows(), (std::vector<int>{0, 2}));
    EXPECT_EQ(v1->focusedRow, 0);
    v1->selectAllItems();
    v1->invertSelection();
    EXPECT_TRUE(v1->selectedRows().empty());
    EXPECT_EQ(v1->focusedRow, -1);
    EXPECT_EQ(v1->pathBox()->text(), "");
    EXPECT_EQ(win->mpegPanel()->valueLabel(1038)->text(), "");

    // Play, double-click and Open File Location go to the desktop: the file manager shows
    // the selected files; without one their folder is opened, once.
    std::vector<QUrl> opened;
    std::vector<QStringList> shown;
    bool fileManager = false;
    SetDesktopOpenHook([&](const QUrl& url) { opened.push_back(url); });
    SetShowItemsHook([&](const QStringList& paths) {
        shown.push_back(paths);
        return fileManager;
    });
    v1->focusRow(2);
    win->runCommand(cmdPlay);
    v1->selectAllItems();
    win->runCommand(cmdOpenFileLocation);
    fileManager = true;
    win->runCommand(cmdOpenFileLocation);
    SetDesktopOpenHook(nullptr);
    SetShowItemsHook(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), dir.file("c.mp3"));
    EXPECT_EQ(opened[1].toLocalFile().toStdString(), dir.path() + "/");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (QStringList{QString::fromStdString(dir.file("a.mp3")),
                                     QString::fromStdString(dir.file("b.mp3")),
                                     QString::fromStdString(dir.file("c.mp3"))}));
    EXPECT_EQ(v1->currentPath, dir.file("c.mp3"));

    // Enqueue hands every selected file to the player.
    std::vector<QString> queued;
    SetEnqueueHook([&](const QString& p) {
        queued.push_back(p);
        return true;
    });
    win->runCommand(cmdEnqueue);
    SetEnqueueHook(nullptr);
    EXPECT_EQ(queued.size(), 3u);
}

TEST_F(ListPage, ContextMenuHoldsEveryItemAndFollowsTheCommands) {
    open();
    QMenu* menu = win->v1Page()->contextMenu();
    // Opens the menu before reading it, so the enabled states are the ones a user would see. Gives
    // two lists: the item texts, with "-" for a separator, and the texts of the disabled items.
    auto shown = [&] {
        win->v1Page()->showContextMenu(QPoint(0, 0));
        std::vector<std::string> texts;
        std::vector<std::string> disabled;
        for (QAction* a : menu->actions()) {
            texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
            if (!a->isSeparator() && !a->isEnabled())
                disabled.push_back(a->text().toStdString());
        }
        menu->hide();
        return std::make_pair(texts, disabled);
    };
    auto [texts, disabled] = shown();
    // Each item shows the keys of the same command after a tab.
    EXPECT_EQ(texts, (std::vector<std::string>{"Play\tCtrl+Enter",
                                               "Open File Location\tCtrl+L",
                                               "-",
                                               "Write Tags\tF3",
                                               "Rename Files\tF2",
                                               "Remove Tags\tCtrl+Del",
                                               "Remove All Non-ID3 Tags\tCtrl+Shift+Del",
                                               "Clean Filenames\tCtrl+N",
                                               "-",
                                               "Copy ID3v1.1----> ID3v2.x\tF6",
                                               "Copy ID3v1.1<---- ID3v2.x\tF7",
                                               "Synchronize Tags\tF8",
                                               "-",
                                               "Show All Frames...",
                                               "-",
                                               "Delete File\tDel",
                                               "-",
                                               "Select All Items\tCtrl+A",
                                               "Invert Selection\tCtrl+I",
                                               "Refresh List\tF5",
                                               "-",
                                               "Export Data",
                                               "-",
                                               "Preferences...\tCtrl+,"}));
    EXPECT_TRUE(disabled.empty());
    // An operation without a handler is present and disabled.
    win->setCommandHandler(cmdSynchronize, nullptr);
    // The menu is opened again, because the states read before were those with the handler still
    // set.
    EXPECT_EQ(shown().second, std::vector<std::string>{"Synchronize Tags\tF8"});
    // The window's own action for the command must agree with the menu item.
    EXPECT_FALSE(win->commandAction(cmdSynchronize)->isEnabled());
}

TEST_F(ListPage, DefaultColumnsNamesAndWidths) {
    open();
    CTagListPage* v1 = win->v1Page();
    CTagListPage* v2 = win->v2Page();
    EXPECT_EQ(v1->model()->columnCount(), 25); // 23 and the two stream columns
    // 25, the nine added fields and the two ReplayGain columns, hidden, and the stream's.
    EXPECT_EQ(v2->model()->columnCount(), 38);
    for (int c : {colTrackGain, colAlbumGain})
        EXPECT_TRUE(v2->view()->horizontalHeader()->isSectionHidden(c));
    EXPECT_EQ(v1->model()->headerData(22, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");
    EXPECT_EQ(v1->model()->headerData(23, Qt::Horizontal, Qt::DisplayRole).toString(), "Stream");
    EXPECT_EQ(v2->model()->headerData(36, Qt::Horizontal, Qt::DisplayRole).toString(), "Stream");
    EXPECT_GT(v2->columnWidth(colStream), 0);
    EXPECT_EQ(v2->columnWidth(colAudioHash), 0) << "shown when wanted";
    EXPECT_EQ(v1->columnWidth(colV1AudioHash), 0);
    EXPECT_EQ(v2->model()->headerData(22, Qt::Horizontal, Qt::DisplayRole).toString(), "Lyrics");
    EXPECT_EQ(v2->model()->headerData(13, Qt::Horizontal, Qt::DisplayRole).toString(),
              "MPEGVersion");
    std::vector<int> order = v2->displayOrder();
    EXPECT_EQ(order[0], colFileName);
    EXPECT_EQ(order[1], colV2Status);
    EXPECT_EQ(order[2], colTitle);
    EXPECT_EQ(order[24], colPicture);
    int q = v1->columnWidth(colTitle);
    EXPECT_GT(q, 0);
    EXPECT_EQ(v1->columnWidth(colFileName), 2 * q);
    EXPECT_EQ(v1->columnWidth(colYear), q / 4);
    EXPECT_EQ(v1->columnWidth(colMpegVersion), (2 * q) / 3);
}

} // namespace
} // namespace tavrin::test

namespace tavrin::test {
namespace {

// Runs without the fixture, since no window is involved. The changed address stays in the
// environment of the test process afterwards.
TEST(Enqueue, WithoutASessionBusNothingHappens) {
    // No bus to reach: the file is not queued and nothing is shown.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-test-bus");
    EXPECT_FALSE(EnqueueInPlayer("/music/a.mp3"));
}

} // namespace
} // namespace tavrin::test
