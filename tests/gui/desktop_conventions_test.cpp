// SPDX-License-Identifier: GPL-3.0-or-later
// The conventions of a Linux desktop program: Ctrl+F into the filter box, the Help menu,
// File > Open Recent kept in the settings, the title naming the loaded folder, Ctrl+Q quits
// and Enqueue hands every selected file over in one go.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "gui_fixture.h"
#include "platform/ini_file.h"
#include "ui/desktop_shell.h"
#include "ui/tag_list_page.h"
#include "ui/track_list_model.h"

namespace tavrin::test {
namespace {

using DesktopConventions = GuiTest;

QMenu* menuNamed(CMainDlg& w, const QString& title) {
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

QStringList texts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(DesktopConventions, HelpMenuAndKeys) {
    CMainDlg& w = open();
    QStringList menus;
    for (QAction* a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus.last(), "&Help");
    QMenu* help = menuNamed(w, "&Help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(texts(help),
              (QStringList{"Help &Contents\tF1", "&Command-Line Help", "-", "&About Tavrin"}));
    QMenu* file = menuNamed(w, "&File");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(texts(file).contains("En&queue\tCtrl+E"));
    EXPECT_TRUE(texts(file).contains("Open &Recent"));
    EXPECT_EQ(w.commandAction(cmdExit)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(DesktopConventions, CtrlFMovesTheFocusIntoTheFilterBox) {
    WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "A"}}, {"b.mp3", Id3v1Spec{.title = "B"}}});
    CMainDlg& w = open();
    w.show();
    load(dir.path());
    w.v1Page()->view()->setFocus();
    QLineEdit* box = w.v1Page()->filterBox();
    box->setText("old");
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->selectedText(), "old"); // typing replaces the old filter
}

TEST_F(DesktopConventions, TheTitleNamesTheLoadedFolder) {
    const std::string album = dir.mkdir("Music/Band/Album");
    WriteTracks(dir, {{"Music/Band/Album/a.mp3", Id3v1Spec{.title = "A"}}});
    CMainDlg& w = open();
    EXPECT_EQ(w.windowTitle(), "Tavrin");
    load(album);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Band/Album \u2014 Tavrin"));
}

// The last loads are offered again, newest first, each once, at most ten, and survive the
// window; one that is gone is named and dropped.
TEST_F(DesktopConventions, OpenRecentOffersTheLastLoadsAndKeepsThem) {
    std::vector<std::string> folders;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "f" + std::to_string(i);
        folders.push_back(dir.mkdir(name));
        WriteTracks(dir, {{name + "/t.mp3", Id3v1Spec{.title = name}}});
    }
    CMainDlg& w = open();
    for (const std::string& f : folders)
        load(f);
    load(folders[3]); // again: moves to the top
    ASSERT_EQ(w.settings().recentPaths.size(), 10u);
    EXPECT_EQ(w.settings().recentPaths[0], folders[3]);
    EXPECT_EQ(w.settings().recentPaths[1], folders[11]);
    EXPECT_EQ(
        std::count(w.settings().recentPaths.begin(), w.settings().recentPaths.end(), folders[3]),
        1);

    QMenu* recent = w.findChild<QMenu*>("recentMenu");
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 10);
    EXPECT_EQ(recent->actions()[1]->text().toStdString(), "&2 " + folders[11]);
    recent->actions()[1]->trigger();
    EXPECT_EQ(column(ListId::v1, colTitle), (std::vector<std::string>{"f11"}));
    EXPECT_EQ(w.workingFolder, folders[11]);

    // Kept in the settings file when the window closes.
    win->exitProgram();
    win.reset();
    IniFile ini;
    ini.load(settingsPath());
    EXPECT_EQ(ini.readString("Recent", "Path1", ""), folders[11]);
    EXPECT_EQ(ini.readString("Recent", "Path2", ""), folders[3]);

    CMainDlg& again = open();
    std::filesystem::remove_all(folders[11]);
    again.openRecent(folders[11]);
    EXPECT_EQ(again.settings().recentPaths[0], folders[3]);
    EXPECT_EQ(again.v1Page()->rowCount(), 0);
}

// On a dark desktop palette the rows take its colours, unless the user chose colours.
TEST_F(DesktopConventions, RowColoursFollowADarkPaletteUnlessChosen) {
    WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "A"}}, {"b.mp3", Id3v1Spec{.title = "B"}}});
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::AlternateBase, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Window, QColor(0x28, 0x28, 0x28));
    QApplication::setPalette(dark);
    struct Case {
        std::string settings;
        QColor even, odd, text;
    };
    const Case cases[] = {
        {"", QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20), QColor(0xee, 0xee, 0xee)},
        {"[Preferences]\ncrv1FClr=ff0000\n", QColor(0, 0, 0xff), QColor(Qt::white),
         QColor(Qt::black)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        CMainDlg& w = open(c.settings);
        load(dir.path());
        CTrackListModel* m = w.v1Page()->model();
        EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), c.even);
        EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), c.odd);
        EXPECT_EQ(m->data(m->index(1, 0), Qt::ForegroundRole).value<QColor>(), c.text);
        win.reset();
        std::filesystem::remove(settingsPath());
    }
    QApplication::setPalette(light);
    CMainDlg& w = open();
    load(dir.path());
    CTrackListModel* m = w.v1Page()->model();
    EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(),
              QColor(0xe7, 0xf5, 0xff)); // the light look stays as it was
    EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
}

TEST_F(DesktopConventions, EnqueueHandsEverySelectedFileInListOrder) {
    WriteTracks(dir, {{"c.mp3", std::nullopt}, {"a.mp3", std::nullopt}, {"b.mp3", std::nullopt}});
    CMainDlg& w = open();
    load(dir.path());
    std::vector<QString> queued;
    SetEnqueueHook([&](const QString& p) {
        queued.push_back(p);
        return true;
    });
    w.v1Page()->selectAllItems();
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    SetEnqueueHook(nullptr);
    EXPECT_EQ(queued, (std::vector<QString>{QString::fromStdString(dir.file("a.mp3")),
                                            QString::fromStdString(dir.file("b.mp3")),
                                            QString::fromStdString(dir.file("c.mp3"))}));
}

} // namespace
} // namespace tavrin::test
