// SPDX-License-Identifier: GPL-3.0-or-later
// Write Tags reads the file it changes as few times as it can: the check that it holds an MP3
// stream, the journal's record before the change, the write, and one read after it that gives
// the journal its after-record and both lists their records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "gui_fixture.h"
#include "support/fault_injection.h"
#include "tags/id3v2_access.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin::test {
namespace {

using WriteReadsOnce = GuiTest;

TEST_F(WriteReadsOnce, WriteTagsOpensTheFileFourTimes) {
    const auto paths =
        WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "A"}}, {"b.mp3", Id3v1Spec{.title = "B"}}});
    open();
    load(dir.path());
    win->selectTab(1);
    win->v2Page()->focusRow(0);
    QLineEdit* album = win->v2TagBox()->edit(TagField::album);
    album->setFocus();
    album->selectAll();
    QTest::keyClicks(album, QStringLiteral("X"));
    StepLog log;
    {
        ScopedFault record(log.hook());
        win->runCommand(cmdWriteTags);
        QApplication::processEvents();
    }
    int opens = 0, others = 0;
    for (const auto& [step, path] : *log.steps)
        if (step == "open")
            ++(path == paths[0] ? opens : others);
    EXPECT_EQ(opens, 4);
    EXPECT_EQ(others, 0) << "b.mp3 is not selected";
    // What the lists show is what the file holds.
    EXPECT_EQ(ReadId3v2Fields(paths[0], false).album, "X");
    EXPECT_EQ(win->v2Page()->cell(0, colAlbum), "X");
    EXPECT_EQ(win->v2Page()->cell(0, colV2Status), "OK");
    EXPECT_EQ(win->v1Page()->cell(win->v1Page()->findRowByPath(paths[0]), colTitle), "A");
}

} // namespace
} // namespace tavrin::test
