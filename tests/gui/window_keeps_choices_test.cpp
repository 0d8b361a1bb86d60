// SPDX-License-Identifier: GPL-3.0-or-later
// The window keeps what the user chose: a loaded picture survives the choice of a type and of
// another row, and Write Tags without a picture says that it wrote nothing; Cancel in Format
// Options leaves the tag boxes' ticks and locks; Rename File without a format edits the
// focused file's name in place.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "gui_fixture.h"
#include "support/mutagen.h"
#include "tags/id3v2_access.h"
#include "ui/format_prop_sheet.h"
#include "ui/picture_dlg.h"
#include "ui/tag_box.h"

namespace tavrin::test {
namespace {

// Works the picture page, the tag boxes and the list as a user would, and checks what is left in
// the window and in the files. The picture tests paint a small JPEG in memory, so its exact size
// is known, and find it again through Mutagen, a reader independent of the program, or through the
// page itself. The Format Options test closes the modal sheet from a timer and compares ticks and
// locks before and after. Files have to be written before load(); openFiles() does both, and the
// test that needs pictures in its file does these steps itself.
std::vector<uint8_t> JpegBytes() {
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Returns one line "type|mime|length" for each APIC frame, such as "4|image/jpeg|900" for a back
// cover of 900 bytes. A file without an ID3v2 header gives an empty string and exit status 0;
// another Python error ends in a non-zero status and fails the check.
std::string MutagenPictures(const std::string& path) {
    ProcessResult r =
        RunPython("import sys\nfrom mutagen.id3 import ID3, ID3NoHeaderError\n"
                  "try:\n    t = ID3(sys.argv[1])\nexcept ID3NoHeaderError:\n    sys.exit(0)\n"
                  "for f in t.getall('APIC'):\n"
                  "    print('%d|%s|%d' % (f.type, f.mime, len(f.data)))\n",
                  {path});
    // EXPECT and not ASSERT, as GoogleTest's ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

class KeepsChoices : public GuiTest {
  protected:
    std::vector<std::string> paths;

    // Called by the tests and not from SetUp, so that one can skip first and another can prepare
    // its own file. A failed ASSERT in here ends this function, not the calling test.
    void openFiles() {
        paths = WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}, {"c.mp3"}});
        open();
        load(dir.path());
        QApplication::setActiveWindow(win.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    }
    CPictureDlg* picture() { return win->picturePage(); }
    // Replaces the page's file picker, so LoadPicture gets the path without a dialog. The callback
    // holds its own copy of the path and stays valid after this call.
    void loadPicture(const std::string& image) {
        picture()->pickPictureFile = [image](const QString&, const QString&) {
            return QString::fromStdString(image);
        };
        picture()->LoadPicture();
    }
    // setCurrentIndex does not emit activated, the signal QComboBox keeps for a choice by the
    // user, so it is emitted by hand. `type` is the picture type stored as the item's data, not
    // its index in the list.
    void chooseType(int type) {
        QComboBox* list = picture()->typeList();
        int i = list->findData(type);
        list->setCurrentIndex(i);
        emit list->activated(i);
    }
    int shownType() { return picture()->typeList()->currentData().toInt(); }
    // Null when the box of that tab is not a CTagBox.
    CTagBox* box(int tab) { return dynamic_cast<CTagBox*>(win->tagBox(tab)); }
};

TEST_F(KeepsChoices, APictureTypeChosenAfterLoadPictureKeepsTheImage) {
    // Checked before a window is opened, since the result can't be judged without Mutagen.
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    openFiles();
    const std::vector<uint8_t> jpg = JpegBytes();
    WriteFileBytes(dir.file("cover.jpg"), jpg);
    win->selectTab(3);
    win->runCommand(cmdSelectAllFiles);

    loadPicture(dir.file("cover.jpg"));
    EXPECT_EQ(shownType(), 3) << "a new picture is a front cover unless a type was chosen";
    EXPECT_TRUE(picture()->hasLoadedImage());
    // Another type, another focused row: the loaded image stays.
    chooseType(4);
    // Focusing another file is the moment at which the page could replace the loaded image with
    // that file's own picture. All rows are then selected again so that the batch covers the three
    // files.
    win->v2Page()->focusRow(1);
    win->runCommand(cmdSelectAllFiles);
    EXPECT_TRUE(picture()->hasLoadedImage());
    EXPECT_EQ(picture()->pictureFile, dir.file("cover.jpg"));
    EXPECT_EQ(picture()->pictureSize, jpg.size());
    EXPECT_EQ(shownType(), 4);

    win->runCommand(cmdWriteTags);
    // The type is the one chosen after loading (4, not the initial 3), and the length shows that
    // the JPEG went into the tag whole.
    for (const std::string& p : paths)
        EXPECT_EQ(MutagenPictures(p), "4|image/jpeg|" + std::to_string(jpg.size()) + "\n") << p;
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: Tagged Picture 3 of 3 Files"));

    // A folder load forgets it: the page shows the files' pictures again.
    win->runCommand(cmdRefresh);
    EXPECT_FALSE(picture()->hasLoadedImage());
}

TEST_F(KeepsChoices, WriteTagsWithoutAPictureSaysNothingWasWritten) {
    openFiles();
    win->selectTab(3);
    win->runCommand(cmdSelectAllFiles);
    std::vector<Bytes> before;
    for (const std::string& p : paths)
        before.push_back(ReadFileBytes(p));
    win->runCommand(cmdWriteTags);
    EXPECT_EQ(win->statusText().toStdString(), kNoPictureWritten);
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(ReadFileBytes(paths[i]), before[i]);
        EXPECT_EQ(win->v2Page()->cell(int(i), colV2Status),
                  win->v1Page()->cell(int(i), colV1Status))
            << "no row was touched";
    }
    EXPECT_TRUE(notes.notices.empty());
}

TEST_F(KeepsChoices, ThePageNamesThePictureTypesAFileHoldsWhenTheChosenOneIsMissing) {
    paths = WriteTracks(dir, {{"a.mp3"}});
    const std::vector<uint8_t> jpg = JpegBytes();
    ASSERT_TRUE(ApplyId3v2Changes(
        paths[0],
        Id3v2Changes().addPicture(jpg, "image/jpeg", 3, "").addPicture(jpg, "image/jpeg", 4, "")));
    open();
    load(dir.path());
    win->selectTab(3);
    win->v2Page()->focusRow(0);
    EXPECT_EQ(shownType(), 0);
    EXPECT_EQ(
        picture()->infoLabel()->text(),
        QStringLiteral("No picture of this type. The file holds: Cover (front), Cover (back)."));
    chooseType(3);
    EXPECT_EQ(picture()->pictureSize, jpg.size());
    EXPECT_EQ(picture()->infoLabel()->text(), QString());
}

TEST_F(KeepsChoices, FormatOptionsCancelLeavesTicksAndLocks) {
    openFiles();
    CTagBox* b = box(0);
    // runCommand does not return while the modal sheet is open, so the timer is set first and
    // fires inside the sheet's own event loop. `seen` proves that the sheet came up; without it
    // the test would pass if the command did nothing.
    auto cancelFormatOptions = [&] {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CFormatPropSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            seen = true;
            sheet->reject();
        });
        win->runCommand(cmdFormatOptions);
        EXPECT_TRUE(seen);
    };
    // Indexed by the field's value, not by its place in kBoxFieldOrder, so the values must stay
    // below 7.
    auto checkEnabled = [&] {
        std::array<bool, 7> enabled{};
        for (TagField f : kBoxFieldOrder)
            enabled[size_t(f)] = b->isCheckEnabled(f);
        return enabled;
    };

    // Without a format in use: the user's unticked Title stays unticked.
    b->setTicked(TagField::title, false);
    cancelFormatOptions();
    EXPECT_FALSE(b->isTicked(TagField::title));
    // Artist shows the other direction: a field that was ticked must not lose its tick either.
    EXPECT_TRUE(b->isTicked(TagField::artist));

    // With the filename format in use ("<Artist> - <Title>" by default) its fields are locked
    // and the box unticked; the user ticks Album again. Cancel changes none of it.
    win->useFilenameFormatBox()->click();
    ASSERT_FALSE(b->isCheckEnabled(TagField::artist));
    b->setTicked(TagField::album, true);
    // Taken after the user's tick on Album, so a Cancel that applied the format's defaults anew
    // would show up as a difference.
    const TagBoxTicks ticks = b->ticks();
    const std::array<bool, 7> enabled = checkEnabled();
    cancelFormatOptions();
    EXPECT_TRUE(b->ticks() == ticks);
    EXPECT_TRUE(b->isTicked(TagField::album));
    EXPECT_EQ(checkEnabled(), enabled);
}

TEST_F(KeepsChoices, RenameFileWithoutAFormatEditsTheNameInPlace) {
    openFiles();
    // With either format ticked, Rename File would run a batch instead of opening the editor.
    ASSERT_FALSE(win->useFilenameFormatBox()->isChecked());
    ASSERT_FALSE(win->useDirectoryFormatBox()->isChecked());
    CTagListPage* page = win->v1Page();
    page->focusRow(1);
    // A batch reports in the status line, so an unchanged text at the end shows that none ran.
    const QString statusBefore = win->statusText();

    // One way to reach the command; `name` tells in a failure message which one it was.
    struct Route {
        const char* name;
        std::function<void()> run;
    };
    const Route routes[] = {
        {"F2", [&] { QTest::keyClick(page->view(), Qt::Key_F2); }},
        {"Ctrl+R", [&] { QTest::keyClick(page->view(), Qt::Key_R, Qt::ControlModifier); }},
        {"context menu",
         [&] {
             // The entry is found by the command id in its data, so its wording may change, and it
             // is triggered without showing the menu.
             for (QAction* a : page->contextMenu()->actions())
                 if (a->data().toInt() == cmdListRenameFiles)
                     a->trigger();
         }},
    };
    for (const Route& route : routes) {
        // The keys have to start from the list, wherever the previous round left the focus.
        page->view()->setFocus();
        route.run();
        QApplication::processEvents();
        // The name editor has the keyboard.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << route.name;
        // The tag box has QLineEdits too, so the cast alone would not prove that the editor
        // belongs to the list.
        ASSERT_TRUE(page->view()->isAncestorOf(editor)) << route.name;
        EXPECT_EQ(editor->text(), QStringLiteral("b.mp3")) << route.name;
        // Escape drops the editor, so the next route finds the name b.mp3 again.
        QTest::keyClick(editor, Qt::Key_Escape); // no rename this time
        QApplication::processEvents();
    }
    EXPECT_EQ(win->statusText(), statusBefore) << "no batch ran";

    // Typing a name and Enter renames the file.
    page->view()->setFocus();
    QTest::keyClick(page->view(), Qt::Key_F2);
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("renamed.mp3"));
    // Return commits the editor's text, and the checks on disk show that the file itself was
    // renamed, not just the cell.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(std::filesystem::exists(dir.file("renamed.mp3")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.mp3")));
    EXPECT_TRUE(notes.notices.empty());
}

} // namespace
} // namespace tavrin::test
