// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the main window on each of its four tabs with a file shown, for looking at
// them: set TAVRIN_SCREENSHOT_DIR to a folder (any platform; on Xvfb with QT_QPA_PLATFORM=xcb
// for the real look). Without it the test checks that every control of the tab pages lies
// inside its page, so nothing is cut off at the window's smallest size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>

#include "gui_fixture.h"
#include "tags/id3v2_access.h"
#include "ui/lyrics_dlg.h"
#include "ui/picture_dlg.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin::test {
namespace {

using TabScreenshots = GuiTest;

TEST_F(TabScreenshots, EveryTabShowsAFileWithAllItsControlsInside) {
    std::vector<std::string> paths =
        WriteTracks(dir, {{"Artist - Song.mp3", Id3v1Spec{.title = "Song",
                                                          .artist = "Artist",
                                                          .album = "Album",
                                                          .year = "2001",
                                                          .comment = "A comment",
                                                          .track = 4,
                                                          .genre = 17}},
                          {"Other.mp3"}});
    QImage cover(300, 300, QImage::Format_RGB32);
    cover.fill(QColor(200, 120, 40));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if ((x / 50 + y / 50) % 2)
                cover.setPixel(x, y, qRgb(40, 80, 160));
    cover.save(QString::fromStdString(dir.file("cover.png")));
    std::string png = ReadFileText(dir.file("cover.png"));
    ASSERT_TRUE(
        ApplyId3v2Changes(paths[0], Id3v2Changes()
                                        .setField(TagField::title, "Song")
                                        .setField(TagField::artist, "Artist")
                                        .setField(TagField::album, "Album")
                                        .setField(TagField::year, "2001")
                                        .setField(TagField::comment, "First line\nsecond line")
                                        .setField(TagField::track, "4/12")
                                        .setField(TagField::genre, "Rock")
                                        .setLyrics("Verse one\nVerse two\n\nChorus")
                                        .addPicture(std::vector<uint8_t>(png.begin(), png.end()),
                                                    "image/png", 0, "Cover art")));
    open();
    load(dir.path());

    const QString folder = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    QWidget* pages[4] = {win->v1TagBox(), win->v2TagBox(), win->lyricsPage(), win->picturePage()};
    for (int tab = 0; tab < 4; ++tab) {
        win->selectTab(tab);
        win->page(tab == 0 ? ListId::v1 : ListId::v2)->focusRow(0);
        QApplication::processEvents();
        QWidget* page = pages[tab];
        ASSERT_TRUE(page->isVisible()) << tab;
        QRect inside = page->rect();
        for (QWidget* child : page->findChildren<QWidget*>()) {
            if (!child->isVisible() || child->parentWidget() != page)
                continue;
            QRect r(child->mapTo(page, QPoint(0, 0)), child->size());
            EXPECT_TRUE(inside.contains(r))
                << "tab " << tab << ": " << child->objectName().toStdString() << " at " << r.x()
                << "," << r.y() << " " << r.width() << "x" << r.height() << " outside "
                << inside.width() << "x" << inside.height();
        }
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            win->grab().save(QDir(folder).filePath(QStringLiteral("tab-%1.png").arg(tab)));
        }
    }
    EXPECT_EQ(win->picturePage()->pictureDescription, "Cover art");
}

} // namespace
} // namespace tavrin::test
