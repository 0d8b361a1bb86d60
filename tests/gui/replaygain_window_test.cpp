// SPDX-License-Identifier: GPL-3.0-or-later
// The window's ReplayGain...: the Tags menu item asks the choices, measures the selected files
// with a progress dialog whose Stop writes nothing, shows the plan of the values (Cancel
// writes nothing) and on OK writes them; the Track Gain and Album Gain columns show them.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressDialog>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "gui_fixture.h"
#include "support/process.h"
#include "ui/plan_preview_dlg.h"
#include "ui/replay_gain_dlg.h"

namespace tavrin::test {
namespace {

class ReplayGainWindow : public GuiTest {
  protected:
    std::vector<std::string> previewRows;
    bool previewAnswer = false;

    void SetUp() override {
        GuiTest::SetUp();
        if (RunProcess({"sh", "-c", "command -v ffmpeg && command -v lame"}).exitStatus != 0)
            GTEST_SKIP() << "needs ffmpeg and lame";
    }
    // A stereo 1 kHz tone `dbfs` below full scale, 4 s, lame CBR.
    std::string tone(const std::string& name, double dbfs) {
        const std::string wav = dir.file(name + ".wav"), mp3 = dir.file(name);
        const std::string a = std::to_string(std::pow(10.0, dbfs / 20.0));
        const std::string wave = a + "*sin(2*PI*1000*t)";
        EXPECT_EQ(RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "aevalsrc=" + wave + "|" + wave + ":s=48000:d=4", wav})
                      .exitStatus,
                  0);
        EXPECT_EQ(RunProcess({"lame", "--quiet", "-b", "192", "--cbr", wav, mp3}).exitStatus, 0);
        std::remove(wav.c_str());
        return mp3;
    }
    QAction* menuItem(int id) { return win->commandAction(id); }
};

TEST_F(ReplayGainWindow, MeasuresPreviewsAndWritesTheValues) {
    const std::string a = tone("a.mp3", -23), b = tone("b.mp3", -33);
    const Bytes aBefore = ReadFileBytes(a), bBefore = ReadFileBytes(b);
    open();
    load(dir.path());
    win->selectTab(0); // the ID3v1.1 tab: the command goes to the ID3v2.x list
    ASSERT_NE(menuItem(cmdReplayGain), nullptr);
    EXPECT_EQ(menuItem(cmdReplayGain)->text().toStdString(), "Replay&Gain...");
    win->runPreview = [this](CPlanPreviewDlg& dlg) {
        previewRows.clear();
        QTableWidget* t = dlg.table();
        for (int r = 0; r < t->rowCount(); ++r)
            previewRows.push_back(t->item(r, CPlanPreviewDlg::colChange)->text().toStdString());
        return previewAnswer;
    };
    win->runReplayGainDlg = [](CReplayGainDlg& dlg) {
        EXPECT_EQ(dlg.options().albumBy, AlbumBy::folder);
        return true;
    };

    // Stop during the measure: no plan, nothing written.
    int steps = 0;
    win->onReplayGainProgress = [&](QProgressDialog& progress) {
        ++steps;
        progress.cancel();
    };
    win->selectTab(1);
    win->currentPage()->selectAllItems();
    menuItem(cmdReplayGain)->trigger();
    EXPECT_GE(steps, 1);
    EXPECT_TRUE(previewRows.empty());
    EXPECT_EQ(ReadFileBytes(a), aBefore);

    // The plan shows the four values of each file (a line each, after the new tag's line:
    // the files have none yet); Cancel writes nothing.
    win->onReplayGainProgress = nullptr;
    menuItem(cmdReplayGain)->trigger();
    ASSERT_EQ(previewRows.size(), 2u);
    for (const std::string& row : previewRows) {
        EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 4) << row;
        EXPECT_NE(row.find("ID3v2 TXXX \"REPLAYGAIN_ALBUM_GAIN\":  \u2192 +7."), std::string::npos)
            << row;
    }
    EXPECT_NE(previewRows[0].find("REPLAYGAIN_TRACK_GAIN\":  \u2192 +5."), std::string::npos)
        << previewRows[0];
    EXPECT_EQ(ReadFileBytes(b), bBefore);

    // OK writes them; the list shows them.
    previewAnswer = true;
    win->runReplayGainDlg = [](CReplayGainDlg& dlg) {
        dlg.albumBox()->setCurrentIndex(2); // no album values
        dlg.truePeakBox()->setChecked(true);
        return true;
    };
    menuItem(cmdReplayGain)->trigger();
    ASSERT_EQ(previewRows.size(), 2u);
    EXPECT_EQ(previewRows[1].find("ALBUM"), std::string::npos) << previewRows[1];
    EXPECT_EQ(column(ListId::v2, colV2Status), (std::vector<std::string>{"OK", "OK"}));
    const std::vector<std::string> gains = column(ListId::v2, colTrackGain);
    ASSERT_EQ(gains.size(), 2u);
    EXPECT_EQ(gains[0].substr(0, 3), "+5.") << gains[0];
    EXPECT_EQ(gains[1].substr(0, 3), "+15") << gains[1];
    EXPECT_NE(ReadFileBytes(a), aBefore);
}

} // namespace
} // namespace tavrin::test
