// SPDX-License-Identifier: GPL-3.0-or-later
// The preview before a batch in the window: Rename File with a format lists each file's old
// and new name and marks a file whose new name is taken; Cancel renames nothing, OK renames
// exactly the listed rows without a conflict. The check box in the preview and the
// preferences turn it off per operation (on by default for renames, tagging from names, Correct
// Case, Convert and the two removals of other tags; off for Clean Filenames). Long paths are cut
// in the middle so the columns fit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <map>

#include "gui_fixture.h"
#include "tags/id3v1_file.h"
#include "ui/plan_preview_dlg.h"
#include "ui/prefs_dlg.h"
#include "ui/prefs_misc_page.h"
#include "ui/prefs_show_preferences.h"
#include "unit/ops/rich_file.h"

namespace tavrin::test {
namespace {

// What a preview showed: its rows as "file | change | conflict".
struct Shown {
    int times = 0;
    std::vector<std::string> rows;
};

class PreviewWindow : public GuiTest {
  protected:
    Shown shown;
    bool answer = false; // OK or Cancel
    bool untick = false; // the check box is unticked in the preview

    void SetUp() override {
        WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "One", .artist = "Band"}},
                          {"b.mp3", Id3v1Spec{.title = "Two", .artist = "Band"}},
                          // Its own name already: not listed.
                          {"Band - Three.mp3", Id3v1Spec{.title = "Three", .artist = "Band"}},
                          // Its new name is taken by the file above.
                          {"c.mp3", Id3v1Spec{.title = "Three", .artist = "Band"}},
                          {"lower case.mp3", Id3v1Spec{.title = "lower title", .artist = "band"}}});
    }
    void openWith(const std::string& settings = "") {
        open(settings);
        load(dir.path());
        win->runPreview = [this](CPlanPreviewDlg& dlg) {
            ++shown.times;
            shown.rows.clear();
            QTableWidget* t = dlg.table();
            for (int r = 0; r < t->rowCount(); ++r)
                shown.rows.push_back(
                    t->item(r, CPlanPreviewDlg::colFile)->text().toStdString() + " | " +
                    t->item(r, CPlanPreviewDlg::colChange)->text().toStdString() + " | " +
                    t->item(r, CPlanPreviewDlg::colConflict)->text().toStdString());
            if (untick)
                dlg.showAgainBox()->setChecked(false);
            return answer;
        };
    }
    std::vector<std::string> files() { return ListFolder(dir.path()); }
    void selectAll() { win->currentPage()->selectAllItems(); }
};

TEST_F(PreviewWindow, RenameListsOldAndNewAndAppliesExactlyTheListedRows) {
    openWith();
    win->useFilenameFormatBox()->click(); // "<Artist> - <Title>"
    selectAll();
    const std::vector<std::string> before = files();

    answer = false; // Cancel
    win->runCommand(cmdRenameFile);
    ASSERT_EQ(shown.times, 1);
    EXPECT_EQ(shown.rows, (std::vector<std::string>{
                              "a.mp3 | a.mp3 \u2192 Band - One.mp3 | ",
                              "b.mp3 | b.mp3 \u2192 Band - Two.mp3 | ",
                              "c.mp3 | c.mp3 \u2192 Band - Three.mp3 | target exists: " +
                                  dir.file("Band - Three.mp3"),
                              "lower case.mp3 | lower case.mp3 \u2192 band - lower title.mp3 | ",
                          }));
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(notes.notices.empty());

    answer = true; // OK
    win->runCommand(cmdRenameFile);
    EXPECT_EQ(shown.times, 2);
    EXPECT_EQ(files(),
              (std::vector<std::string>{"Band - One.mp3", "Band - Three.mp3", "Band - Two.mp3",
                                        "band - lower title.mp3", "c.mp3"}));
    // The lists show the new names.
    std::vector<std::string> names = column(ListId::v1);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, files());
}

TEST_F(PreviewWindow, TheCheckBoxTurnsThePreviewOffForThatOperation) {
    openWith();
    EXPECT_EQ(win->settings().bPreviewRename, 1);
    win->useFilenameFormatBox()->click();
    win->v1Page()->focusRow(0); // a.mp3
    answer = false;
    untick = true;
    win->runCommand(cmdRenameFile);
    EXPECT_EQ(shown.times, 1);
    EXPECT_EQ(win->settings().bPreviewRename, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.mp3"))); // cancelled all the same
    // Next time the rename runs at once.
    win->runCommand(cmdRenameFile);
    EXPECT_EQ(shown.times, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("Band - One.mp3")));
}

TEST_F(PreviewWindow, WriteTagsFromTheNamesShowsTheFieldsThatChange) {
    openWith();
    win->useFilenameFormatBox()->click();
    win->v1Page()->focusRow(win->v1Page()->rowCount() - 1); // Band - Three.mp3 sorts first
    for (int r = 0; r < win->v1Page()->rowCount(); ++r)
        if (win->v1Page()->cell(r, colFileName) == "Band - Three.mp3")
            win->v1Page()->focusRow(r);
    answer = false;
    win->runCommand(cmdWriteTags);
    EXPECT_EQ(shown.times, 1);
    // The name gives what the tag has already: nothing to list.
    EXPECT_TRUE(shown.rows.empty());

    for (int r = 0; r < win->v1Page()->rowCount(); ++r)
        if (win->v1Page()->cell(r, colFileName) == "a.mp3")
            win->v1Page()->focusRow(r);
    const Bytes a = ReadFileBytes(dir.file("a.mp3"));
    win->runCommand(cmdWriteTags);
    ASSERT_EQ(shown.rows.size(), 1u);
    EXPECT_NE(shown.rows[0].find("a.mp3 | "), std::string::npos);
    EXPECT_NE(shown.rows[0].find("the file name does not match the filename format"),
              std::string::npos)
        << shown.rows[0];
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), a);
}

TEST_F(PreviewWindow, CleanFilenamesAndCorrectCaseAskOnlyWhenThePreferenceIsOn) {
    openWith();
    EXPECT_EQ(win->settings().bPreviewCleanFilenames, 0);
    EXPECT_EQ(win->settings().bPreviewCorrectCase, 1);
    for (int r = 0; r < win->v1Page()->rowCount(); ++r)
        if (win->v1Page()->cell(r, colFileName) == "lower case.mp3")
            win->v1Page()->focusRow(r);
    win->settings().bPreviewCorrectCase = 1;
    answer = false;
    win->runCommand(cmdCorrectCaseOfTags);
    EXPECT_EQ(shown.times, 1);
    ASSERT_EQ(shown.rows.size(), 1u);
    EXPECT_NE(shown.rows[0].find("Title: lower title \u2192 Lower Title"), std::string::npos)
        << shown.rows[0];
    EXPECT_EQ(CId3v1File::ReadTag(dir.file("lower case.mp3")).title, "lower title");

    win->settings().bPreviewCorrectCase = 0;
    win->runCommand(cmdCorrectCaseOfTags);
    EXPECT_EQ(shown.times, 1);
    EXPECT_EQ(CId3v1File::ReadTag(dir.file("lower case.mp3")).title, "Lower Title");
}

TEST_F(PreviewWindow, ConvertRemoveAndCorrectCaseShowThePreviewUnlessTurnedOff) {
    struct Case {
        const char* title; // the preview's window title
        int command;
        int Settings::*flag;
    };
    const std::vector<Case> cases = {
        {"Preview: Convert ID3v2 to 2.3", cmdConvertToV23, &Settings::bPreviewConvert},
        {"Preview: Convert ID3v2 to 2.4", cmdConvertToV24, &Settings::bPreviewConvert},
        {"Preview: Remove All Non-ID3 Tags", cmdRemoveNonId3, &Settings::bPreviewRemoveNonId3},
        {"Preview: Remove Extra ID3v2 Tags", cmdRemoveExtraV2, &Settings::bPreviewRemoveExtraV2},
        {"Preview: Correct Case of Tags", cmdCorrectCaseOfTags, &Settings::bPreviewCorrectCase},
    };
    openWith();
    std::vector<std::string> titles;
    win->runPreview = [&](CPlanPreviewDlg& dlg) {
        titles.push_back(dlg.windowTitle().toStdString());
        EXPECT_TRUE(dlg.showAgainBox()->isChecked());
        return false; // Cancel
    };
    const std::map<std::string, Bytes> before = Tree(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(win->settings().*c.flag, 1); // on by default
        titles.clear();
        selectAll();
        win->runCommand(c.command);
        EXPECT_EQ(titles, std::vector<std::string>{c.title});
        EXPECT_EQ(Tree(dir.path()), before); // Cancel changes nothing
    }
    // Turned off, Correct Case runs at once.
    win->settings().bPreviewCorrectCase = 0;
    titles.clear();
    selectAll();
    win->runCommand(cmdCorrectCaseOfTags);
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(CId3v1File::ReadTag(dir.file("lower case.mp3")).title, "Lower Title");
}

TEST(PreviewDialog, LongPathsAreCutInTheMiddleAndTheColumnsFit) {
    const std::string folder = "/music/" + std::string(160, 'f') + "/";
    FilePlan plan;
    plan.path = folder + std::string(120, 'a') + ".mp3";
    plan.newPath = "/elsewhere/" + std::string(150, 'n') + "/" + std::string(100, 'b') + ".mp3";
    plan.changes.push_back({"ID3v2 Title", std::string(90, 'o'), std::string(90, 'N')});
    FilePlan skipped;
    skipped.path = folder + "c.mp3";
    skipped.skipReason = kTargetExists + plan.newPath;
    CPlanPreviewDlg dlg(QStringLiteral("Rename File"), {plan, skipped}, true);
    dlg.show();
    QApplication::processEvents();
    QTableWidget* t = dlg.table();
    EXPECT_EQ(t->textElideMode(), Qt::ElideMiddle);
    // No column runs past the table's right edge: nothing to scroll sideways.
    int right = 0;
    for (int c = 0; c < t->columnCount(); ++c)
        right = std::max(right, t->columnViewportPosition(c) + t->columnWidth(c));
    EXPECT_LE(right, t->viewport()->width());
    EXPECT_LE(dlg.width(), dlg.screen()->availableGeometry().width());
    // Each cut text has the whole of it in its tooltip.
    EXPECT_EQ(t->item(0, CPlanPreviewDlg::colFile)->toolTip().toStdString(), plan.path);
    EXPECT_NE(t->item(0, CPlanPreviewDlg::colChange)->toolTip().toStdString().find(plan.newPath),
              std::string::npos);
    EXPECT_EQ(t->item(1, CPlanPreviewDlg::colConflict)->toolTip().toStdString(),
              skipped.skipReason);
}

TEST(PreviewPreferences, TheMiscPageTurnsEachPreviewOnAndOff) {
    Settings s;
    EXPECT_EQ(s.bPreviewRename, 1);
    EXPECT_EQ(s.bPreviewTagFromNames, 1);
    EXPECT_EQ(s.bPreviewCleanFilenames, 0);
    EXPECT_EQ(s.bPreviewCorrectCase, 1);
    for (int flag : {s.bPreviewConvert, s.bPreviewRemoveNonId3, s.bPreviewRemoveExtraV2})
        EXPECT_EQ(flag, 1);
    PrefsTarget target;
    target.settings = &s;
    auto dlg = BuildPreferences(prefsMisc, target, nullptr);
    dlg->show();
    auto* misc = qobject_cast<CMiscPage*>(dlg->currentPage());
    ASSERT_NE(misc, nullptr);
    EXPECT_EQ(misc->previewBox(0)->text(), QStringLiteral("Rename File"));
    misc->previewBox(0)->click();
    misc->previewBox(2)->click();
    misc->previewBox(3)->click();
    EXPECT_EQ(misc->previewBox(5)->text(), QStringLiteral("Remove All Non-ID3 Tags"));
    misc->previewBox(5)->click();
    dlg->okButton()->click();
    EXPECT_EQ(s.bPreviewRename, 0);
    EXPECT_EQ(s.bPreviewTagFromNames, 1);
    EXPECT_EQ(s.bPreviewCleanFilenames, 1);
    EXPECT_EQ(s.bPreviewCorrectCase, 0);
    EXPECT_EQ(s.bPreviewConvert, 1);
    EXPECT_EQ(s.bPreviewRemoveNonId3, 0);
    EXPECT_EQ(s.bPreviewRemoveExtraV2, 1);
}

} // namespace
} // namespace tavrin::test
