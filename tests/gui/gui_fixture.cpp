// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "gui_fixture.h"

#include <QApplication>
#include <filesystem>

#include "ui/open_dlg.h"
#include "ui/tag_list_page.h"

namespace tavrin::test {

std::vector<std::string> WriteTracks(const TempDir& dir, const std::vector<TrackSpec>& tracks) {
    std::vector<std::string> paths;
    for (const TrackSpec& t : tracks) {
        std::string path = dir.file(t.name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Mp3Builder b;
        b.frames(t.frame, t.frames, t.xing);
        if (t.v1)
            b.id3v1(*t.v1);
        b.writeTo(path);
        paths.push_back(path);
    }
    return paths;
}

CMainDlg& GuiTest::open(const std::string& settingsText) {
    // The tests start on the ID3v1.1 list, with folders loaded without their subfolders,
    // unless their settings say otherwise (a first run, with no settings at all, starts on
    // the ID3v2.x list and recurses: firstRun).
    std::string pinned;
    if (!firstRun && settingsText.find("nTab=") == std::string::npos)
        pinned += "\n[CurrentTab]\nnTab=0\n";
    if (!firstRun && settingsText.find("Recursesubdir=") == std::string::npos)
        pinned += "\n[OpenDlg]\nRecursesubdir=0\n";
    if (!settingsText.empty())
        WriteFileText(settingsPath(), settingsText + pinned);
    else if (!pinned.empty() && !std::filesystem::exists(settingsPath()))
        WriteFileText(settingsPath(), pinned);
    win = std::make_unique<CMainDlg>(settingsPath());
    win->setNotifier(&notes);
    // A preview before a batch is answered with OK unless a test looks at it.
    win->runPreview = [](CPlanPreviewDlg&) { return true; };
    // A question is answered with No (and kept) unless a test answers it.
    win->confirm = [this](const QString& question) {
        questions.push_back(question.toStdString());
        return false;
    };
    win->initDialog();
    win->show();
    QApplication::processEvents();
    return *win;
}

void GuiTest::load(const std::string& folder, bool recurse) {
    // Captures copies, because the picker stays set after load() returns.
    win->pickFolder = [folder, recurse](COpenDlg& dlg) {
        dlg.folderPath = QString::fromStdString(folder);
        dlg.recurse = recurse;
        return true;
    };
    win->addFiles();
}

std::vector<std::string> GuiTest::column(ListId list, int col) const {
    std::vector<std::string> out;
    CTagListPage* page = win->page(list);
    for (int r = 0; r < page->rowCount(); ++r)
        out.push_back(page->cell(r, col));
    return out;
}

void GuiTest::TearDown() {
    // A test may end without having called open().
    if (win) {
        win->hide();
        win.reset();
    }
    QApplication::processEvents();
}

} // namespace tavrin::test
