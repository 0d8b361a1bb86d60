// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "support/temp_dir.h"
#include "ui/open_dlg.h"

namespace tavrin::test {
namespace {

TEST(FolderPicker, GivesTheFolderItShowsWhateverTheName) {
    TempDir dir;
    std::string sub = dir.mkdir("sub");
    WriteFileText(dir.file("song.mp3"), "x");
    COpenDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Select Working Directory");
    // The order matters: filterIndex counts these from 1, so the Mp3 filter is 2.
    EXPECT_EQ(dlg.nameFilters(), (QStringList{"All Files (*.*)", "Mp3 Files (*.mp3)"}));
    dlg.initialFolder = QString::fromStdString(dir.path());
    dlg.recurse = true;
    dlg.prepare();
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.folderEdit()->text().toStdString(), dir.path());
    EXPECT_TRUE(dlg.recurseBox()->isChecked());
    EXPECT_TRUE(dlg.recurseBox()->isVisible());
    ASSERT_NE(dlg.fileNameEdit(), nullptr);
    EXPECT_EQ(dlg.fileNameEdit()->text(), "Open This Folder");

    // Open at once: the initial folder.
    dlg.takeResults();
    EXPECT_EQ(dlg.folderPath.toStdString(), dir.path());

    // Choosing a file puts the preset name back; the result is still the folder.
    dlg.selectFile(QString::fromStdString(dir.file("song.mp3")));
    // Stands for the user clicking the file. The wait runs the event loop, so a name restored a
    // little later is seen too.
    emit dlg.currentChanged(QString::fromStdString(dir.file("song.mp3")));
    QTest::qWait(20);
    EXPECT_EQ(dlg.fileNameEdit()->text(), "Open This Folder");

    // Walking into a subfolder: the subfolder; the filter index and the box come back.
    dlg.setDirectory(QString::fromStdString(sub));
    emit dlg.directoryEntered(QString::fromStdString(sub));
    EXPECT_EQ(dlg.folderEdit()->text().toStdString(), sub);
    dlg.selectNameFilter("Mp3 Files (*.mp3)");
    dlg.recurseBox()->setChecked(false);
    dlg.takeResults();
    EXPECT_EQ(dlg.folderPath.toStdString(), sub);
    // Before takeResults these fields hold what was set at the start; the calls above changed only
    // the controls.
    EXPECT_EQ(dlg.filterIndex, 2);
    EXPECT_FALSE(dlg.recurse);
    dlg.hide();
}

TEST(FolderPicker, ATypedFolderPathIsEnteredAndGivesThatFolder) {
    TempDir dir;
    std::string sub = dir.mkdir("typed");
    COpenDlg dlg;
    dlg.initialFolder = QString::fromStdString(dir.path());
    dlg.prepare();
    dlg.show();
    QApplication::processEvents();
    dlg.fileNameEdit()->setText(QString::fromStdString(sub));
    // Open with a folder's path in the name field: the dialog goes there.
    QMetaObject::invokeMethod(&dlg, "accept");
    QTest::qWait(50);
    // A folder's path does not close the dialog, as accepting a file would; it only moves there,
    // and the preset name returns.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.folderEdit()->text().toStdString(), sub);
    EXPECT_EQ(dlg.fileNameEdit()->text(), "Open This Folder");
    dlg.takeResults();
    EXPECT_EQ(dlg.folderPath.toStdString(), sub);
    dlg.hide();
}

TEST(FolderPicker, HiddenRecurseBoxLeavesTheFlag) {
    TempDir dir;
    COpenDlg dlg;
    dlg.initialFolder = QString::fromStdString(dir.path());
    dlg.recurse = true;
    dlg.hideRecurse = true;
    dlg.filterIndex = 2;
    dlg.prepare();
    dlg.show();
    QApplication::processEvents();
    EXPECT_FALSE(dlg.recurseBox()->isVisible());
    // The index set before prepare picks the filter: 2 selects the second entry.
    EXPECT_EQ(dlg.selectedNameFilter(), "Mp3 Files (*.mp3)");
    dlg.takeResults();
    // The flag keeps its value when its box is hidden, so a caller that hides the box gets back
    // what it passed in.
    EXPECT_TRUE(dlg.recurse);
    EXPECT_EQ(dlg.filterIndex, 2);
    dlg.hide();
}

} // namespace
} // namespace tavrin::test
