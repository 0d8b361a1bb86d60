// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v1.1 box in the window: no genre shown for no file after several were shown, and the
// track on disk shown again after a track out of range was refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "gui_fixture.h"
#include "tags/id3v1_file.h"
#include "ui/tag_box_id3v1.h"

namespace tavrin::test {
namespace {

using WindowFaults = GuiTest;

TEST_F(WindowFaults, SelectAllThenInvertShowsNoGenre) {
    WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "A", .genre = 17}},
                      {"b.mp3", Id3v1Spec{.title = "B", .genre = 13}}});
    open();
    load(dir.path());
    win->selectTab(0);
    QComboBox* genre = win->v1TagBox()->genreList();
    win->runCommand(cmdSelectAllFiles);
    EXPECT_EQ(genre->currentIndex(), -1); // the genres differ: "<keep>"
    EXPECT_EQ(genre->placeholderText(), QStringLiteral("<keep>"));
    win->runCommand(cmdInvertSelection);
    ASSERT_TRUE(win->v1Page()->selectedRows().empty());
    EXPECT_EQ(genre->currentIndex(), -1);
    EXPECT_EQ(genre->currentText(), QString()); // not "A Cappella", the first of the list
    EXPECT_EQ(win->v1TagBox()->genreNumber, -1);
    // One file again: its genre.
    win->v1Page()->focusRow(0);
    EXPECT_EQ(genre->currentText(), QStringLiteral("Rock"));
}

TEST_F(WindowFaults, ARefusedTrackLeavesTheTrackOnDiskShown) {
    const auto paths = WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "A", .track = 5}}});
    open();
    load(dir.path());
    QApplication::setActiveWindow(win.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    win->selectTab(0);
    win->v1Page()->focusRow(0);
    QLineEdit* track = win->v1TagBox()->edit(TagField::track);
    ASSERT_EQ(track->text(), QStringLiteral("5"));
    const Bytes before = ReadFileBytes(paths[0]);
    track->setFocus();
    track->selectAll();
    QTest::keyClicks(track, QStringLiteral("999"));
    ASSERT_EQ(track->text(), QStringLiteral("999"));
    win->runCommand(cmdWriteTags);
    QApplication::processEvents();
    ASSERT_FALSE(notes.notices.empty());
    EXPECT_EQ(notes.notices.back().text, CId3v1TagBox::kTrackMessage);
    EXPECT_EQ(CId3v1File::ReadTag(paths[0]).track, "5");
    EXPECT_EQ(track->text(), QStringLiteral("5"));
}

} // namespace
} // namespace tavrin::test

#include "ui/picture_dlg.h"
#include <QLabel>
#include <QPushButton>

namespace tavrin::test {
namespace {

TEST_F(WindowFaults, ThePicturePagesButtonsShowTheirTextsAtTheDesignedSize) {
    open();
    win->resize(win->minimumSize()); // the designed size (or the screen's)
    QApplication::processEvents();
    ASSERT_EQ(win->size(), win->minimumSize());
    win->selectTab(3);
    QApplication::processEvents();
    CPictureDlg* page = win->picturePage();
    // A hint that wraps over several lines.
    page->findChild<QLabel*>(QStringLiteral("pictureInfo"))
        ->setText(QStringLiteral(
            "Loaded image: Write Tags embeds it as Illustration. Loaded image: Write Tags "
            "embeds it as Illustration. Loaded image: Write Tags embeds it as "
            "Illustration."));
    QApplication::processEvents();
    for (QPushButton* b : page->findChildren<QPushButton*>()) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(b->height(), b->sizeHint().height());
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8);
        EXPECT_TRUE(page->rect().contains(b->geometry()));
        for (QPushButton* other : page->findChildren<QPushButton*>())
            if (other != b)
                EXPECT_FALSE(b->geometry().intersects(other->geometry())) << "overlaps";
    }
}

} // namespace
} // namespace tavrin::test
