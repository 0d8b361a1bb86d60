// SPDX-License-Identifier: GPL-3.0-or-later
// The first minutes with Tavrin: the picker descends into subfolders unless told otherwise,
// the empty lists say how to load files, a folder of album folders loaded without its
// subfolders offers to load them, and a load over several folders keeps each album together
// (by folder, then file name).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>

#include "gui_fixture.h"
#include "ui/open_dlg.h"

namespace tavrin::test {
namespace {

class FirstRun : public GuiTest {
  protected:
    void SetUp() override {
        WriteTracks(dir, {{"library/Zed/Blue/02 b.mp3"},
                          {"library/Zed/Blue/01 a.mp3"},
                          {"library/Abba/Gold/10 z.mp3"},
                          {"library/Abba/Gold/02 y.mp3"},
                          {"library/Abba/Arrival/01 x.mp3"}});
    }
};

TEST_F(FirstRun, ThePickerRecursesAndAnAlbumLibraryLoadsSortedByFolder) {
    firstRun = true;
    open();
    EXPECT_EQ(win->currentTab, 1);
    for (ListId list : {ListId::v1, ListId::v2})
        EXPECT_EQ(win->page(list)->view()->emptyHint(),
                  QStringLiteral("Add Files (Ctrl+O) or drop a folder here"));
    // Add Files as the user leaves the picker: its box ticked as it comes.
    bool recurseShown = false;
    win->pickFolder = [&](COpenDlg& dlg) {
        recurseShown = dlg.recurse;
        dlg.folderPath = QString::fromStdString(dir.file("library"));
        return true;
    };
    win->addFiles();
    EXPECT_TRUE(recurseShown);
    const std::vector<std::string> byFolder{"Abba/Arrival/01 x.mp3", "Abba/Gold/02 y.mp3",
                                            "Abba/Gold/10 z.mp3", "Zed/Blue/01 a.mp3",
                                            "Zed/Blue/02 b.mp3"};
    for (ListId list : {ListId::v1, ListId::v2}) {
        SCOPED_TRACE(list == ListId::v1 ? "v1" : "v2");
        std::vector<std::string> shown;
        for (const std::string& path : column(list, colFilePath))
            shown.push_back(path);
        std::vector<std::string> names = column(list);
        ASSERT_EQ(names.size(), byFolder.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(byFolder[i].substr(byFolder[i].rfind('/') + 1), names[i]) << i;
        EXPECT_EQ(win->page(list)->sortColumn, colFilePath);
        EXPECT_EQ(win->page(list)->view()->horizontalHeader()->sortIndicatorSection(), colFilePath);
        EXPECT_TRUE(win->page(list)->view()->emptyHint().isEmpty());
    }
    EXPECT_TRUE(questions.empty());
    // The choice is stored for the next start.
    win->exitProgram();
    EXPECT_NE(ReadFileText(settingsPath()).find("Recursesubdir=1"), std::string::npos);
}

TEST_F(FirstRun, OneFolderIsSortedByFileName) {
    open();
    load(dir.file("library/Abba/Gold"));
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"02 y.mp3", "10 z.mp3"}));
    EXPECT_EQ(win->page(ListId::v1)->sortColumn, colFileName);
}

TEST_F(FirstRun, AFolderOfAlbumFoldersLoadedAloneOffersItsSubfolders) {
    struct Case {
        const char* name;
        bool answer;
        std::vector<std::string> listed; // sorted
        bool recurseAfter;
    };
    for (const Case& c : std::vector<Case>{
             {"yes loads the subfolders",
              true,
              {"01 a.mp3", "01 x.mp3", "02 b.mp3", "02 y.mp3", "10 z.mp3"},
              true},
             {"no leaves the list empty", false, {}, false},
         }) {
        SCOPED_TRACE(c.name);
        questions.clear();
        open();
        win->confirm = [&](const QString& q) {
            questions.push_back(q.toStdString());
            return c.answer;
        };
        load(dir.file("library"), false);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_NE(questions[0].find(dir.file("library") + " holds no MP3 files, but its "
                                                          "subfolders do."),
                  std::string::npos)
            << questions[0];
        std::vector<std::string> names = column(ListId::v1);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.listed);
        EXPECT_EQ(win->recurse, c.recurseAfter);
        EXPECT_EQ(win->page(ListId::v1)->view()->emptyHint().isEmpty(), !c.listed.empty());
        win.reset();
    }
    // A folder whose subfolders hold nothing either asks nothing.
    questions.clear();
    open();
    dir.mkdir("empty");
    dir.mkdir("empty/sub");
    load(dir.file("empty"), false);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(column(ListId::v1).empty());
}

} // namespace
} // namespace tavrin::test
