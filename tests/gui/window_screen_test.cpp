// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the screen: it grows beyond its designed size (the list takes the extra
// height and width, the tab pages the extra width), fits a small or scaled screen with every
// control reachable, and keeps the splitter's position across a restart.
//
// A screen of another size or scale needs its own process: the tests named WindowScreen run
// this program again with the offscreen platform configured for that screen, and the child
// runs the matching ScreenChild test (skipped in a normal run).
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "prefs_test_support.h"
#include "ui/format_prop_sheet.h"
#include "ui/mpeg_info_dlg.h"
#include "ui/prefs_dlg.h"
#include "ui/prefs_show_preferences.h"
#include "ui/tag_box_id3v1.h"
#include <QPushButton>

namespace tavrin::test {
namespace {

bool InChild() {
    return std::getenv("TAVRIN_SCREEN_CHILD") != nullptr;
}

// Runs one ScreenChild test in a new process on a screen of `width` x `height` pixels at
// `scale`; returns its output when it failed, "" when it passed.
std::string RunOnScreen(const char* test, int width, int height, const char* scale) {
    QTemporaryDir tmp;
    QString config = tmp.filePath(QStringLiteral("screen.json"));
    WriteFileText(config.toStdString(),
                  "{\"screens\":[{\"name\":\"test\",\"x\":0,\"y\":0,\"width\":" +
                      std::to_string(width) + ",\"height\":" + std::to_string(height) +
                      ",\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
    env.insert(QStringLiteral("TAVRIN_SCREEN_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ScreenChild.") + QString::fromLatin1(test)});
    if (!child.waitForFinished(120000))
        return "the child did not finish";
    std::string out = child.readAll().toStdString();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return out.empty() ? "the child failed" : out;
    if (out.find("[  PASSED  ] 1 test") == std::string::npos)
        return "the child ran no test:\n" + out;
    return "";
}

QRect RectIn(QWidget* w, QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

// The list's size and the ID3v1.1 tag box's width.
struct Sizes {
    int listHeight, listWidth, tagBoxWidth, mpegWidth;
};

Sizes Measure(CMainDlg& w) {
    QApplication::processEvents();
    return {w.v1Page()->view()->height(), w.v1Page()->view()->width(), w.v1TagBox()->width(),
            w.mpegPanel()->width()};
}

class ScreenChild : public GuiTest {
  protected:
    void SetUp() override {
        if (!InChild())
            GTEST_SKIP() << "runs in its own process (WindowScreen)";
    }
};

class WindowScreen : public GuiTest {};

} // namespace

TEST_F(ScreenChild, MaximizedListTallerTagBoxWider) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1600, 1000));
    CMainDlg& w = open();
    w.resize(w.minimumSize()); // the designed size
    Sizes designed = Measure(w);
    EXPECT_EQ(w.size(), w.minimumSize());
    ASSERT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    w.showMaximized();
    QApplication::processEvents();
    // The whole screen (less the frame the platform draws around it).
    ASSERT_GE(w.width(), 1600 - 10);
    ASSERT_GE(w.height(), 1000 - 10);
    Sizes maximized = Measure(w);
    EXPECT_GT(maximized.listHeight, designed.listHeight + 300);
    EXPECT_GT(maximized.listWidth, designed.listWidth + 600);
    EXPECT_GT(maximized.tagBoxWidth, designed.tagBoxWidth + 600);
    EXPECT_EQ(maximized.mpegWidth, designed.mpegWidth); // the right-hand column keeps its size
    // Nothing under the splitter needs scrolling at this size.
    EXPECT_FALSE(w.lowerArea()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(w.lowerArea()->horizontalScrollBar()->isVisible());
    // The right-hand column follows the right edge.
    QRect format = RectIn(w.filenameFormatList(), &w);
    EXPECT_GT(format.right(), 1600 - 40);
    EXPECT_LE(format.right(), 1600);
}

TEST_F(WindowScreen, MaximizedOn1600x1000TheListIsTallerAndTheTagBoxWider) {
    EXPECT_EQ(RunOnScreen("MaximizedListTallerTagBoxWider", 1600, 1000, "1"), "");
}

// Every visible control lies inside the window, and inside its parent, unless it is inside a
// scroll area (reached by scrolling).
void ExpectEveryControlReachable(CMainDlg& w, int tab) {
    QRect window = w.rect();
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&w) || child->isWindow())
            continue;
        bool scrolled = false;
        for (QWidget* p = child->parentWidget(); p && p != &w; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
                area && p == area->viewport())
                scrolled = true;
        QWidget* parent = child->parentWidget();
        if (scrolled)
            continue;
        QString name = child->objectName().isEmpty()
                           ? QString::fromLatin1(child->metaObject()->className())
                           : child->objectName();
        EXPECT_TRUE(window.contains(RectIn(child, &w)))
            << "tab " << tab << ": " << name.toStdString() << " outside the window";
        if (parent && parent != &w) {
            EXPECT_TRUE(parent->rect().contains(child->geometry()))
                << "tab " << tab << ": " << name.toStdString() << " cut off by its parent "
                << parent->metaObject()->className();
        }
    }
}

TEST_F(ScreenChild, EveryControlReachable) {
    QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(available.height(), 500); // a small screen: the designed size does not fit
    WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}});
    CMainDlg& w = open();
    load(dir.path());
    EXPECT_TRUE(available.contains(w.frameGeometry())) << "the window is larger than the screen";
    for (int tab = 0; tab < 4; ++tab) {
        w.selectTab(tab);
        QApplication::processEvents();
        ExpectEveryControlReachable(w, tab);
    }
    // The lower area scrolls; the list keeps room for a few rows and its path box.
    EXPECT_TRUE(w.lowerArea()->verticalScrollBar()->isVisible());
    EXPECT_GT(w.v1Page()->view()->height(),
              3 * w.v1Page()->view()->verticalHeader()->defaultSectionSize());
}

TEST_F(WindowScreen, At1366x768AndScale2EveryControlOfTheFourTabsIsReachable) {
    EXPECT_EQ(RunOnScreen("EveryControlReachable", 1366, 768, "2"), "");
}

TEST_F(WindowScreen, AStoredPlacementLargerThanTheScreenIsBroughtOntoIt) {
    QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    CMainDlg& w = open("[Version 1.2]\nflags=0\nshowCmd=1\nx1=3000\ny1=2500\nx2=7000\ny2=5000\n");
    QRect frame = w.frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // As large as the screen allows.
    EXPECT_GE(frame.width(), available.width() - 10);
    EXPECT_GE(frame.height(), available.height() - 10);
}

TEST_F(WindowScreen, TheSplitterPositionSurvivesARestart) {
    CMainDlg& first = open();
    QList<int> sizes = first.splitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    int designedList = first.v1Page()->view()->height();
    // The user gives the lower area 80 more pixels.
    first.splitter()->setSizes({sizes[0] - 80, sizes[1] + 80});
    QApplication::processEvents();
    EXPECT_LT(first.v1Page()->view()->height(), designedList);
    first.saveSettingsNow();
    win.reset();

    CMainDlg& second = open();
    EXPECT_EQ(second.splitter()->sizes(), (QList<int>{sizes[0] - 80, sizes[1] + 80}));
    EXPECT_EQ(second.v1Page()->view()->height(), designedList - 80);
    // The tab pages took the height the list gave up.
    second.saveSettingsNow();
    EXPECT_EQ(second.settings().lowerHeight, sizes[1] + 80);
}

} // namespace tavrin::test

namespace tavrin::test {
namespace {

TEST_F(ScreenChild, StoredLowerHeightClamped) {
    // A height stored on a screen of another size or scale: far too small, far too large.
    for (int stored : {40, 5000}) {
        SCOPED_TRACE(stored);
        CMainDlg& w = open("[Version 1.2]\nLowerHeight=" + std::to_string(stored) + "\n");
        QApplication::processEvents();
        EXPECT_FALSE(w.lowerArea()->verticalScrollBar()->isVisible());
        QWidget* box = w.v1TagBox();
        for (QWidget* field : box->findChildren<QWidget*>()) {
            if (!field->isVisibleTo(box))
                continue;
            EXPECT_TRUE(w.lowerArea()->viewport()->rect().contains(
                RectIn(field, w.lowerArea()->viewport())))
                << field->metaObject()->className();
        }
        EXPECT_GT(w.v1Page()->view()->height(),
                  3 * w.v1Page()->view()->verticalHeader()->defaultSectionSize());
        win.reset();
    }
}

// Every button of a dialog lies inside it, and the dialog (with a frame) on the screen.
void ExpectDialogFits(QDialog& dlg) {
    dlg.show();
    QApplication::processEvents();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(dlg.height(), available.height()) << dlg.objectName().toStdString();
    EXPECT_LE(dlg.width(), available.width()) << dlg.objectName().toStdString();
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(&dlg) || (b->text() != "OK" && b->text() != "Cancel"))
            continue;
        EXPECT_TRUE(dlg.rect().contains(RectIn(b, &dlg))) << b->text().toStdString();
    }
    dlg.hide();
}

TEST_F(ScreenChild, DialogsFitTheScreen) {
    PrefsFixtureLists lists;
    std::unique_ptr<CPrefsDlg> prefs = BuildPreferences(1, lists.target, nullptr);
    ExpectDialogFits(*prefs);
    RecordingNotifier notifier;
    CFormatPropSheet sheet(QStringLiteral("Custom Format Options"), notifier);
    ExpectDialogFits(sheet);
}

} // namespace

TEST_F(WindowScreen, At1600x1000AndScale2PreferencesAndFormatOptionsFitWithOkAndCancel) {
    EXPECT_EQ(RunOnScreen("DialogsFitTheScreen", 1600, 1000, "2"), "");
}

TEST_F(WindowScreen, ALowerHeightStoredOnAnotherScreenLeavesEveryTagFieldShown) {
    EXPECT_EQ(RunOnScreen("StoredLowerHeightClamped", 1600, 1000, "1"), "");
}

} // namespace tavrin::test

namespace tavrin::test {
namespace {

// A first run (no settings at all): about 80 % of the screen's free area, centred, on the
// ID3v2.x list, with the hint in the empty list.
TEST_F(ScreenChild, AFirstRunFillsMostOfTheScreen) {
    firstRun = true;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    CMainDlg& w = open();
    QApplication::processEvents();
    // (never below the designed size: at 1366 x 768 the height is the designed one)
    EXPECT_NEAR(w.width(), std::max(area.width() * 4 / 5, w.minimumWidth()), 2);
    EXPECT_NEAR(w.height(), std::max(area.height() * 4 / 5, w.minimumHeight()), 2);
    const QPoint centre = w.frameGeometry().center();
    EXPECT_NEAR(centre.x(), area.center().x(), 12);
    EXPECT_NEAR(centre.y(), area.center().y(), 24);
    EXPECT_EQ(w.currentTab, 1);
    EXPECT_EQ(w.currentPage(), w.page(ListId::v2));
    EXPECT_EQ(w.currentPage()->view()->emptyHint(),
              QStringLiteral("Add Files (Ctrl+O) or drop a folder here"));
    // Every tag field still shows: never smaller than the designed size.
    EXPECT_GE(w.width(), w.minimumWidth());
    EXPECT_GE(w.height(), w.minimumHeight());
}

TEST_F(WindowScreen, AFirstRunFillsMostOfTheScreenAt1366x768And1920x1080) {
    EXPECT_EQ(RunOnScreen("AFirstRunFillsMostOfTheScreen", 1366, 768, "1"), "");
    EXPECT_EQ(RunOnScreen("AFirstRunFillsMostOfTheScreen", 1920, 1080, "1"), "");
}

} // namespace
} // namespace tavrin::test
