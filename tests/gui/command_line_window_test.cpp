// SPDX-License-Identifier: GPL-3.0-or-later
// `tavrin PATH...` (the desktop's Open With): the files and folders named are loaded into one
// list as a drop of them is, with subfolders for `--recurse` (this run only); a path that
// cannot be read or is no MP3 file is named in a message in the window while the others load.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "app/main_app.h"
#include "gui_fixture.h"

namespace tavrin::test {
namespace {

class CommandLineWindow : public GuiTest {
  protected:
    void SetUp() override {
        WriteTracks(dir, {{"a.mp3"},
                          {"b.mp3"},
                          {"c.mp3"},
                          {"album/d.mp3"},
                          {"album/deep/e.mp3"},
                          {"other/f.mp3"}});
        WriteFileText(dir.file("cover.txt"), "not an audio file");
    }
    std::vector<std::string> names(ListId list) const {
        std::vector<std::string> n = column(list);
        std::sort(n.begin(), n.end());
        return n;
    }
};

TEST_F(CommandLineWindow, FilesAndFoldersAreLoadedAsADropIs) {
    const struct {
        const char* what;
        std::vector<std::string> named; // relative to the test folder
        bool recurse;
        std::vector<std::string> listed;
        std::string workingFolder;
    } cases[] = {
        {"FILE FILE FOLDER", {"a.mp3", "b.mp3", "album"}, false, {"a.mp3", "b.mp3", "d.mp3"}, ""},
        {"--recurse FOLDER", {"album"}, true, {"d.mp3", "e.mp3"}, "album"},
        {"a folder alone", {"other"}, false, {"f.mp3"}, "other"},
        {"two folders with their subfolders",
         {"album", "other"},
         true,
         {"d.mp3", "e.mp3", "f.mp3"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        std::vector<std::string> paths;
        for (const std::string& p : c.named)
            paths.push_back(dir.file(p));
        win->loadCommandLine(paths, c.recurse);
        EXPECT_EQ(names(ListId::v1), c.listed);
        EXPECT_EQ(names(ListId::v2), c.listed);
        EXPECT_TRUE(notes.notices.empty());
        EXPECT_EQ(win->workingFolder,
                  c.workingFolder.empty() ? dir.path() : dir.file(c.workingFolder));
        // Refresh loads the same again.
        win->refresh();
        EXPECT_EQ(names(ListId::v1), c.listed);
        // Neither the folder nor --recurse is kept for the next start.
        win->exitProgram();
        const std::string settings = ReadFileText(settingsPath());
        EXPECT_EQ(settings.find("InitialPath=" + dir.path()), std::string::npos) << settings;
        EXPECT_EQ(settings.find("Recursesubdir=1"), std::string::npos) << settings;
        win.reset();
    }
}

TEST_F(CommandLineWindow, AnUnreadablePathIsNamedInTheWindowAndTheOthersLoad) {
    open();
    const std::string missing = dir.file("gone.mp3"), notMp3 = dir.file("cover.txt"),
                      underFile = dir.file("a.mp3") + "/x.mp3";
    win->loadCommandLine({missing, dir.file("b.mp3"), notMp3, underFile, dir.file("other")}, false);
    EXPECT_EQ(names(ListId::v2), (std::vector<std::string>{"b.mp3", "f.mp3"}));
    ASSERT_EQ(notes.notices.size(), 1u);
    EXPECT_EQ(notes.notices[0].kind, NoticeKind::error);
    const std::string& text = notes.notices[0].text;
    EXPECT_EQ(text, "Not loaded:\ncannot read \"" + missing + "\": No such file or directory\n\"" +
                        notMp3 + "\": not an audio file Tavrin lists\ncannot read \"" + underFile +
                        "\": Not a directory");

    // Nothing loadable at all: the window stays empty and says why.
    win.reset();
    notes.notices.clear();
    open();
    win->loadCommandLine({missing}, false);
    EXPECT_EQ(win->v2Page()->rowCount(), 0);
    ASSERT_EQ(notes.notices.size(), 1u);
    EXPECT_NE(notes.notices[0].text.find(missing), std::string::npos);
}

// The program's start-up: paths relative to the current folder, loaded once the window is up.
TEST_F(CommandLineWindow, TheApplicationLoadsWhatItIsGiven) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    CMainApp app;
    std::vector<std::string> listed;
    // Once the run's event loop is running and the window's load is done: look, then end the
    // run. (A timer also fires inside the load's own event handling, before the run's loop
    // starts; a quit then would be lost and the run would never end.)
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CMainDlg* w = app.mainWindow();
        if (QThread::currentThread()->loopLevel() == 0 || !w || w->loading || !w->ready)
            return;
        poll.stop();
        CTagListPage* page = w->v2Page();
        for (int row = 0; row < page->rowCount(); ++row)
            listed.push_back(page->cell(row, colFileName));
        std::sort(listed.begin(), listed.end());
        w->exitProgram();
        QCoreApplication::quit();
    });
    poll.start();
    const int status = app.InitInstance(settingsPath(), {"c.mp3", "album"}, true);
    QDir::setCurrent(before);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(listed, (std::vector<std::string>{"c.mp3", "d.mp3", "e.mp3"}));
}

} // namespace
} // namespace tavrin::test
