// SPDX-License-Identifier: GPL-3.0-or-later
// The lyrics page on its own: it shows a file's lyrics and saves an edit into the file that
// was shown, and nothing when the text was not edited.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <string>

#include "support/mp3_fixture.h"
#include "support/mutagen.h"
#include "support/temp_dir.h"
#include "tags/id3v2_access.h"
#include "ui/lyrics_dlg.h"

namespace tavrin {
namespace {

// The file has four plain frames and no lyrics; a test that needs some adds them itself, so a
// fresh one reads back as "".
std::string MakeMp3(const test::TempDir& dir, const std::string& name) {
    return test::Mp3Builder().frames(test::FrameSpec{}, 4).writeTo(dir.file(name));
}

timespec ModTime(const std::string& path) {
    // The word struct is needed because stat is also the name of a function. The braces zero the
    // record, so a path that can't be read gives time 0 rather than garbage.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

// timespec has no == of its own. The nanoseconds count too, since a rewrite within the same second
// would leave tv_sec unchanged.
bool SameTime(timespec a, timespec b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST(LyricsPage, ShowsTheFirstLyricsOfTheFile) {
    test::TempDir dir;
    std::string path = MakeMp3(dir, "a.mp3");
    ASSERT_TRUE(AddLyrics(path, "line one\nline two"));
    CLyricsDlg page;
    page.showFile(path);
    EXPECT_EQ(page.lyricsEdit()->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(page.shownPath(), path);
    EXPECT_FALSE(page.edited());
    // A file that is gone shows nothing.
    page.showFile(dir.file("missing.mp3"));
    EXPECT_TRUE(page.lyricsEdit()->toPlainText().isEmpty());
    page.clearView();
    EXPECT_TRUE(page.shownPath().empty());
}

TEST(LyricsPage, SavesOnlyAnEditedText) {
    test::TempDir dir;
    std::string path = MakeMp3(dir, "a.mp3");
    ASSERT_TRUE(AddLyrics(path, "old words"));
    const timespec before = ModTime(path);
    CLyricsDlg page;
    page.show();
    page.showFile(path);
    EXPECT_FALSE(page.saveIfEdited(path));
    EXPECT_TRUE(SameTime(ModTime(path), before)) << "nothing edited, nothing written";

    // Typing goes in at the cursor, so it is moved behind "old words" first.
    page.lyricsEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(page.lyricsEdit(), QStringLiteral(" and more"));
    QTest::keyClick(page.lyricsEdit(), Qt::Key_Return); // Enter starts a new line
    QTest::keyClicks(page.lyricsEdit(), QStringLiteral("last   "));
    EXPECT_TRUE(page.edited());
    EXPECT_TRUE(page.saveIfEdited(path));
    // The line break typed inside the text is kept, while the three spaces after "last" are not
    // stored.
    EXPECT_EQ(GetLyrics(path), "old words and more\nlast");
    EXPECT_FALSE(page.saveIfEdited(path)) << "saved once";
}

TEST(LyricsPage, BlankLyricsRemoveTheFrames) {
    if (!test::MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not available";
    test::TempDir dir;
    std::string path = MakeMp3(dir, "a.mp3");
    ASSERT_TRUE(AddLyrics(path, "words"));
    CLyricsDlg page;
    page.show();
    page.showFile(path);
    page.lyricsEdit()->selectAll();
    // Typing replaces the selected "words". With the two Returns the box then holds two spaces and
    // two line breaks: not empty, but blank.
    QTest::keyClicks(page.lyricsEdit(), QStringLiteral("  "));
    QTest::keyClick(page.lyricsEdit(), Qt::Key_Return);
    QTest::keyClick(page.lyricsEdit(), Qt::Key_Return);
    EXPECT_TRUE(page.saveIfEdited(path));
    // GetLyrics gives "" for a file without lyrics, so mutagen counts the USLT frames to show that
    // they are gone and not merely empty.
    test::ProcessResult r = test::RunPython("import sys\nfrom mutagen.id3 import ID3\n"
                                            "print(len(ID3(sys.argv[1]).getall('USLT')))\n",
                                            {path});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "0\n");
}

TEST(LyricsPage, TheEditGoesToTheFileThatWasShown) {
    test::TempDir dir;
    std::string shown = MakeMp3(dir, "shown.mp3");
    std::string other = MakeMp3(dir, "other.mp3");
    CLyricsDlg page;
    page.show();
    page.showFile(shown);
    QTest::keyClicks(page.lyricsEdit(), QStringLiteral("mine"));
    // The argument names other.mp3, yet the text must land in shown.mp3, the path given to
    // showFile.
    EXPECT_TRUE(page.saveIfEdited(other));
    EXPECT_EQ(GetLyrics(shown), "mine");
    EXPECT_EQ(GetLyrics(other), "");
}

TEST(LyricsPage, EscAndEnterStayInThePage) {
    QWidget host;
    CLyricsDlg page(&host);
    host.show();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // A new QEvent starts out accepted. Ignoring it first means that an accepted event
        // afterwards was accepted by a widget.
        event.ignore();
        QApplication::sendEvent(&page, &event);
        EXPECT_TRUE(event.isAccepted()) << key;
    }
}

} // namespace
} // namespace tavrin
