// SPDX-License-Identifier: GPL-3.0-or-later
// The bulk tag commands in the window: Replace (a capture group on titles and names, through
// the preview), Import From Text (the table flags a line that does not match; OK sets the
// selected files), the Picture tab's From Folder... (previewed, scaled) and Save Picture As...
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <filesystem>

#include "gui_fixture.h"
#include "ops/image_codec.h"
#include "tags/id3v2_access.h"
#include "ui/bulk_tag_dlgs.h"
#include "ui/picture_dlg.h"
#include "ui/plan_preview_dlg.h"

namespace tavrin::test {
namespace {

// Fixture with two tracks that carry only ID3v1 titles, loaded into an open window. Its preview
// hook stands in for the user: it counts the previews, collects their change texts and accepts
// each plan. A test that needs another dialog sets that hook itself before running the command.
class BulkTagWindow : public GuiTest {
  protected:
    int previews = 0;
    std::vector<std::string> previewRows;
    void SetUp() override {
        WriteTracks(dir,
                    {{"a.mp3", Id3v1Spec{.title = "One"}}, {"b.mp3", Id3v1Spec{.title = "Two"}}});
        open();
        load(dir.path());
        win->runPreview = [this](CPlanPreviewDlg& dlg) {
            ++previews;
            // Rows are appended and never cleared, so a second preview in one test would add to
            // the first one's rows.
            for (int r = 0; r < dlg.table()->rowCount(); ++r)
                previewRows.push_back(
                    dlg.table()->item(r, CPlanPreviewDlg::colChange)->text().toStdString());
            return true;
        };
    }
};

TEST_F(BulkTagWindow, ReplaceWithACaptureGroupOnTitlesAndNames) {
    win->selectTab(0);
    win->currentPage()->selectAllItems();
    win->runReplaceDlg = [](CReplaceDlg& dlg) {
        dlg.fieldBox("FileName")->setChecked(true);
        // The anchored pattern matches a text made wholly of word characters: "One" becomes
        // "[One]". A dot is no word character, yet a.mp3 becomes [a].mp3, so the name is matched
        // without its extension.
        dlg.findEdit()->setText(QStringLiteral("^(\\w+)$"));
        dlg.withEdit()->setText(QStringLiteral("[\\1]"));
        dlg.regexBox()->setChecked(true);
        dlg.accept();
        // The hook reports the dialog's own result, because accept() can refuse the input and
        // leave the dialog unaccepted.
        return dlg.result() == QDialog::Accepted;
    };
    win->runCommand(cmdReplace);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(previewRows.size(), 4u); // two titles, two names
    EXPECT_EQ(column(ListId::v1, colTitle), (std::vector<std::string>{"[One]", "[Two]"}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("[a].mp3")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("[b].mp3")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.mp3")));
}

TEST_F(BulkTagWindow, ReplaceSaysWhatIsWrongInTheDialog) {
    CReplaceDlg dlg;
    dlg.findEdit()->setText(QStringLiteral("(open"));
    dlg.regexBox()->setChecked(true);
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(
        dlg.errorLabel()->text().contains(QStringLiteral("not a valid regular expression")));
    // What the engine does not run is said where the pattern is entered, before any file.
    for (const char* find : {"(a)\\1", "a(?=b)", "a{2147483648}"}) {
        dlg.findEdit()->setText(QString::fromUtf8(find));
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << find;
        EXPECT_TRUE(dlg.errorLabel()->text().contains(
            QStringLiteral("not a supported regular expression: \"") + QString::fromUtf8(find)))
            << dlg.errorLabel()->text().toStdString();
    }
}

TEST_F(BulkTagWindow, ImportFromTextFlagsAndSetsTheSelectedFiles) {
    win->selectTab(1);
    win->currentPage()->selectAllItems();
    bool flagged = false;
    win->runImportDlg = [&](CImportTextDlg& dlg) {
        dlg.textEdit()->setPlainText(QStringLiteral("1. Ann - Alpha\nno match\n"));
        // Read before the text is replaced below; both the second row's flag and the "1 of 2
        // files" summary must be there.
        flagged = dlg.table()
                      ->item(1, CImportTextDlg::colFields)
                      ->text()
                      .contains(QStringLiteral("does not match")) &&
                  dlg.summary()->text().contains(QStringLiteral("1 of 2 files"));
        dlg.textEdit()->setPlainText(QStringLiteral("1. Ann - Alpha\n2. Bob - Beta\n"));
        // Answers OK only if both files have a row and the button is enabled, so a corrected text
        // must lift the earlier complaint.
        return dlg.table()->rowCount() == 2 && dlg.okButton()->isEnabled();
    };
    win->runCommand(cmdImportText);
    EXPECT_TRUE(flagged);
    // "1. Ann - Alpha" splits into track 1, artist Ann and title Alpha. Lines go to files in
    // order, so b.mp3 gets the second one.
    EXPECT_EQ(column(ListId::v2, colTitle), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(column(ListId::v2, colArtist), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(column(ListId::v2, colTrack), (std::vector<std::string>{"1", "2"}));
}

TEST_F(BulkTagWindow, PictureTabFromFolderAndSavePictureAs) {
    // Three bytes per pixel, 2400 in all, each 90: a plain grey picture twice as wide as high.
    RgbImage image{40, 20, std::vector<uint8_t>(40 * 20 * 3, 90)};
    WriteFileBytes(dir.file("Folder.jpg"), EncodeJpeg(image, 90));
    win->selectTab(3);
    win->currentPage()->selectAllItems();
    win->runCoverDlg = [](CCoverFromFolderDlg& dlg) {
        dlg.sizeBox()->setValue(16);
        return true;
    };
    win->picturePage()->button(CPictureDlg::idFromFolder)->click();
    EXPECT_EQ(previews, 1);
    const Id3v2Picture cover = GetPictureOfType(dir.file("a.mp3"), 3);
    ASSERT_TRUE(cover.found);
    const RgbImage embedded = DecodeImage(cover.data);
    // The longer side is brought to 16 and the ratio is kept: 40 x 20 times 0.4 gives 16 x 8.
    EXPECT_EQ(embedded.width, 16);
    EXPECT_EQ(embedded.height, 8);

    CPictureDlg* page = win->picturePage();
    page->pictureType = 3;
    page->showFile(dir.file("a.mp3"));
    QString suggested;
    // Takes the place of the file dialog: it records the suggested path and returns a different
    // one, so the test can tell the two apart.
    page->pickSaveFile = [&](const QString& s) {
        suggested = s;
        return QString::fromStdString(dir.file("saved.jpg"));
    };
    page->button(CPictureDlg::idSavePictureAs)->click();
    EXPECT_EQ(suggested.toStdString(), dir.file("cover.jpg"));
    // Compared with the embedded scaled picture, not with Folder.jpg: saving must copy the tag's
    // bytes without encoding them again.
    EXPECT_EQ(ReadFileBytes(dir.file("saved.jpg")), cover.data);
}

} // namespace
} // namespace tavrin::test
