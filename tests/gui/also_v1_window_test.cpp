// SPDX-License-Identifier: GPL-3.0-or-later
// Both tags when the user wants both: with "Also write the ID3v1.1 tag when writing ID3v2.x
// fields" a title typed into the ID3v2.x box goes into the trailer too, through the ID3v1 code
// page (CP1251 holds Cyrillic); a text the code page cannot hold is left out and reported,
// never written as "?". The code page and the option are chosen in Preferences.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui_fixture.h"
#include "platform/codepage.h"
#include "support/mutagen.h"
#include "ui/plan_preview_dlg.h"
#include "ui/prefs_dlg.h"
#include "ui/prefs_misc_page.h"
#include "ui/prefs_show_preferences.h"
#include "ui/tag_box_id3v2.h"
#include <QTableWidget>

namespace tavrin::test {
namespace {

// The title field of the trailer, up to its first zero byte.
Bytes TrailerTitle(const std::string& path) {
    const Bytes b = ReadFileBytes(path);
    Bytes title(b.end() - 125, b.end() - 95);
    while (!title.empty() && title.back() == 0)
        title.pop_back();
    return title;
}

Bytes Of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

class AlsoV1Window : public GuiTest {
  protected:
    void TearDown() override {
        GuiTest::TearDown();
        SetId3v1CodePage(kDefaultId3v1CodePage);
    }
};

TEST_F(AlsoV1Window, ATitleTypedInTheV2BoxGoesIntoTheTrailerAsFarAsTheCodePageHoldsIt) {
    struct Case {
        const char* name;
        int option;
        QString title;
        Bytes trailerTitle; // the bytes after the write
        std::string status;
    };
    const std::vector<Case> cases = {
        // "Реакция" in CP1251.
        {"Cyrillic in CP1251", 1, QStringLiteral("Реакция"),
         Bytes{0xD0, 0xE5, 0xE0, 0xEA, 0xF6, 0xE8, 0xFF}, "OK"},
        {"Greek, which CP1251 cannot hold", 1, QStringLiteral("Αλφα"), Of("Old"),
         "OK: ID3v1.1 Title not written: CP1251 cannot hold \"Αλφα\""},
        {"the option off", 0, QStringLiteral("Реакция"), Of("Old"), "OK"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "music" + std::to_string(n++);
        const std::string path =
            WriteTracks(dir, {{folder + "/a.mp3", Id3v1Spec{.title = "Old", .artist = "Band"}}})
                .front();
        const Bytes before = ReadFileBytes(path);
        open("[Preferences]\nID3v1CodePage=CP1251\nbAlsoWriteV1=" + std::to_string(c.option) +
             "\n");
        load(dir.file(folder));
        win->selectTab(1);
        win->runCommand(cmdSelectAllFiles);
        CId3v2TagBox* box = win->v2TagBox();
        box->SetAllFields(false);
        box->setTicked(TagField::title, true);
        auto* title = qobject_cast<QLineEdit*>(box->fieldControl(TagField::title));
        title->setFocus();
        title->selectAll();
        QTest::keyClick(title, Qt::Key_Delete);
        // Typed as a keyboard of that script types it (one key event with the text).
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c.title);
        QApplication::sendEvent(title, &typed);
        win->runCommand(cmdWriteTags);
        QApplication::processEvents();

        EXPECT_EQ(TrailerTitle(path), c.trailerTitle);
        EXPECT_EQ(column(ListId::v2, colV2Status), std::vector<std::string>{c.status});
        // The rest of the trailer (artist ... genre) keeps its bytes.
        const Bytes after = ReadFileBytes(path);
        EXPECT_TRUE(std::equal(before.end() - 95, before.end(), after.end() - 95));
        // The ID3v1.1 list shows the trailer as it is now.
        win->selectTab(0);
        EXPECT_EQ(
            column(ListId::v1, colTitle),
            std::vector<std::string>{c.trailerTitle == Of("Old") ? "Old" : c.title.toStdString()});
        if (MutagenAvailable()) {
            ProcessResult r = RunPython("import sys\nfrom mutagen.id3 import ID3\n"
                                        "sys.stdout.write(str(ID3(sys.argv[1])['TIT2']))",
                                        {path});
            EXPECT_EQ(r.out, c.title.toStdString()) << r.err;
        }
        win.reset();
    }
}

TEST_F(AlsoV1Window, CopyIntoTheTrailerPreviewsAndNamesTheTextsTheCodePageCannotHold) {
    // TIT2 "Кино" (UTF-16); the trailer's title "Old"; the code page Windows-1252.
    const Bytes frames = {'T',  'I',  'T',  '2',  0,    0,    0,    11,   0,    0,   1,
                          0xFF, 0xFE, 0x1A, 0x04, 0x38, 0x04, 0x3D, 0x04, 0x3E, 0x04};
    const std::string path = dir.file("a.mp3");
    Mp3Builder b;
    b.raw(Id3v2Tag(3, frames, 32));
    b.frames(FrameSpec{}, 4);
    b.id3v1(Id3v1Spec{.title = "Old"});
    b.writeTo(path);
    const Bytes before = ReadFileBytes(path);
    open("[Preferences]\nbpromptcopy=0\n");
    load(dir.path());
    win->selectTab(1);
    win->runCommand(cmdSelectAllFiles);
    std::vector<std::string> changes;
    bool answer = false;
    win->runPreview = [&](CPlanPreviewDlg& dlg) {
        for (int r = 0; r < dlg.table()->rowCount(); ++r)
            changes.push_back(
                dlg.table()->item(r, CPlanPreviewDlg::colChange)->text().toStdString());
        return answer;
    };
    const std::string note = "ID3v1.1 Title not written: CP1252 cannot hold \"Кино\"";
    win->runCommand(cmdCopyV2ToV1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NE(changes[0].find(note), std::string::npos) << changes[0];
    EXPECT_EQ(ReadFileBytes(path), before); // Cancel
    answer = true;
    win->runCommand(cmdCopyV2ToV1);
    EXPECT_EQ(TrailerTitle(path), Of("Old")); // never "????"
    EXPECT_EQ(column(ListId::v2, colV2Status), std::vector<std::string>{"OK: " + note});
}

TEST_F(AlsoV1Window, PreferencesChooseTheOptionAndTheCodePage) {
    Settings s;
    EXPECT_EQ(s.bAlsoWriteV1, 0);
    PrefsTarget target;
    target.settings = &s;
    auto dlg = BuildPreferences(prefsMisc, target, nullptr);
    dlg->show();
    auto* misc = qobject_cast<CMiscPage*>(dlg->currentPage());
    ASSERT_NE(misc, nullptr);
    ASSERT_NE(misc->alsoV1Box(), nullptr);
    EXPECT_EQ(misc->alsoV1Box()->text(),
              QStringLiteral("Also write the ID3v1.1 tag when writing ID3v2.x fields"));
    EXPECT_FALSE(misc->alsoV1Box()->isChecked());
    QComboBox* pages = misc->codePageBox();
    EXPECT_EQ(pages->currentData().toString(), QStringLiteral("CP1252"));
    // Only single-byte code pages are offered.
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_EQ(Id3v1CodePageProblem(pages->itemData(i).toString().toStdString()), "")
            << pages->itemText(i).toStdString();
    misc->alsoV1Box()->click();
    pages->setCurrentIndex(pages->findData(QStringLiteral("CP1251")));
    dlg->okButton()->click();
    EXPECT_EQ(s.bAlsoWriteV1, 1);
    EXPECT_EQ(s.id3v1CodePage, "CP1251");
}

TEST_F(AlsoV1Window, AnotherCodePageChosenReadsTheTrailersAgain) {
    // "Реакция" stored in CP1251 reads as Latin letters in the default code page.
    WriteTracks(dir, {{"a.mp3", Id3v1Spec{.title = "\xD0\xE5\xE0\xEA\xF6\xE8\xFF"}}});
    open();
    load(dir.path());
    EXPECT_EQ(column(ListId::v1, colTitle), std::vector<std::string>{"Ðåàêöèÿ"});
    win->settings().id3v1CodePage = "CP1251";
    win->afterPreferences();
    EXPECT_EQ(column(ListId::v1, colTitle), std::vector<std::string>{"Реакция"});
}

} // namespace
} // namespace tavrin::test
