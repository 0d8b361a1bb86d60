// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping a load: Esc wherever the focus is, or the Stop button beside the progress bar.
// Afterwards the rows read so far stay, the window stays open, and the progress bar and
// percentage are empty again.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "ui/tag_box_id3v1.h"

namespace tavrin::test {
namespace {

constexpr int kFiles = 60;

class LoadStop : public GuiTest {
  protected:
    void SetUp() override {
        std::vector<TrackSpec> tracks;
        for (int i = 0; i < kFiles; ++i)
            tracks.push_back({"f" + std::to_string(100 + i) + ".mp3", Id3v1Spec{.title = "x"}});
        WriteTracks(dir, tracks);
        open();
    }

    // Loads the folder; once 10 files are read runs `stop` and notes whether the scan's hook
    // then sees the stop requested.
    void loadAndStop(const std::function<void()>& stop) {
        bool stopped = false;
        win->onScanEntry = [&] {
            if (!stopped && win->catalogue().count >= 10) {
                stopped = true;
                EXPECT_TRUE(win->stopButton()->isEnabled());
                stop();
                hookSawStop = win->stopRequested;
            }
        };
        load(dir.path());
        win->onScanEntry = nullptr;
    }

    void expectStoppedAndEmpty() {
        EXPECT_TRUE(hookSawStop);
        int rows = win->v1Page()->rowCount();
        EXPECT_GT(rows, 0);
        EXPECT_LT(rows, kFiles);
        EXPECT_EQ(win->v2Page()->rowCount(), rows);
        EXPECT_TRUE(win->isVisible()); // stopping a load is not closing the window
        EXPECT_FALSE(win->stopRequested);
        EXPECT_FALSE(win->loading);
        EXPECT_FALSE(win->stopButton()->isEnabled());
        EXPECT_EQ(win->progressBar()->value(), 0);
        EXPECT_EQ(win->percentLabel()->text(), "");
        EXPECT_EQ(win->statusText().toStdString(), "Status: " + std::to_string(rows) + " Files");
    }

    bool hookSawStop = false;
};

} // namespace

TEST_F(LoadStop, EscStopsTheLoadWhereverTheFocusIs) {
    struct Case {
        const char* where;
        std::function<QWidget*(CMainDlg&)> widget;
    };
    const Case cases[] = {
        {"the list", [](CMainDlg& w) { return w.v1Page()->view(); }},
        {"a tag box field", [](CMainDlg& w) { return w.v1TagBox()->firstField(); }},
        {"the path box", [](CMainDlg& w) { return w.v1Page()->findChild<QLineEdit*>(); }},
        {"Add Files", [](CMainDlg& w) { return w.findChild<QToolButton*>("1065"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        hookSawStop = false;
        loadAndStop([&] {
            QWidget* target = c.widget(*win);
            ASSERT_NE(target, nullptr);
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        });
        expectStoppedAndEmpty();
    }
    // Outside a load, Esc in the list still does nothing.
    QTest::keyClick(win->v1Page()->view(), Qt::Key_Escape);
    EXPECT_TRUE(win->isVisible());
}

TEST_F(LoadStop, TheStopButtonStopsTheLoad) {
    EXPECT_FALSE(win->stopButton()->isEnabled()); // nothing to stop
    EXPECT_TRUE(win->stopButton()->isVisible());
    loadAndStop([&] { QTest::mouseClick(win->stopButton(), Qt::LeftButton); });
    expectStoppedAndEmpty();
}

TEST_F(LoadStop, AFinishedLoadLeavesTheProgressEmpty) {
    load(dir.path());
    EXPECT_EQ(win->v1Page()->rowCount(), kFiles);
    EXPECT_EQ(win->progressBar()->value(), 0);
    EXPECT_EQ(win->percentLabel()->text(), "");
    EXPECT_EQ(win->statusText().toStdString(), "Status: " + std::to_string(kFiles) + " Files");
}

} // namespace tavrin::test
