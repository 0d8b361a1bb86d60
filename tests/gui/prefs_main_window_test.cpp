// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the preferences, the format options, help and About: which page
// opens, what OK and Cancel change in the window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "ui/about_dlg.h"
#include "ui/format_filename_prop_page.h"
#include "ui/format_prop_sheet.h"
#include "ui/help.h"
#include "ui/prefs_colors_page.h"
#include "ui/prefs_column_chooser_page.h"
#include "ui/prefs_copy_tags_page.h"
#include "ui/prefs_dlg.h"
#include "ui/static_link.h"
#include "ui/tag_box.h"
#include "ui/tag_list_page.h"

namespace tavrin::test {
namespace {

// Runs the window's own commands and works on the modal windows they open, then checks what came
// back to the lists, settings, catalogue, tag box and files. The shared helper queues an action
// before the command blocks, so a test reads in order: load files, select, run the command with
// its clicks, compare. Several tests do a cancelled round first and then an accepted one, to show
// that a cancelled window changes nothing and does not disturb the next command.
class PrefsMainWindow : public GuiTest {
  protected:
    // Runs `command` and lets `act` work on the modal window it opens.
    template <class Dlg> void runWith(int command, std::function<void(Dlg&)> act) {
        // The queued lambda refers to this flag and to `act` by reference, so it has to run while
        // the command is still blocked. `act` must close the window, or runCommand would not
        // return.
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<Dlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            seen = true;
            act(*dlg);
        });
        win->runCommand(command);
        // Catches a command that opens no modal window, in which case the checks inside `act`
        // would be skipped silently.
        EXPECT_TRUE(seen);
    }
};

TEST_F(PrefsMainWindow, ListPreferencesOpenAtTheShowHidePageOfTheCurrentList) {
    open();
    for (int tab : {0, 1}) {
        win->selectTab(tab);
        runWith<CPrefsDlg>(cmdPreferences, [tab](CPrefsDlg& dlg) {
            EXPECT_EQ(dlg.captionOf(dlg.currentPage()),
                      tab == 0 ? "ID3v1.1 Show/Hide Columns" : "ID3v2.x Show/Hide Columns");
            dlg.reject();
        });
    }
}

TEST_F(PrefsMainWindow, DontUseColorsMakesBothListsBlackOnWhite) {
    // b.mp3 is written without an ID3v1 tag, so the first list holds both tagged and untagged rows
    // and both pairs of colours are exercised.
    WriteTracks(dir, {{"a.mp3"}, {"b.mp3", std::nullopt}, {"c.mp3"}});
    open();
    load(dir.path());
    // Makes sure the loops below have rows to check; with empty lists they would pass without
    // testing anything.
    ASSERT_EQ(win->v1Page()->rowCount(), 3);
    runWith<CPrefsDlg>(cmdPreferences, [](CPrefsDlg& dlg) {
        dlg.showPage(dlg.pages()[7]); // Colors
        qobject_cast<CColorsPage*>(dlg.currentPage())->noColoursButton()->click();
        dlg.okButton()->click();
    });
    for (ListId list : {ListId::v1, ListId::v2}) {
        QAbstractItemModel* model = win->page(list)->view()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex cell = model->index(r, colFileName);
            // The colours are read through the model's roles, which is what the view paints from,
            // so the lists must have taken over the new settings without a reload.
            EXPECT_EQ(model->data(cell, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
            EXPECT_EQ(model->data(cell, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        }
    }
    EXPECT_EQ(win->settings().crv1NoTagClr, 0xFFFFFFu);
}

TEST_F(PrefsMainWindow, ExportColumnsChosenInThePreferencesReachTheCatalogue) {
    open();
    runWith<CPrefsDlg>(cmdPreferences, [](CPrefsDlg& dlg) {
        dlg.showPage(dlg.pages()[2]); // ID3v1.1 Export Tags
        auto* page = qobject_cast<CColumnChooserPage*>(dlg.currentPage());
        page->removeAllButton()->click();
        dlg.okButton()->click();
    });
    // The catalogue has its own list of export columns, so OK has to update it as well as the
    // settings. An empty list is a valid choice and must not be turned back into the default.
    EXPECT_TRUE(win->settings().id3v1Export.empty());
    EXPECT_TRUE(win->catalogue().v1ExportColumns.empty());
}

TEST_F(PrefsMainWindow, FormatOptionsOkTakesTheFormatsBackAndRelocksTheFields) {
    open();
    win->useFilenameFormatBox()->click(); // locks Artist and Title
    runWith<CFormatPropSheet>(cmdFormatOptions, [](CFormatPropSheet& sheet) {
        sheet.filenamePage().formatEdit()->setText(QStringLiteral("<Track> - <Album>"));
        sheet.filenamePage().storeButton()->click();
        sheet.okButton()->click();
    });
    QComboBox* list = win->filenameFormatList();
    // The stored format joins the one that was there, at the top of the list, and becomes the
    // current one.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "<Track> - <Album>");
    EXPECT_EQ(list->currentText(), "<Track> - <Album>");
    EXPECT_EQ(win->settings().filenameFormat, "<Track> - <Album>");
    auto* box = dynamic_cast<CTagBox*>(win->tagBox(0));
    ASSERT_NE(box, nullptr);
    // A locked field has its check box disabled.
    EXPECT_TRUE(box->isCheckEnabled(TagField::artist));
    // The lock follows the current format. Artist and Title are released because "<Track> -
    // <Album>" does not contain them, while Album and Track are now filled from the file name and
    // become locked.
    EXPECT_TRUE(box->isCheckEnabled(TagField::title));
    EXPECT_FALSE(box->isCheckEnabled(TagField::album));
    EXPECT_FALSE(box->isCheckEnabled(TagField::track));

    // The sheet works on its own list, so an entry deleted there is gone from the window only
    // after OK.
    runWith<CFormatPropSheet>(cmdFormatOptions, [](CFormatPropSheet& sheet) {
        sheet.filenamePage().deleteButton()->click();
        sheet.reject();
    });
    EXPECT_EQ(list->count(), 2); // Cancel takes nothing back
}

TEST_F(PrefsMainWindow, CopyPromptCancelledCopiesNothingAndOkCopiesTheChosenFields) {
    Id3v1Spec tag;
    tag.title = "Song";
    tag.artist = "Band";
    const std::vector<std::string> paths = WriteTracks(dir, {{"a.mp3", tag}});
    open();
    load(dir.path());
    win->v1Page()->selectAllItems();
    // Comparing the raw bytes shows that the cancelled copy did not touch the file at all, not
    // even by rewriting an equal tag.
    const Bytes before = ReadFileBytes(paths[0]);
    runWith<CPrefsDlg>(cmdCopyV1ToV2, [](CPrefsDlg& dlg) {
        EXPECT_EQ(dlg.captionOf(dlg.currentPage()), "Copy Tags");
        dlg.cancelButton()->click();
    });
    EXPECT_EQ(ReadFileBytes(paths[0]), before);
    EXPECT_EQ(column(ListId::v2, colTitle), std::vector<std::string>{""});
    EXPECT_TRUE(win->ready); // the next command works

    runWith<CPrefsDlg>(cmdCopyV1ToV2, [](CPrefsDlg& dlg) {
        auto* page = qobject_cast<CCopyTagsPage*>(dlg.currentPage());
        ASSERT_NE(page, nullptr);
        // The boxes start ticked, so one click takes the field out. Title is then copied while
        // Artist stays empty in the ID3v2 list.
        page->fieldBox(1)->click(); // Artist is not copied
        dlg.okButton()->click();
    });
    EXPECT_EQ(column(ListId::v2, colTitle), std::vector<std::string>{"Song"});
    EXPECT_EQ(column(ListId::v2, colArtist), std::vector<std::string>{""});
    // The choice made in the prompt is also kept as the new setting, with index 1 standing for
    // Artist as in the page's boxes.
    EXPECT_EQ(win->settings().arCopyTag[1], 0);
}

TEST_F(PrefsMainWindow, ExportPromptCancelledEndsTheExportBeforeTheSaveDialog) {
    WriteTracks(dir, {{"a.mp3"}});
    open();
    load(dir.path());
    win->v1Page()->selectAllItems();
    int asked = 0;
    // Counts how often the save dialog would open. The empty answer stands for a cancelled dialog,
    // so no export file is written.
    win->pickExportFile = [&](const QString&, const QString&) {
        ++asked;
        return QString();
    };
    runWith<CPrefsDlg>(cmdExportData, [](CPrefsDlg& dlg) {
        EXPECT_EQ(dlg.captionOf(dlg.currentPage()), "ID3v1.1 Export Tags");
        dlg.cancelButton()->click();
    });
    EXPECT_EQ(asked, 0);
    runWith<CPrefsDlg>(cmdExportData, [](CPrefsDlg& dlg) { dlg.okButton()->click(); });
    // The same command run again with OK does reach the save dialog, which shows that the zero
    // above came from the cancelled prompt.
    EXPECT_EQ(asked, 1);
}

TEST_F(PrefsMainWindow, HelpAndAboutCommands) {
    QList<QUrl> opened;
    // Replaces the process-wide opener, so no browser starts. Returning true reports the address
    // as opened.
    UrlOpener previous = SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    QTemporaryDir help;
    QFile index(QDir(help.path()).filePath("index.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html></html>");
    index.close();
    // The help folder must contain index.html before the command runs; the test then compares just
    // the file name, because the temporary path differs on each run.
    SetHelpFolder(help.path());
    open();
    win->runCommand(cmdHelp);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].fileName(), "index.html");
    runWith<CAboutDlg>(cmdAbout, [](CAboutDlg& dlg) {
        EXPECT_EQ(dlg.addressLink()->text(), "https://tavrin.example.org/");
        dlg.accept();
    });
    SetHelpFolder({});
    // The installed opener refers to the local list `opened`, so the previous one must be back in
    // place before this test ends.
    SetUrlOpener(previous);
}

} // namespace
} // namespace tavrin::test
