// SPDX-License-Identifier: GPL-3.0-or-later
// The window's routes of Fix Text Encoding and Remove Extra ID3v2 Tags: the Tags menu items
// run them over the selection; the code-page dialog refuses an unknown name and says so; the
// preview lists each value old -> new, Cancel writes nothing, OK repairs; a stacked tag shows
// in TagInfo and goes, the first tag and the audio byte-identical.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include "gui_fixture.h"
#include "ui/fix_encoding_dlg.h"
#include "ui/plan_preview_dlg.h"

namespace tavrin::test {
namespace {

const std::string kReaction1251 = "\xD0\xE5\xE0\xEA\xF6\xE8\xFF";
const std::string kShownAsLatin1 = "\xC3\x90\xC3\xA5\xC3\xA0\xC3\xAA\xC3\xB6\xC3\xA8\xC3\xBF";

class FixEncodingWindow : public GuiTest {
  protected:
    Bytes audio = Mp3Builder().frames(FrameSpec{}, 3).build();
    std::vector<std::string> previewRows;
    bool previewAnswer = false;

    std::string write(const std::string& name, const Bytes& tags) {
        return Mp3Builder().raw(tags).raw(audio).writeTo(dir.file(name));
    }
    void openOnV2() {
        open();
        load(dir.path());
        win->selectTab(1);
        win->currentPage()->selectAllItems();
        win->runPreview = [this](CPlanPreviewDlg& dlg) {
            previewRows.clear();
            QTableWidget* t = dlg.table();
            for (int r = 0; r < t->rowCount(); ++r)
                previewRows.push_back(t->item(r, CPlanPreviewDlg::colChange)->text().toStdString());
            return previewAnswer;
        };
    }
    QAction* menuItem(int id) { return win->commandAction(id); }
};

TEST_F(FixEncodingWindow, TheMenuItemAsksTheCodePagePreviewsAndRepairs) {
    const std::string bad = write("bad.mp3", Id3v2Tag(3, Id3v2TextFrame("TIT2", kReaction1251)));
    const Bytes before = ReadFileBytes(bad);
    openOnV2();
    ASSERT_EQ(column(ListId::v2, colTitle), std::vector<std::string>{kShownAsLatin1});
    ASSERT_NE(menuItem(cmdFixTextEncoding), nullptr);
    EXPECT_EQ(menuItem(cmdFixTextEncoding)->text().toStdString(), "Fix Text &Encoding...");

    // An unknown name is refused in the dialog; the dialog cancelled changes nothing.
    int asked = 0;
    win->runFixEncodingDlg = [&](CFixEncodingDlg& dlg) {
        ++asked;
        dlg.chooseCodePage(QStringLiteral("CP9999"));
        dlg.accept();
        EXPECT_FALSE(dlg.problemLabel()->isHidden());
        EXPECT_TRUE(dlg.problemLabel()->text().contains(QStringLiteral("CP1251")));
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        return false;
    };
    menuItem(cmdFixTextEncoding)->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(previewRows.empty());

    // CP1251 (the list's entry); Cancel in the preview writes nothing.
    win->runFixEncodingDlg = [&](CFixEncodingDlg& dlg) {
        EXPECT_EQ(dlg.codePage()->name(), "CP1251");
        dlg.accept();
        return dlg.result() == QDialog::Accepted;
    };
    previewAnswer = false;
    menuItem(cmdFixTextEncoding)->trigger();
    ASSERT_EQ(previewRows.size(), 1u);
    EXPECT_NE(previewRows[0].find("ID3v2 Title: " + kShownAsLatin1 + " \u2192 Реакция"),
              std::string::npos)
        << previewRows[0];
    EXPECT_EQ(ReadFileBytes(bad), before);

    previewAnswer = true;
    menuItem(cmdFixTextEncoding)->trigger();
    EXPECT_EQ(column(ListId::v2, colTitle), std::vector<std::string>{"Реакция"});
    EXPECT_EQ(column(ListId::v2, colV2Status), std::vector<std::string>{"OK"});
    EXPECT_NE(ReadFileBytes(bad), before);
}

TEST_F(FixEncodingWindow, RemoveExtraId3v2TagsKeepsTheFirstTagAndTheAudio) {
    const Bytes first = Id3v2Tag(3, Id3v2TextFrame("TIT2", "First"), 16);
    const Bytes second = Id3v2Tag(3, Id3v2TextFrame("TIT2", "Second"));
    const std::string path = write("s.mp3", Concat(first, second));
    openOnV2();
    EXPECT_EQ(column(ListId::v2, colTagInfo), std::vector<std::string>{"ID3v2.x Tag + 1 more"});
    ASSERT_NE(menuItem(cmdRemoveExtraV2), nullptr);
    EXPECT_EQ(menuItem(cmdRemoveExtraV2)->text().toStdString(), "Remove E&xtra ID3v2 Tags");
    previewAnswer = true; // the preview, answered with OK
    menuItem(cmdRemoveExtraV2)->trigger();
    EXPECT_EQ(ReadFileBytes(path), Concat(first, audio));
    EXPECT_EQ(column(ListId::v2, colTagInfo), std::vector<std::string>{"ID3v2.x Tag"});
    EXPECT_EQ(column(ListId::v2, colTitle), std::vector<std::string>{"First"});
}

} // namespace
} // namespace tavrin::test
