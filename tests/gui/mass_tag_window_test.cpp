// SPDX-License-Identifier: GPL-3.0-or-later
// Mass tagging in the window: with several rows selected the tag box shows what the files have
// in common and a greyed "<keep>" where they differ; Write Tags, from every route, writes the
// fields the user meant and leaves every "<keep>" field as each file has it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <sstream>

#include "gui_fixture.h"
#include "support/mutagen.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin::test {
namespace {

// The fields of each file as python3-mutagen reads them, one line per file:
// "title|artist|album|year|genre|track", from the ID3v1.1 trailer or the ID3v2 tag.
std::vector<std::string> MutagenFields(const std::vector<std::string>& paths, bool v1) {
    // The first argument, "v1" or "v2", picks the source, and the rest are paths. For ID3v1 only
    // the last 128 bytes are parsed. For ID3v2, load_v1=False keeps the trailer from filling gaps
    // in the tag, and translate=False leaves the frames as stored, which is why the year is looked
    // for in TYER first and then in TDRC. A missing frame prints as an empty field, so a line
    // still has its six columns.
    static const char* script = R"PY(
import sys
from mutagen.id3 import ID3, ParseID3v1
v1 = sys.argv[1] == "v1"
for path in sys.argv[2:]:
    if v1:
        with open(path, "rb") as f:
            f.seek(-128, 2)
            frames = ParseID3v1(f.read(128)) or {}
        get = lambda k: frames[k] if k in frames else None
    else:
        t = ID3(path, translate=False, load_v1=False)
        get = lambda k: t.getall(k)[0] if t.getall(k) else None
    def text(k):
        f = get(k)
        return "" if f is None else "/".join(str(x) for x in f.text)
    genre = get("TCON")
    year = text("TYER") or text("TDRC")
    print("|".join([text("TIT2"), text("TPE1"), text("TALB"), year,
                    genre.genres[0] if genre is not None and genre.genres else "",
                    text("TRCK")]))
)PY";
    std::vector<std::string> args{v1 ? "v1" : "v2"};
    args.insert(args.end(), paths.begin(), paths.end());
    ProcessResult r = RunPython(script, args);
    // EXPECT rather than ASSERT, as the fatal form only works in functions returning void. A
    // script that fails leaves its error output in the message.
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Pads to two digits so that text order equals number order: 2 gives "02", which sorts before
// "10".
std::string TwoDigits(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// RouteCaseName uses these values as indexes into its list of names, so a new or moved route must
// be matched there.
enum class Route { button, menu, contextMenu, f3, ctrlW, enter };

class MassTagWindow : public GuiTest {
  protected:
    // Filled by openAlbum; paths[i - 1] is the file with track number i, and MutagenFields answers
    // in this same order.
    std::vector<std::string> paths;

    // Twelve files of one album: twelve titles and tracks, two album spellings, one artist,
    // year and genre; the same in the ID3v1.1 trailer and the ID3v2 tag.
    void openAlbum() {
        std::vector<TrackSpec> specs;
        for (int i = 1; i <= 12; ++i)
            specs.push_back(
                {"t" + TwoDigits(i) + ".mp3", Id3v1Spec{.title = "Song " + TwoDigits(i),
                                                        .artist = "Band",
                                                        .album = i % 2 ? "Old A" : "Old B",
                                                        .year = "1999",
                                                        .track = i,
                                                        .genre = 17}});
        paths = WriteTracks(dir, specs);
        for (int i = 1; i <= 12; ++i)
            ASSERT_TRUE(ApplyId3v2Changes(paths[size_t(i - 1)],
                                          Id3v2Changes()
                                              .setField(TagField::title, "Song " + TwoDigits(i))
                                              .setField(TagField::artist, "Band")
                                              .setField(TagField::album, i % 2 ? "Old A" : "Old B")
                                              .setField(TagField::year, "1999")
                                              .setField(TagField::genre, "Rock")
                                              .setField(TagField::track, std::to_string(i))));
        open();
        load(dir.path());
        QApplication::setActiveWindow(win.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }

    CTagBox* box(int tab) {
        return tab == 0 ? static_cast<CTagBox*>(win->v1TagBox())
                        : static_cast<CTagBox*>(win->v2TagBox());
    }
    static QLineEdit* edit(CTagBox* b, TagField f) {
        return qobject_cast<QLineEdit*>(b->fieldControl(f));
    }
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    // Picks or types a genre, as the user does in each box.
    void chooseGenre(int tab, const QString& name) {
        if (tab == 0) {
            QComboBox* combo = win->v1TagBox()->genreList();
            combo->setCurrentIndex(combo->findText(name));
            emit combo->activated(combo->currentIndex());
        } else {
            QComboBox* combo = win->v2TagBox()->genreCombo();
            type(combo->lineEdit(), name);
        }
    }

    // Starts the same command in one of six ways. The tab must be the one already selected in the
    // window, as the context menu, the shortcuts and the Enter key are aimed at that tab's own
    // list or box.
    void writeTagsBy(Route route, int tab) {
        CTagListPage* page = win->page(tab == 0 ? ListId::v1 : ListId::v2);
        switch (route) {
        case Route::button:
            // The button is found by its object name, which is a number written as text.
            win->findChild<QPushButton*>(QStringLiteral("1052"))->click();
            break;
        case Route::menu:
            win->commandAction(cmdWriteTags)->trigger();
            break;
        case Route::contextMenu:
            // The entry is recognised by the command number in its data, so the test does not
            // depend on the menu's wording.
            for (QAction* a : page->contextMenu()->actions())
                if (a->data().toInt() == cmdListWriteTags)
                    a->trigger();
            break;
        case Route::f3:
            page->view()->setFocus();
            QTest::keyClick(page->view(), Qt::Key_F3);
            break;
        case Route::ctrlW:
            page->view()->setFocus();
            QTest::keyClick(page->view(), Qt::Key_W, Qt::ControlModifier);
            break;
        case Route::enter:
            // Enter is pressed inside the tag box, in the Year edit, while the two shortcut routes
            // send their key to the list.
            QTest::keyClick(edit(box(tab), TagField::year), Qt::Key_Return);
            break;
        }
        // Lets posted events be handled before the caller looks at the files and the status line.
        QApplication::processEvents();
    }
};

// The parameter is a pair: the tab number as box() takes it, and the route.
class MassTagRoutes : public MassTagWindow,
                      public ::testing::WithParamInterface<std::tuple<int, Route>> {};

TEST_P(MassTagRoutes, EveryBoxTickedWritesOnlyWhatTheFilesShareOrTheUserTyped) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    const auto [tab, route] = GetParam();
    openAlbum();
    win->selectTab(tab);
    win->runCommand(cmdSelectAllFiles);
    CTagBox* b = box(tab);

    // What the twelve share is shown; the rest is "<keep>", greyed and empty.
    for (TagField f : {TagField::title, TagField::album, TagField::track}) {
        EXPECT_TRUE(b->isKept(f)) << FieldLabel(f);
        EXPECT_EQ(edit(b, f)->text(), QString());
        EXPECT_EQ(edit(b, f)->placeholderText(), QStringLiteral("<keep>"));
    }
    EXPECT_FALSE(b->isKept(TagField::artist));
    EXPECT_EQ(edit(b, TagField::artist)->text(), QStringLiteral("Band"));
    EXPECT_EQ(edit(b, TagField::year)->text(), QStringLiteral("1999"));

    // Every box ticked; Album (a "<keep>" field), Year and Genre changed.
    b->SetAllFields(true);
    type(edit(b, TagField::album), QStringLiteral("New Album"));
    type(edit(b, TagField::year), QStringLiteral("2024"));
    chooseGenre(tab, QStringLiteral("Jazz"));
    EXPECT_FALSE(b->isKept(TagField::album)) << "typed into";
    EXPECT_TRUE(b->isKept(TagField::title));
    writeTagsBy(route, tab);

    std::vector<std::string> expected;
    for (int i = 1; i <= 12; ++i)
        expected.push_back("Song " + TwoDigits(i) + "|Band|New Album|2024|Jazz|" +
                           std::to_string(i));
    EXPECT_EQ(MutagenFields(paths, tab == 0), expected);
    EXPECT_EQ(
        win->statusText(),
        QStringLiteral("Status: Mass Tagged 12 of 12 Files: Artist, Album, Year, Comment, Genre"))
        << win->statusText().toStdString();
    EXPECT_TRUE(notes.notices.empty());
    // The titles still differ: the box still shows "<keep>" there.
    EXPECT_TRUE(b->isKept(TagField::title));
}

// Builds names such as "V2CtrlW" from (1, Route::ctrlW). GoogleTest needs them unique and free of
// spaces and punctuation.
std::string RouteCaseName(const ::testing::TestParamInfo<std::tuple<int, Route>>& info) {
    static const char* names[] = {"Button", "Menu", "ContextMenu", "F3", "CtrlW", "Enter"};
    return std::string(std::get<0>(info.param) == 0 ? "V1" : "V2") +
           names[int(std::get<1>(info.param))];
}

// Two tabs times six routes make twelve cases. The prefix is left empty, so the case names begin
// with the suite name.
INSTANTIATE_TEST_SUITE_P(, MassTagRoutes,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(Route::button, Route::menu,
                                                              Route::contextMenu, Route::f3,
                                                              Route::ctrlW, Route::enter)),
                         RouteCaseName);

TEST_F(MassTagWindow, OneRowSelectedShowsAndWritesThatFileAsBefore) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    openAlbum();
    win->selectTab(1);
    CTagListPage* page = win->v2Page();
    page->focusRow(2);
    CTagBox* b = box(1);
    for (TagField f : kBoxFieldOrder)
        EXPECT_FALSE(b->isKept(f));
    EXPECT_EQ(edit(b, TagField::title)->text(), QStringLiteral("Song 03"));
    EXPECT_EQ(edit(b, TagField::title)->placeholderText(), QString());

    // Several rows, then one again: the focused file's own values come back.
    win->runCommand(cmdSelectAllFiles);
    EXPECT_TRUE(b->isKept(TagField::title));
    QRect r = page->view()->visualRect(page->model()->index(4, colTitle));
    QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(page->selectedRows(), std::vector<int>{4});
    EXPECT_FALSE(b->isKept(TagField::title));
    EXPECT_EQ(edit(b, TagField::title)->text(), QStringLiteral("Song 05"));
    EXPECT_EQ(edit(b, TagField::album)->text(), QStringLiteral("Old A"));
    EXPECT_EQ(edit(b, TagField::album)->placeholderText(), QString());

    type(edit(b, TagField::title), QStringLiteral("Renamed"));
    win->runCommand(cmdWriteTags);
    std::vector<std::string> fields = MutagenFields(paths, false);
    EXPECT_EQ(fields[4], "Renamed|Band|Old A|1999|Rock|5");
    EXPECT_EQ(fields[3], "Song 04|Band|Old B|1999|Rock|4");
    EXPECT_EQ(
        win->statusText(),
        QStringLiteral(
            "Status: Mass Tagged 1 of 1 Files: Title, Artist, Album, Year, Comment, Genre, Track"))
        << win->statusText().toStdString();
}

TEST_F(MassTagWindow, KeepIsNotTouchedByCaseOrEmptyAndNeedsNoValidTrack) {
    openAlbum();
    win->runCommand(cmdSelectAllFiles); // the ID3v1.1 tab
    CId3v1TagBox* b = win->v1TagBox();
    // The rest of the test means nothing unless the track is "<keep>" here, so a failure stops it.
    ASSERT_TRUE(b->isKept(TagField::track));
    // "<keep>" in the track is no track to refuse.
    EXPECT_TRUE(b->takeContents());
    EXPECT_TRUE(notes.notices.empty());
    // "Case" and "Empty" change the shared fields; the "<keep>" fields stay "<keep>".
    b->EmptyFields();
    EXPECT_TRUE(b->isKept(TagField::title));
    EXPECT_TRUE(b->isKept(TagField::album));
    // Artist was shared as "Band", so "Empty" did clear it; the two checks above show that kept
    // fields did not turn into ordinary empty ones.
    EXPECT_EQ(b->edit(TagField::artist)->text(), QString());
    b->CorrectCase();
    EXPECT_TRUE(b->isKept(TagField::title));
    // Case correction must not put any text, such as a re-cased "<keep>", into a kept field.
    EXPECT_EQ(b->edit(TagField::title)->text(), QString());
    // Written: the titles stay; the emptied artist is written (ticked, not "<keep>").
    win->runCommand(cmdWriteTags);
    // The two files checked have different albums, so a kept field overwritten with one common
    // value would show up. The empty artist is the opposite case: an empty field that is not kept
    // is a value and replaces "Band" on disk.
    EXPECT_EQ(CId3v1File::ReadTag(paths[0]).title, "Song 01");
    EXPECT_EQ(CId3v1File::ReadTag(paths[0]).album, "Old A");
    EXPECT_EQ(CId3v1File::ReadTag(paths[0]).artist, "");
    EXPECT_EQ(CId3v1File::ReadTag(paths[1]).album, "Old B");
}

} // namespace
} // namespace tavrin::test
