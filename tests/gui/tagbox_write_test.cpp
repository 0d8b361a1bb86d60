// SPDX-License-Identifier: GPL-3.0-or-later
// The tag edit boxes in the main window: Write Tags over a selection (mass tagging), saving
// the box when the user leaves an edited row (and never otherwise), and the fields a custom
// format locks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <map>

#include "gui_fixture.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "ui/batch_errors_dlg.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin::test {
namespace {

class TagBoxWindow : public GuiTest {
  protected:
    // Kept in the order the tracks were given, and the tests count on list rows having the same
    // order: with three files, row 0 is paths[0], "a.mp3".
    std::vector<std::string> paths;

    // Three files: "a.mp3" .. "c.mp3" with their own ID3v1.1 fields (c.mp3 has no trailer)
    // and ID3v2 tags, loaded into the window.
    void openThreeFiles(const std::string& settingsText = "") {
        paths = WriteTracks(
            dir,
            {
                {"a.mp3",
                 Id3v1Spec{.title = "Ta", .artist = "Aa", .album = "La", .track = 1, .genre = 17}},
                {"b.mp3",
                 Id3v1Spec{.title = "Tb", .artist = "Ab", .album = "Lb", .track = 2, .genre = 0}},
                {"c.mp3", std::nullopt},
            });
        for (size_t i = 0; i < paths.size(); ++i) {
            std::string n(1, char('a' + i));
            ASSERT_TRUE(ApplyId3v2Changes(paths[i], Id3v2Changes()
                                                        .setField(TagField::title, "T2" + n)
                                                        .setField(TagField::artist, "A2" + n)
                                                        .setField(TagField::album, "L2" + n)));
        }
        open(settingsText);
        load(dir.path());
        ASSERT_EQ(win->page(ListId::v1)->rowCount(), 3);
    }

    CId3v1TagBox* v1Box() { return win->v1TagBox(); }
    CId3v2TagBox* v2Box() { return win->v2TagBox(); }

    // A click on a row of a list, as the user does it.
    void clickRow(ListId list, int row) {
        // visualRect answers in viewport coordinates, so the click is sent to the viewport and not
        // to the view itself. The middle of the row's first cell is the target.
        CTagListPage* page = win->page(list);
        QRect r = page->view()->visualRect(page->model()->index(row, 0));
        QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    }

    // Types into a field as the user does (the text replaces what is there).
    static void type(QLineEdit* edit, const QString& text) {
        // Key events are used instead of setText because Qt reports only user input through
        // textEdited. With an empty text the Delete key still clears the field, which leaves it
        // edited and empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // The whole timespec is kept, so two writes within the same second can still be told apart
    // where the file system stores fractions.
    std::map<std::string, timespec> times() const {
        std::map<std::string, timespec> t;
        for (const std::string& p : paths) {
            struct stat st {};
            ::stat(p.c_str(), &st);
            t[p] = st.st_mtim;
        }
        return t;
    }
    static bool sameTimes(const std::map<std::string, timespec>& a,
                          const std::map<std::string, timespec>& b) {
        // Walks the first map and looks each path up in the second; at() throws for a path that is
        // not there, so both snapshots must cover the same files.
        for (const auto& [p, t] : a) {
            const timespec& u = b.at(p);
            if (t.tv_sec != u.tv_sec || t.tv_nsec != u.tv_nsec)
                return false;
        }
        return true;
    }
};

TEST_F(TagBoxWindow, WriteTagsWritesOnlyTheTickedAlbumIntoEverySelectedFile) {
    openThreeFiles();
    win->page(ListId::v1)->selectAllItems();
    // Clearing all ticks first leaves Album as the only field the command may write; the checks on
    // title, artist, track and genre below depend on it.
    v1Box()->SetAllFields(false);
    v1Box()->setTicked(TagField::album, true);
    type(v1Box()->edit(TagField::album), QStringLiteral("Shared"));
    win->runCommand(cmdWriteTags);

    Id3v1Fields a = CId3v1File::ReadTag(paths[0]);
    Id3v1Fields b = CId3v1File::ReadTag(paths[1]);
    Id3v1Fields c = CId3v1File::ReadTag(paths[2]);
    EXPECT_EQ(a.album + "|" + b.album + "|" + c.album, "Shared|Shared|Shared");
    // The parts are joined in the order title, artist, track, genre: "Ta", "Aa", "1" and "Rock",
    // the name of genre number 17. The second file's genre number 0 reads as "Blues".
    EXPECT_EQ(a.title + a.artist + a.track + a.genre, "TaAa1Rock");
    EXPECT_EQ(b.title + b.artist + b.track + b.genre, "TbAb2Blues");
    // A file without a trailer gets one: empty texts, track 0, genre "Other".
    EXPECT_EQ(c.noTag, 0);
    EXPECT_EQ(c.title + c.artist + c.track + c.genre, "0Other");
    // The lists show what the files hold now; the status counts the files.
    EXPECT_EQ(column(ListId::v1, colAlbum),
              (std::vector<std::string>{"Shared", "Shared", "Shared"}));
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: Mass Tagged 3 of 3 Files: Album"));
    // The ID3v2 tags are not touched on this tab.
    EXPECT_EQ(ReadId3v2Fields(paths[0], false).album, "L2a");
    EXPECT_TRUE(notes.notices.empty());
}

// Tells an empty text that was typed from an untouched "<keep>": the first deletes the album in
// every selected file, while the second would leave each file its own.
TEST_F(TagBoxWindow, AnEmptyTickedFieldOnTheId3v2TabRemovesItsFrames) {
    openThreeFiles();
    win->selectTab(1);
    win->page(ListId::v2)->selectAllItems();
    v2Box()->SetAllFields(false);
    v2Box()->setTicked(TagField::album, true);
    // The albums differ: the field shows "<keep>" until something is typed and taken back.
    ASSERT_TRUE(v2Box()->isKept(TagField::album));
    // One character and a Backspace end with an empty edit, but the field has now been typed in
    // and so no longer stands for "<keep>".
    type(v2Box()->edit(TagField::album), QStringLiteral("x"));
    QTest::keyClick(v2Box()->edit(TagField::album), Qt::Key_Backspace);
    win->runCommand(cmdWriteTags);
    for (size_t i = 0; i < paths.size(); ++i) {
        Id3v2Fields f = ReadId3v2Fields(paths[i], false);
        std::string n(1, char('a' + i));
        EXPECT_EQ(f.album, "") << paths[i];
        EXPECT_EQ(f.title, "T2" + n);
        EXPECT_EQ(f.artist, "A2" + n);
    }
    EXPECT_EQ(column(ListId::v2, colAlbum), (std::vector<std::string>{"", "", ""}));
}

TEST_F(TagBoxWindow, ATagThatClaimsTheAudioIsLeftAsItIsAndItsStatusSaysWhy) {
    // b.mp3's tag declares more bytes than the file holds: writing it would take the audio
    // and the trailer into the new tag.
    for (const char* name : {"a.mp3", "b.mp3"}) {
        paths.push_back(Mp3Builder()
                            .raw(Id3v2Tag(3, Id3v2TextFrame("TIT2", name), 32))
                            .frames(FrameSpec{}, 3)
                            .id3v1({.title = name})
                            .writeTo(dir.file(name)));
    }
    Bytes claims = ReadFileBytes(paths[1]);
    claims[6] = 0x01; // 2 MB
    WriteFileBytes(paths[1], claims);
    open();
    load(dir.path());
    std::vector<BatchFailure> listed;
    win->showBatchErrors = [&](CBatchErrorsDlg& dlg) { listed = dlg.failures(); };
    win->selectTab(1);
    win->page(ListId::v2)->selectAllItems();
    v2Box()->SetAllFields(false);
    v2Box()->setTicked(TagField::album, true);
    type(v2Box()->edit(TagField::album), QStringLiteral("Shared"));
    win->runCommand(cmdWriteTags);

    EXPECT_EQ(ReadId3v2Fields(paths[0], false).album, "Shared");
    EXPECT_EQ(ReadFileBytes(paths[1]), claims);
    const std::string why = "No audio frame found after the ID3v2 tag; tag left unchanged";
    const int row = win->v2Page()->findRowByPath(paths[1]);
    EXPECT_EQ(win->v2Page()->cell(row, colV2Status), "ERROR: " + why);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, paths[1]);
    EXPECT_EQ(listed[0].cause, why);
}

// Nothing is selected after loading, so the command must stop at a notice before it reaches a
// file; the times taken around it prove that.
TEST_F(TagBoxWindow, WriteTagsWithoutSelectionSaysSo) {
    openThreeFiles();
    auto before = times();
    win->runCommand(cmdWriteTags);
    // This has to be an ASSERT, because the next line reads the first notice.
    ASSERT_EQ(notes.notices.size(), 1u);
    EXPECT_EQ(notes.notices[0].text, "No items were selected!\n");
    EXPECT_TRUE(sameTimes(before, times()));
    EXPECT_TRUE(win->ready);
}

TEST_F(TagBoxWindow, EnterInABoxRunsWriteTags) {
    openThreeFiles();
    clickRow(ListId::v1, 1);
    type(v1Box()->edit(TagField::title), QStringLiteral("Entered"));
    // The key goes to the line edit and not to the window, so the box itself has to turn Return
    // into the command. Only the clicked row's file may change.
    QTest::keyClick(v1Box()->edit(TagField::title), Qt::Key_Return);
    EXPECT_EQ(CId3v1File::ReadTag(paths[1]).title, "Entered");
    EXPECT_EQ(CId3v1File::ReadTag(paths[0]).title, "Ta");
}

TEST_F(TagBoxWindow, EveryRouteOfWriteTagsWrites) {
    openThreeFiles();
    // Qt matches shortcut keys only in the active window, so the F3 and Ctrl+W routes would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    CTagListPage* list = win->page(ListId::v1);
    clickRow(ListId::v1, 0);
    v1Box()->SetAllFields(false);
    v1Box()->setTicked(TagField::title, true);
    // Each entry starts the same command in another way; the name is also the title that the route
    // has to write.
    const std::vector<std::pair<const char*, std::function<void()>>> routes = {
        {"button", [&] { win->findChild<QPushButton*>(QStringLiteral("1052"))->click(); }},
        {"menu", [&] { win->commandAction(cmdWriteTags)->trigger(); }},
        {"context menu", [&] { list->runCommand(cmdListWriteTags); }},
        {"F3", [&] { QTest::keyClick(list->view(), Qt::Key_F3); }},
        {"Ctrl+W", [&] { QTest::keyClick(list->view(), Qt::Key_W, Qt::ControlModifier); }},
    };
    // The title changes on every pass, so a route that does nothing is caught: if "menu" failed,
    // the file would still hold "button".
    for (const auto& [name, run] : routes) {
        v1Box()->edit(TagField::title)->setText(QString::fromLatin1(name));
        run();
        EXPECT_EQ(CId3v1File::ReadTag(paths[0]).title, name);
    }
}

TEST_F(TagBoxWindow, ARefusedTrackIsReportedAndTheWriteGoesOnWithTheKeptValue) {
    openThreeFiles();
    clickRow(ListId::v1, 0);
    // An ID3v1.1 track is a single byte, so 300 does not fit. The refusal touches this field
    // alone: the title typed next is still written, and the track stays at the file's old value,
    // 1.
    type(v1Box()->edit(TagField::track), QStringLiteral("300"));
    type(v1Box()->edit(TagField::title), QStringLiteral("Still Written"));
    win->runCommand(cmdWriteTags);
    ASSERT_FALSE(notes.notices.empty());
    EXPECT_EQ(notes.notices[0].text, CId3v1TagBox::kTrackMessage);
    Id3v1Fields a = CId3v1File::ReadTag(paths[0]);
    EXPECT_EQ(a.title, "Still Written");
    EXPECT_EQ(a.track, "1");
}

// No Write Tags command runs here. Clicking another row is what saves the box, and the save must
// go to the row being left, not to the one being entered.
TEST_F(TagBoxWindow, AnEditedBoxIsSavedWhenTheUserLeavesTheRow) {
    openThreeFiles();
    clickRow(ListId::v1, 0);
    EXPECT_EQ(v1Box()->edit(TagField::artist)->text(), QStringLiteral("Aa"));
    type(v1Box()->edit(TagField::artist), QStringLiteral("New Artist"));
    clickRow(ListId::v1, 1);
    EXPECT_EQ(CId3v1File::ReadTag(paths[0]).artist, "New Artist");
    EXPECT_EQ(CId3v1File::ReadTag(paths[0]).title, "Ta");
    EXPECT_EQ(CId3v1File::ReadTag(paths[1]).artist, "Ab");
    // The list has to follow the file after such a save, and the box must by then show the newly
    // entered row.
    EXPECT_EQ(win->page(ListId::v1)->cell(0, colArtist), "New Artist");
    EXPECT_EQ(v1Box()->edit(TagField::artist)->text(), QStringLiteral("Ab"));

    // The same on the ID3v2.x tab.
    win->selectTab(1);
    // Starts from the last row this time and moves up, so saving does not hang on the direction of
    // the move. The first file keeping "A2a" shows that the edit did not land in the row entered.
    clickRow(ListId::v2, 2);
    type(v2Box()->edit(TagField::artist), QStringLiteral("Other One"));
    clickRow(ListId::v2, 0);
    EXPECT_EQ(ReadId3v2Fields(paths[2], false).artist, "Other One");
    EXPECT_EQ(ReadId3v2Fields(paths[0], false).artist, "A2a");
}

TEST_F(TagBoxWindow, ClickingAroundWithoutEditingWritesNothing) {
    openThreeFiles();
    auto before = times();
    // Visits all four tabs and comes back. The lyrics and picture tabs show the ID3v2 list, so
    // clicks there go to that list as well.
    for (int tab : {0, 1, 2, 3, 1, 0}) {
        win->selectTab(tab);
        ListId list = tab == 0 ? ListId::v1 : ListId::v2;
        for (int row : {0, 2, 1, 0})
            clickRow(list, row);
    }
    // Selecting everything and then inverting leaves nothing selected, so the box passes through
    // the many-files and the no-file state. Neither change may be taken for an edit.
    win->runCommand(cmdSelectAllFiles);
    win->runCommand(cmdInvertSelection);
    clickRow(ListId::v1, 2);
    EXPECT_TRUE(sameTimes(before, times()));

    // After Write Tags, the values just written are no unsaved edit either.
    clickRow(ListId::v1, 1);
    type(v1Box()->edit(TagField::title), QStringLiteral("Written"));
    win->runCommand(cmdWriteTags);
    // The write has just changed one file's time, so a new snapshot is needed as the base for the
    // next comparison.
    auto written = times();
    clickRow(ListId::v1, 0);
    clickRow(ListId::v1, 1);
    EXPECT_TRUE(sameTimes(written, times()));
    // ... but an edit made after it is.
    type(v1Box()->edit(TagField::title), QStringLiteral("Again"));
    clickRow(ListId::v1, 2);
    EXPECT_EQ(CId3v1File::ReadTag(paths[1]).title, "Again");
}

// The Empty button changes the fields without a key being typed, yet it must mark the box as
// edited, so that leaving the row saves the emptied fields.
TEST_F(TagBoxWindow, EmptyCountsAsAnEdit) {
    openThreeFiles();
    clickRow(ListId::v1, 0);
    v1Box()->setTicked(TagField::year, false);
    QTest::mouseClick(v1Box()->button(idEmptyButton), Qt::LeftButton);
    clickRow(ListId::v1, 1);
    Id3v1Fields a = CId3v1File::ReadTag(paths[0]);
    EXPECT_EQ(a.title + a.artist + a.album + a.comment, "");
    // Track and genre are numbers in the trailer and cannot be blank; emptied, they read back as 0
    // and "Other", the same as in a newly made trailer.
    EXPECT_EQ(a.track, "0");
    EXPECT_EQ(a.genre, "Other");
    // The menu command does the same on the active box.
    win->runCommand(cmdEmptyFields);
    // Row 1 was the active one when the menu command ran, so leaving it now saves the emptied
    // title to the second file.
    clickRow(ListId::v1, 0);
    EXPECT_EQ(CId3v1File::ReadTag(paths[1]).title, "");
}

TEST_F(TagBoxWindow, MenuCommandsActOnTheActiveBox) {
    openThreeFiles();
    // The ID3v1 tab is in front, so only its box may lose its ticks; the ID3v2 box is checked to
    // make sure it kept them.
    win->runCommand(cmdSelectNoFields);
    EXPECT_FALSE(v1Box()->isTicked(TagField::title));
    EXPECT_TRUE(v2Box()->isTicked(TagField::title));
    win->runCommand(cmdInvertFieldSelection);
    EXPECT_TRUE(v1Box()->isTicked(TagField::title));
    win->selectTab(1);
    win->runCommand(cmdSelectNoFields);
    EXPECT_FALSE(v2Box()->isTicked(TagField::genre));
    win->runCommand(cmdSelectAllFields);
    EXPECT_TRUE(v2Box()->isTicked(TagField::genre));
    win->selectTab(2);
    // The lyrics tab has no tag box to act on, so the command is disabled there.
    EXPECT_FALSE(win->commandAction(cmdSelectNoFields)->isEnabled());
}

// A settings key is the field's name plus 1 for the ID3v1 box or 2 for the ID3v2 box, so the two
// boxes keep separate ticks: Artist1=0 unticks the artist in the first box only. A field whose key
// is absent starts ticked, as the first box's track shows.
TEST_F(TagBoxWindow, TheTicksAreKeptInTheSettings) {
    openThreeFiles("[TagBoxes]\nArtist1=0\nTrack2=0\n");
    EXPECT_FALSE(v1Box()->isTicked(TagField::artist));
    EXPECT_FALSE(v1Box()->fieldControl(TagField::artist)->isEnabled());
    EXPECT_TRUE(v1Box()->isTicked(TagField::track));
    EXPECT_FALSE(v2Box()->isTicked(TagField::track));
    v2Box()->setTicked(TagField::comment, false);
    win->saveSettingsNow();
    std::string ini = ReadFileText(settingsPath());
    EXPECT_NE(ini.find("Artist1=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Comment2=0"), std::string::npos) << ini;
    // This key was not in the settings text at the start, so saving writes the ticked fields out
    // too and not just the unticked ones.
    EXPECT_NE(ini.find("Title1=1"), std::string::npos) << ini;
}

TEST_F(TagBoxWindow, AFilenameFormatLocksItsFieldsInTheBoxOfTheCurrentTab) {
    openThreeFiles();
    // The active filename format is "<Artist> - <Title>".
    win->useFilenameFormatBox()->click();
    for (TagField f : {TagField::artist, TagField::title}) {
        EXPECT_FALSE(v1Box()->isCheckEnabled(f));
        EXPECT_FALSE(v1Box()->isTicked(f));
        EXPECT_FALSE(v1Box()->fieldControl(f)->isEnabled());
    }
    for (TagField f :
         {TagField::album, TagField::year, TagField::comment, TagField::genre, TagField::track}) {
        EXPECT_TRUE(v1Box()->isCheckEnabled(f));
        EXPECT_FALSE(v1Box()->isTicked(f)) << "all others unticked";
    }
    // To the other tab: unlocked (and all ticked) here, locked there.
    win->selectTab(1);
    // The locks follow the current tab: the box left behind gets its free, ticked state back,
    // while the box now shown takes over the locks and the cleared ticks.
    for (TagField f : kBoxFieldOrder) {
        EXPECT_TRUE(v1Box()->isCheckEnabled(f));
        EXPECT_TRUE(v1Box()->isTicked(f));
    }
    EXPECT_FALSE(v2Box()->isCheckEnabled(TagField::artist));
    EXPECT_FALSE(v2Box()->isCheckEnabled(TagField::title));
    EXPECT_TRUE(v2Box()->isCheckEnabled(TagField::album));
    EXPECT_FALSE(v2Box()->isTicked(TagField::album));
    // Unticked again: unlocked and all ticked.
    win->useFilenameFormatBox()->click();
    for (TagField f : kBoxFieldOrder)
        EXPECT_TRUE(v2Box()->isTicked(f) && v2Box()->isCheckEnabled(f));
}

TEST_F(TagBoxWindow, ANewFormatEntryIsParsedAndLocksItsOwnFields) {
    // The format is already on at the start (CFChk=1). The third stored entry puts two fields side
    // by side with no text to part them, so it does not parse and two of the three entries remain.
    openThreeFiles("[CustomFormat]\nCFChk=1\nFilenameFormat=<Artist> - <Title>\n"
                   "FFlistcount=3\nFF0=<Artist> - <Title>\nFF1=<Track>. <Album>\n"
                   "FF2=<Artist><Title>\n"
                   "DFChk=0\nDirFormat=<Current Folder>/<Genre>/\nDFlistcount=1\n"
                   "DF0=<Current Folder>/<Genre>/\n");
    QComboBox* list = win->filenameFormatList();
    // The stored entry that does not parse was dropped when the settings were read, with the
    // parser's messages.
    ASSERT_EQ(list->count(), 2);
    EXPECT_FALSE(notes.notices.empty());
    // Cleared so that the later check for messages sees only those of the entry refused there.
    notes.notices.clear();
    EXPECT_FALSE(v1Box()->isCheckEnabled(TagField::artist));
    list->setCurrentIndex(1);
    // Changing the index in code does not make Qt send activated, which is kept for a choice by
    // the user, so the test sends it itself.
    emit list->activated(1);
    // The new format is "<Track>. <Album>": the two old locks must go as the two new ones come,
    // not add up to four.
    EXPECT_TRUE(v1Box()->isCheckEnabled(TagField::artist));
    EXPECT_TRUE(v1Box()->isCheckEnabled(TagField::title));
    EXPECT_FALSE(v1Box()->isCheckEnabled(TagField::track));
    EXPECT_FALSE(v1Box()->isCheckEnabled(TagField::album));

    // An entry that does not parse is refused with the parser's messages; the active format
    // stays (and so do its locks).
    list->addItem(QStringLiteral("<Artist><Title>"));
    // Two entries were left, so the added one has index 2. After the refusal the list has to jump
    // back to 1, the entry still in force.
    list->setCurrentIndex(2);
    emit list->activated(2);
    EXPECT_FALSE(notes.notices.empty());
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_FALSE(v1Box()->isCheckEnabled(TagField::track));
    EXPECT_TRUE(v1Box()->isCheckEnabled(TagField::artist));

    // A directory format with "<Genre>" locks nothing.
    win->useFilenameFormatBox()->click();
    // The filename format was switched off just before, so any lock found now could come only from
    // the directory format. The ticks are still cleared, as with a filename format.
    win->useDirectoryFormatBox()->click();
    for (TagField f : kBoxFieldOrder) {
        EXPECT_TRUE(v1Box()->isCheckEnabled(f));
        EXPECT_FALSE(v1Box()->isTicked(f));
    }
}

// With "<Artist> - <Title>" active, "Band - Song.mp3" gives the artist "Band" and the title
// "Song", which replaces the old title "x". The album is not part of the format and stays "Keep".
TEST_F(TagBoxWindow, WriteTagsWithTheFilenameFormatTagsFromTheNames) {
    paths = WriteTracks(dir, {{"Band - Song.mp3", Id3v1Spec{.title = "x", .album = "Keep"}},
                              {"Other - Tune.mp3", std::nullopt}});
    open();
    load(dir.path());
    win->useFilenameFormatBox()->click();
    win->page(ListId::v1)->selectAllItems();
    win->runCommand(cmdWriteTags);
    // Results are filed under the artist read from each file, so the check does not depend on the
    // order of the paths.
    std::map<std::string, std::string> got;
    for (const std::string& p : paths) {
        Id3v1Fields f = CId3v1File::ReadTag(p);
        got[f.artist] = f.title + "/" + f.album;
    }
    EXPECT_EQ(got["Band"], "Song/Keep");
    EXPECT_EQ(got["Other"], "Tune/");
    EXPECT_TRUE(notes.notices.empty());
}

} // namespace
} // namespace tavrin::test
