// SPDX-License-Identifier: GPL-3.0-or-later
// Names and texts that are not UTF-8 in the window: the list shows a Latin-1 name read in the
// ID3v1 code page while the file keeps its real name (an edit of the name that changes nothing
// renames nothing); Import From Text of a Latin-1
// file shows and writes its lines read in the code page and says so in the Status; the
// failed-files list keeps one line per file whatever its path holds.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>

#include "gui_fixture.h"
#include "tags/id3v2_access.h"
#include "ui/batch_errors_dlg.h"
#include "ui/bulk_tag_dlgs.h"
#include "ui/track_list_model.h"

namespace tavrin::test {
namespace {

class TextInputWindow : public GuiTest {};

TEST_F(TextInputWindow, ALatin1NameIsShownReadInTheCodePageAndKept) {
    const std::string real = dir.file("Caf\xE9 - Cr\xE8me.mp3");
    WriteTracks(dir, {{"Caf\xE9 - Cr\xE8me.mp3", Id3v1Spec{.title = "One"}}});
    open();
    load(dir.path());
    EXPECT_EQ(column(ListId::v1), (std::vector<std::string>{"Café - Crème.mp3"}));
    CTagListPage* page = win->v1Page();
    CTrackListModel* model = page->model();
    EXPECT_EQ(model->data(model->index(0, colFileName), Qt::DisplayRole).toString(),
              QStringLiteral("Café - Crème.mp3"));
    EXPECT_EQ(page->pathOfRow(0), real) << "a file is reached by its real path";

    // Committing the shown name unchanged renames nothing.
    EXPECT_TRUE(model->setData(model->index(0, colFileName), QStringLiteral("Café - Crème.mp3"),
                               Qt::EditRole));
    EXPECT_TRUE(std::filesystem::exists(real));
    EXPECT_EQ(page->pathOfRow(0), real);
}

TEST_F(TextInputWindow, ImportFromALatin1TextFile) {
    WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "One"}}, {"b.mp3", Id3v1Spec{.title = "Two"}}});
    const std::string text = dir.file("list.txt");
    WriteFileText(text, "Caf\xE9 - Cr\xE8me\nPlain - Texte\n");
    open();
    load(dir.path());
    win->selectTab(1);
    win->currentPage()->selectAllItems();
    bool shown = false;
    win->runImportDlg = [&](CImportTextDlg& dlg) {
        dlg.formatEdit()->setText(QStringLiteral("<Artist> - <Title>"));
        EXPECT_TRUE(dlg.loadFile(QString::fromStdString(text)));
        shown = dlg.textEdit()->toPlainText() == QStringLiteral("Café - Crème\nPlain - Texte\n");
        return dlg.okButton()->isEnabled();
    };
    win->runCommand(cmdImportText);
    EXPECT_TRUE(shown);
    EXPECT_EQ(column(ListId::v2, colTitle), (std::vector<std::string>{"Crème", "Texte"}));
    EXPECT_EQ(column(ListId::v2, colArtist), (std::vector<std::string>{"Café", "Plain"}));
    EXPECT_EQ(column(ListId::v2, colV2Status),
              (std::vector<std::string>{"OK: read as CP1252", "OK"}));
    EXPECT_EQ(ReadId3v2Fields(dir.file("a.mp3"), false).title, "Crème");
}

TEST_F(TextInputWindow, TheFailedFilesListKeepsOneLinePerFile) {
    CBatchErrorsDlg dlg(QStringLiteral("Mass Tagged 0 of 2 Files"),
                        {{"/music/two\nlines.mp3", "Permission denied"},
                         {"/music/Caf\xE9.mp3", "a cause\nover two lines"}});
    EXPECT_EQ(dlg.listText(), QStringLiteral("/music/two lines.mp3: Permission denied\n"
                                             "/music/Café.mp3: a cause over two lines\n"));
}

} // namespace
} // namespace tavrin::test
