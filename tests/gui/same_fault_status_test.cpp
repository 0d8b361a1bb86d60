// SPDX-License-Identifier: GPL-3.0-or-later
// One fault, one Status: a file the program may not open fails with the same Status text
// whichever way the change was started (Write Tags, an edit saved on leaving the file, a name
// typed into the list, tavrin-cli).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "gui_fixture.h"
#include "support/fault_injection.h"
#include "support/process.h"
#include "tags/id3v1_file.h"
#include "ui/batch_errors_dlg.h"
#include "ui/tag_box_id3v1.h"

namespace tavrin::test {
namespace {

using SameFault = GuiTest;

const char* const kDenied = "ERROR: Access to the file was denied.";

TEST_F(SameFault, EveryRouteGivesTheSameStatus) {
    struct Route {
        const char* name;
        // Starts the change of a.mp3 (row 0 of the ID3v1.1 list) while the fault holds.
        std::function<void(CMainDlg&)> change;
    };
    auto typeTitle = [](CMainDlg& w, const char* text) {
        QLineEdit* title = w.v1TagBox()->edit(TagField::title);
        title->setFocus();
        title->selectAll();
        QTest::keyClicks(title, QString::fromUtf8(text));
    };
    const Route routes[] = {
        {"Write Tags",
         [&](CMainDlg& w) {
             typeTitle(w, "Written");
             w.runCommand(cmdWriteTags);
         }},
        {"save on leaving the file",
         [&](CMainDlg& w) {
             typeTitle(w, "Saved");
             w.v1Page()->focusRow(1);
         }},
        {"name typed into the list",
         [](CMainDlg& w) { w.v1Page()->RenameInList(0, "renamed.mp3"); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        const auto paths = WriteTracks(
            dir, {{"a.mp3", Id3v1Spec{.title = "A"}}, {"b.mp3", Id3v1Spec{.title = "B"}}});
        const Bytes before = ReadFileBytes(paths[0]);
        open();
        win->showBatchErrors = [](CBatchErrorsDlg&) {};
        load(dir.path());
        QApplication::setActiveWindow(win.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
        win->selectTab(0);
        win->v1Page()->focusRow(0);
        {
            ScopedFault fault(FailStep("open", EACCES, 0, "/a.mp3"));
            route.change(*win);
            QApplication::processEvents();
        }
        const int row = win->v1Page()->findRowByPath(paths[0]);
        ASSERT_GE(row, 0);
        EXPECT_EQ(win->v1Page()->cell(row, colV1Status), kDenied);
        EXPECT_EQ(ReadFileBytes(paths[0]), before);
        win.reset();
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
    }
}

// The command line runs in its own process, out of the seam's reach: there the fault is real,
// a file another user owns that this one may read but not write.
TEST_F(SameFault, TheCommandLineGivesTheSameStatus) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    if (RunProcess({"/bin/sh", "-c", "command -v setpriv"}).exitStatus != 0)
        GTEST_SKIP() << "setpriv is not installed";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const auto paths = WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "A"}}});
    ASSERT_EQ(::chmod(paths[0].c_str(), 0644), 0);
    const Bytes before = ReadFileBytes(paths[0]);
    const std::string settings = dir.file("setup.ini");
    WriteFileText(settings, "[Preferences]\nbJournal=0\n");
    ASSERT_EQ(::chmod(settings.c_str(), 0644), 0);
    ProcessResult r =
        RunProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", TavrinCliPath(),
                    "--settings", settings, "write", "--list", "v1", "--title", "X", paths[0]});
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_EQ(r.out, std::string(kDenied) + "\t" + paths[0] + "\n") << r.err;
    EXPECT_EQ(ReadFileBytes(paths[0]), before);
}

} // namespace
} // namespace tavrin::test
