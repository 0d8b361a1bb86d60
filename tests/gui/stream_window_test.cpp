// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Check Streams and Repair Streams...: the Tags menu items walk the selected files
// (Stop ends the walk), the Stream column and the true Length show what was found, and the
// repair shows its plan first and changes only the files that need it.
#include <gtest/gtest.h>

#include <QAction>
#include <QProgressDialog>
#include <QTableWidget>
#include <algorithm>

#include "gui_fixture.h"
#include "support/lame_fixture.h"
#include "support/process.h"
#include "ui/mpeg_info_dlg.h"
#include "ui/plan_preview_dlg.h"

namespace tavrin::test {
namespace {

class StreamWindow : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (RunProcess({"sh", "-c", "command -v lame"}).exitStatus != 0)
            GTEST_SKIP() << "needs lame";
    }
};

TEST_F(StreamWindow, ChecksShowsAndRepairsTheSelectedFiles) {
    const Bytes cbr = LameEncode({"-b", "128"});
    const std::string a = dir.file("a.mp3"), b = dir.file("b.mp3");
    WriteFileBytes(a, cbr);
    WriteFileBytes(b, InsertedAt(cbr, LayerThreeFrameOffsets(cbr).at(20), Bytes(4096, 0)));
    const Bytes aBefore = ReadFileBytes(a), bBefore = ReadFileBytes(b);
    open();
    load(dir.path());
    win->selectTab(1);
    ASSERT_NE(win->commandAction(cmdCheckStreams), nullptr);
    EXPECT_EQ(win->commandAction(cmdCheckStreams)->text().toStdString(), "Check &Streams");
    EXPECT_EQ(win->commandAction(cmdRepairStreams)->text().toStdString(), "Repair Strea&ms...");
    win->currentPage()->selectAllItems();

    // Stop after the first file: the second is not walked.
    win->onStreamCheckProgress = [](QProgressDialog& progress) { progress.cancel(); };
    win->commandAction(cmdCheckStreams)->trigger();
    EXPECT_EQ(column(ListId::v2, colStream), (std::vector<std::string>{"OK", ""}));
    win->onStreamCheckProgress = nullptr;
    win->commandAction(cmdCheckStreams)->trigger();
    EXPECT_EQ(column(ListId::v2, colStream), (std::vector<std::string>{"OK", "resync"}));
    EXPECT_EQ(column(ListId::v1, colV1Stream), (std::vector<std::string>{"OK", "resync"}));
    EXPECT_EQ(ReadFileBytes(b), bBefore) << "a check changes nothing";
    // The MPEG info panel of the focused file tells the findings.
    win->currentPage()->ShowRow(1);
    EXPECT_EQ(win->mpegPanel()->toolTip().toStdString(),
              "Stream: resync\nresync: at " + std::to_string(LayerThreeFrameOffsets(cbr).at(20)) +
                  ", 4096 bytes");
    win->currentPage()->ShowRow(0);
    EXPECT_EQ(win->mpegPanel()->toolTip().toStdString(), "Stream: OK");

    // The plan lists the damaged file only; Cancel changes nothing, OK repairs it.
    std::vector<std::string> planned;
    bool answer = false;
    win->runPreview = [&](CPlanPreviewDlg& dlg) {
        planned.clear();
        QTableWidget* t = dlg.table();
        for (int r = 0; r < t->rowCount(); ++r)
            planned.push_back(t->item(r, CPlanPreviewDlg::colFile)->text().toStdString() + " " +
                              t->item(r, CPlanPreviewDlg::colChange)->text().toStdString());
        return answer;
    };
    win->commandAction(cmdRepairStreams)->trigger();
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].rfind("b.mp3 ", 0), 0u) << planned[0];
    EXPECT_NE(planned[0].find("remove junk between frames"), std::string::npos) << planned[0];
    EXPECT_EQ(ReadFileBytes(b), bBefore);
    answer = true;
    win->commandAction(cmdRepairStreams)->trigger();
    EXPECT_EQ(ReadFileBytes(a), aBefore);
    // The zeros gone, every frame as it was (the header frame's TOC counts without them).
    const Bytes repaired = ReadFileBytes(b);
    const size_t audio = LayerThreeFrameOffsets(cbr).at(1);
    ASSERT_EQ(repaired.size(), cbr.size());
    EXPECT_TRUE(std::equal(cbr.begin() + long(audio), cbr.end(), repaired.begin() + long(audio)));
    EXPECT_EQ(column(ListId::v2, colStream)[1], "OK");
}

} // namespace
} // namespace tavrin::test
