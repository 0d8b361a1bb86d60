// SPDX-License-Identifier: GPL-3.0-or-later
// The window says what happened and lets the user find a file: the window of failed files
// after a batch, the Status after a load, FilePath relative to the loaded folder, Refresh
// keeping the sort, the keys that reach the context menu and the preferences, and the window
// faults found in review (one case each).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include "gui_fixture.h"
#include "support/fault_injection.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"
#include "ui/batch_errors_dlg.h"
#include "ui/mpeg_info_dlg.h"
#include "ui/open_dlg.h"
#include "ui/prefs_dlg.h"
#include "ui/tag_box_id3v1.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin::test {
namespace {

class WindowReports : public GuiTest {
  protected:
    // Five files: four in the folder, one in its subfolder "ro"; loaded with subfolders.
    std::vector<std::string> openFive() {
        std::vector<std::string> paths =
            WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}, {"c.mp3"}, {"d.mp3"}, {"ro/e.mp3"}});
        open("[Preferences]\nbJournal=0\n");
        load(dir.path(), true);
        return paths;
    }
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
};

TEST_F(WindowReports, ABatchWithAFailedFileListsItWithItsCauseAndCountsIt) {
    std::vector<std::string> paths = openFive();
    ASSERT_EQ(win->v2Page()->rowCount(), 5);
    win->selectTab(1);
    win->runCommand(cmdSelectAllFiles);
    auto* title = qobject_cast<QLineEdit*>(win->v2TagBox()->fieldControl(TagField::title));
    ASSERT_NE(title, nullptr);
    type(title, QStringLiteral("New Title"));

    std::vector<BatchFailure> listed;
    QString summary, text;
    int barValue = -1;
    QString percent = QStringLiteral("?");
    win->showBatchErrors = [&](CBatchErrorsDlg& dlg) {
        // The run is over: the progress bar behind the window is empty again.
        barValue = win->progressBar()->value();
        percent = win->percentLabel()->text();
        listed = dlg.failures();
        summary = dlg.summaryLabel()->text();
        text = dlg.listBox()->toPlainText();
        dlg.selectButton()->click();
    };
    {
        // The folder "ro" takes no new file: the tag that needs the file rewritten fails there.
        ScopedFault fault(FailStep("mkstemp", EACCES, 0, "/ro/"));
        win->runCommand(cmdWriteTags);
    }
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(barValue, 0);
    EXPECT_EQ(percent, QString());
    EXPECT_EQ(listed[0].path, paths[4]);
    const int failedRow = win->v2Page()->findRowByPath(paths[4]);
    const std::string status = win->v2Page()->cell(failedRow, colV2Status);
    ASSERT_EQ(status.rfind("ERROR: ", 0), 0u) << status;
    EXPECT_EQ(listed[0].cause, status.substr(7)); // the cause the Status names
    EXPECT_EQ(text.toStdString(), paths[4] + ": " + listed[0].cause + "\n");
    EXPECT_TRUE(summary.startsWith(QStringLiteral("Mass Tagged 4 of 5 Files")))
        << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral(" \u2014 1 failed"))) << summary.toStdString();
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: ") + summary);
    // "Select These Files": only the failed file's row is selected.
    std::vector<int> rows = win->v2Page()->selectedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(win->v2Page()->pathOfRow(rows[0]), paths[4]);

    // A batch without failures shows no window and no count.
    listed.clear();
    bool shown = false;
    win->showBatchErrors = [&](CBatchErrorsDlg&) { shown = true; };
    win->runCommand(cmdSelectAllFiles);
    win->runCommand(cmdSynchronize);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(win->statusText().contains(QStringLiteral("failed")));
}

TEST_F(WindowReports, AFileChangedSinceTheLoadIsRefusedAndItsRowsShowItAsItIs) {
    std::vector<std::string> paths = WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}});
    for (const std::string& p : paths)
        ASSERT_TRUE(SetId3v2TextField(p, TagField::title, "T"));
    open("[Preferences]\nbJournal=0\n");
    load(dir.path());
    // Another program retitles b.mp3: Synchronize would copy the title the list still shows.
    ASSERT_TRUE(SetId3v2TextField(paths[1], TagField::title, "Other"));
    std::vector<BatchFailure> listed;
    win->showBatchErrors = [&](CBatchErrorsDlg& dlg) { listed = dlg.failures(); };
    win->selectTab(0);
    win->runCommand(cmdSelectAllFiles);
    win->runCommand(cmdSynchronize);

    const int v1Row = win->v1Page()->findRowByPath(paths[1]);
    const int v2Row = win->v2Page()->findRowByPath(paths[1]);
    EXPECT_EQ(win->v1Page()->cell(v1Row, colV1Status), "ERROR: Changed since it was loaded");
    EXPECT_EQ(win->v2Page()->cell(v2Row, colTitle), "Other");
    EXPECT_EQ(CId3v1File::ReadTag(paths[1]).title, "");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, paths[1]);
    // The file nobody else touched is synchronized.
    EXPECT_EQ(win->v1Page()->cell(win->v1Page()->findRowByPath(paths[0]), colV1Status), "OK");
    EXPECT_EQ(CId3v1File::ReadTag(paths[0]).title, "T");
}

TEST_F(WindowReports, StatusIsEmptyAfterALoadAndFilePathIsRelativeWithTheFullPathAsTooltip) {
    std::vector<std::string> paths = openFive();
    CTagListPage* page = win->v1Page();
    QAbstractItemModel* model = page->view()->model();
    const int row = page->findRowByPath(paths[4]);
    ASSERT_GE(row, 0);
    EXPECT_EQ(page->cell(row, colV1Status), "");
    const QModelIndex pathCell = model->index(row, colFilePath);
    EXPECT_EQ(model->data(pathCell, Qt::DisplayRole).toString(), QStringLiteral("ro/e.mp3"));
    EXPECT_EQ(model->data(pathCell, Qt::ToolTipRole).toString().toStdString(), paths[4]);
    EXPECT_EQ(page->pathOfRow(row), paths[4]); // commands and export keep the full path
    // The view shows the tooltip of a cell: the full path, or the full text of a cut-off cell.
    page->setColumnWidth(colFilePath, 400);
    QTest::qWait(10);
    CTrackTableView* view = page->view();
    EXPECT_EQ(view->cellToolTip(view->visualRect(pathCell).center()).toStdString(), paths[4]);
    const QModelIndex name = model->index(row, colFileName);
    page->setColumnWidth(colFileName, 400);
    EXPECT_EQ(view->cellToolTip(view->visualRect(name).center()), QString());
    page->setColumnWidth(colFileName, 12);
    EXPECT_EQ(view->cellToolTip(view->visualRect(name).center()), QStringLiteral("e.mp3"));
}

TEST_F(WindowReports, RefreshKeepsTheSortColumnOrderAndScrollPosition) {
    std::vector<TrackSpec> many;
    for (int i = 0; i < 60; ++i)
        many.push_back({"t" + std::to_string(100 + i) + ".mp3"});
    WriteTracks(dir, many);
    open();
    load(dir.path());
    CTagListPage* page = win->v1Page();
    page->sortByColumn(colFileName); // FileName again: descending
    ASSERT_FALSE(page->sortAscending);
    QScrollBar* bar = page->view()->verticalScrollBar();
    page->view()->setScrollPosition(0); // the rows laid out
    ASSERT_GT(bar->maximum(), 10);
    bar->setValue(10);
    win->runCommand(cmdRefresh);
    EXPECT_EQ(page->sortColumn, colFileName);
    EXPECT_FALSE(page->sortAscending);
    EXPECT_EQ(page->cell(0, colFileName), "t159.mp3");
    EXPECT_EQ(bar->value(), 10);
}

TEST_F(WindowReports, ShiftF10AndCtrlCommaReachTheirTargets) {
    WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}});
    open();
    load(dir.path());
    CTagListPage* page = win->v1Page();
    page->focusRow(1);
    QTest::keyClick(page->view(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(page->contextMenu()->isVisible());
    page->contextMenu()->hide();

    // Ctrl+, from the list opens the preferences; the item sits in the File menu.
    QAction* prefs = win->commandAction(cmdPreferences);
    ASSERT_NE(prefs, nullptr);
    EXPECT_TRUE(prefs->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    QMenu* file = win->menuBar()->findChild<QMenu*>();
    bool inFileMenu = false;
    for (QMenu* m : win->menuBar()->findChildren<QMenu*>())
        if (m->title() == QStringLiteral("&File") && m->actions().contains(prefs))
            inFileMenu = true;
    EXPECT_NE(file, nullptr);
    EXPECT_TRUE(inFileMenu);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CPrefsDlg*>(QApplication::activeModalWidget());
        seen = dlg != nullptr;
        if (dlg)
            dlg->reject();
    });
    page->view()->setFocus();
    QTest::keyClick(page->view(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(seen);

    // View > Sort by: a column chosen from the keyboard sorts the list.
    QMenu* sortMenu = win->findChild<QMenu*>(QStringLiteral("sortMenu"));
    ASSERT_NE(sortMenu, nullptr);
    emit sortMenu->aboutToShow();
    QAction* byName = nullptr;
    for (QAction* a : sortMenu->actions())
        if (a->text() == QStringLiteral("FileName"))
            byName = a;
    ASSERT_NE(byName, nullptr);
    EXPECT_TRUE(byName->isChecked());
    byName->trigger();
    EXPECT_FALSE(page->sortAscending);
    EXPECT_EQ(page->cell(0, colFileName), "b.mp3");
    // Tab leaves the list.
    EXPECT_FALSE(page->view()->tabKeyNavigation());
}

// The faults found in review, one case each.
TEST_F(WindowReports, ATabSwitchFromAListWithoutAFocusedFileClearsTheOtherSelection) {
    WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}, {"c.mp3"}});
    open();
    load(dir.path());
    win->selectTab(1);
    win->runCommand(cmdSelectAllFiles);
    ASSERT_EQ(win->v2Page()->selectedRows().size(), 3u);
    win->selectTab(0);
    win->v1Page()->focusRow(-1);
    win->selectTab(1);
    EXPECT_TRUE(win->v2Page()->selectedRows().empty());
    // No focused file: an empty tag box.
    EXPECT_EQ(win->v2TagBox()->findChild<QComboBox*>()->currentText(), QString());
}

TEST_F(WindowReports, LoadAndRefreshEmptyTheWholeMpegPanel) {
    WriteTracks(dir, {{"a.mp3"}});
    open();
    load(dir.path());
    win->v1Page()->focusRow(0);
    ASSERT_FALSE(win->mpegPanel()->version.isEmpty());
    win->runCommand(cmdRefresh);
    for (QString* text :
         {&win->mpegPanel()->version, &win->mpegPanel()->fileSize, &win->mpegPanel()->bitrate})
        EXPECT_TRUE(text->isEmpty());
    EXPECT_EQ(win->mpegPanel()->valueLabel(1038)->text(), QString());
}

TEST_F(WindowReports, TheListHasTheKeyboardAfterEachBatch) {
    WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}});
    open();
    load(dir.path());
    win->useFilenameFormatBox()->setChecked(false);
    win->showBatchErrors = [](CBatchErrorsDlg&) {};
    for (int command : {cmdRemoveTags, cmdCleanFilenames, cmdCorrectCaseOfTags}) {
        win->runCommand(cmdSelectAllFiles);
        win->v1TagBox()->firstField()->setFocus();
        win->runCommand(command);
        EXPECT_EQ(QApplication::focusWidget(), win->v1Page()->view()) << command;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << command;
    }
    // Rename File by the ticked filename format.
    win->useFilenameFormatBox()->click();
    ASSERT_TRUE(win->useFilenameFormatBox()->isChecked());
    win->runCommand(cmdSelectAllFiles);
    win->v1TagBox()->firstField()->setFocus();
    win->runCommand(cmdRenameFile);
    EXPECT_EQ(QApplication::focusWidget(), win->v1Page()->view());
}

TEST_F(WindowReports, AnAmpersandInTheStatusIsShownAsWritten) {
    open();
    win->setStatusText("Status: Tagged using Filename & Directory Format");
    EXPECT_EQ(win->statusText(),
              QStringLiteral("Status: Tagged using Filename & Directory Format"));
    EXPECT_EQ(win->findChild<QGroupBox*>(QStringLiteral("1067"))->title(),
              QStringLiteral("Status: Tagged using Filename && Directory Format"));
}

TEST_F(WindowReports, AFolderThatCannotBeReadIsInTheStatusAndInTheListOfFailures) {
    std::vector<std::string> paths = WriteTracks(dir, {{"a.mp3"}, {"ok/b.mp3"}, {"locked/c.mp3"}});
    open("[Preferences]\nbJournal=0\n");
    int shown = 0;
    std::vector<BatchFailure> listed;
    QString title, text;
    bool selectHidden = false;
    win->showBatchErrors = [&](CBatchErrorsDlg& dlg) {
        ++shown;
        listed = dlg.failures();
        title = dlg.windowTitle();
        text = dlg.listBox()->toPlainText();
        selectHidden = dlg.selectButton()->isHidden(); // a folder has no row to select
    };
    {
        ScopedFault fault(FailStep("opendir", EACCES, 0, "/locked"));
        load(dir.path(), true);
    }
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: 2 Files; 1 folder could not be read"));
    ASSERT_EQ(shown, 1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, dir.file("locked"));
    EXPECT_EQ(listed[0].cause, "cannot read the folder: Permission denied");
    EXPECT_EQ(text.toStdString(),
              dir.file("locked") + ": cannot read the folder: Permission denied\n");
    EXPECT_EQ(title, QStringLiteral("Folders That Could Not Be Read"));
    EXPECT_TRUE(selectHidden);

    // Refresh says it again while the folder stays closed, and nothing once it opens.
    {
        ScopedFault fault(FailStep("opendir", EACCES, 0, "/locked"));
        win->runCommand(cmdRefresh);
    }
    EXPECT_EQ(shown, 2);
    win->runCommand(cmdRefresh);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: 3 Files"));
    EXPECT_EQ(win->v1Page()->rowCount(), 3);
}

TEST_F(WindowReports, NoEditOrBatchWritesIntoALinkToAText) {
    const std::string config = "key=value\n";
    WriteFileText(dir.file("config.txt"), config);
    std::vector<std::string> paths = WriteTracks(dir, {{"music/a.mp3"}});
    const std::string link = dir.file("music/link.mp3");
    ASSERT_EQ(::symlink("../config.txt", link.c_str()), 0);
    open("[Preferences]\nbJournal=0\n");
    load(dir.file("music"));
    win->selectTab(0);
    CTagListPage* page = win->v1Page();
    const std::string refused =
        "ERROR: Not an MP3 file: no ID3v2 tag and no MPEG audio frame found";
    ASSERT_EQ(page->cell(page->findRowByPath(link), colV1Status), refused);
    auto click = [&](const std::string& path) {
        const QRect r =
            page->view()->visualRect(page->model()->index(page->findRowByPath(path), colTitle));
        QTest::mouseClick(page->view()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    };

    // An edit typed for the link, saved on leaving it.
    click(link);
    QLineEdit* edit = win->v1TagBox()->edit(TagField::title);
    type(edit, QStringLiteral("Typed"));
    click(paths[0]);
    EXPECT_EQ(ReadFileText(dir.file("config.txt")), config);
    EXPECT_EQ(page->cell(page->findRowByPath(link), colV1Status), refused);

    // Write Tags over both: the link is in the list of failures with the reason.
    std::vector<BatchFailure> listed;
    win->showBatchErrors = [&](CBatchErrorsDlg& dlg) { listed = dlg.failures(); };
    win->runCommand(cmdSelectAllFiles);
    type(edit, QStringLiteral("Both"));
    win->runCommand(cmdWriteTags);
    EXPECT_EQ(ReadFileText(dir.file("config.txt")), config);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, link);
    EXPECT_EQ(listed[0].cause, refused.substr(7));
    EXPECT_EQ(page->cell(page->findRowByPath(paths[0]), colV1Status), "OK");
}

TEST_F(WindowReports, ALongStatusIsCutWithItsWholeTextInTheTooltip) {
    open();
    auto* box = win->findChild<QGroupBox*>(QStringLiteral("1067"));
    const std::string longText =
        "Status: 3 Files \u2014 2 failed: /music/Some Artist/Some Album (Deluxe Edition)/"
        "01 - A Very Long Song Title & More.mp3";
    win->setStatusText(longText);
    EXPECT_EQ(win->statusText().toStdString(), longText);
    const QString title = box->title();
    EXPECT_TRUE(title.endsWith(QChar(0x2026))) << title.toStdString();
    EXPECT_LE(box->fontMetrics().horizontalAdvance(title), box->width());
    EXPECT_EQ(box->toolTip().toStdString(), longText);
    // A text that fits needs no tooltip.
    win->setStatusText("Status: 3 Files");
    EXPECT_EQ(box->title(), QStringLiteral("Status: 3 Files"));
    EXPECT_TRUE(box->toolTip().isEmpty());
    // A wider line shows more of a long text.
    win->setStatusText(longText);
    const int before = box->title().size();
    box->resize(box->width() + 200, box->height());
    EXPECT_GT(box->title().size(), before);
}

TEST_F(WindowReports, TheRootFolderChosenInThePickerIsLoaded) {
    WriteTracks(dir, {{"a.mp3"}});
    open();
    load(dir.path());
    load("/");
    EXPECT_EQ(win->workingFolder, "/");
}

TEST_F(WindowReports, TheShownFolderTypedWithATrailingSlashOpensOnEnter) {
    COpenDlg dlg;
    dlg.initialFolder = QString::fromStdString(dir.path());
    bool accepted = false;
    QObject::connect(&dlg, &QDialog::accepted, [&] { accepted = true; });
    dlg.prepare();
    dlg.show();
    QApplication::processEvents();
    dlg.fileNameEdit()->setText(QString::fromStdString(dir.path()) + QLatin1Char('/'));
    QTest::keyClick(dlg.fileNameEdit(), Qt::Key_Return);
    EXPECT_TRUE(accepted);
    dlg.takeResults();
    EXPECT_EQ(dlg.folderPath.toStdString(), dir.path());
}

} // namespace
} // namespace tavrin::test
