// SPDX-License-Identifier: GPL-3.0-or-later
// The picture tab in the main window: Write Tags embeds the loaded image into the selected
// files, Remove Picture removes the first picture of the chosen type, the focused file's
// picture is shown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui_fixture.h"
#include "support/fault_injection.h"
#include "support/image_fixture.h"
#include "support/mutagen.h"
#include "tags/id3v2_access.h"
#include "ui/picture_ctrl.h"
#include "ui/picture_dlg.h"

namespace tavrin::test {
namespace {

// Drives the picture tab of the main window over MP3 files in a temporary folder and compares the
// page's state with what is stored in the files. Images are generated here in memory, then either
// written to disk and loaded through a replaced file chooser, or embedded directly before the
// window looks at the file. The tests create tracks, open the window, load the folder and select
// the tab, and then set the list selection and picture type before pressing a button or running a
// command. Where mutagen reads the result, the check does not depend on the program's own tag
// code.
std::vector<uint8_t> ImageBytes(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The APIC frames of a file as mutagen reads them: "type|mime|desc|size" per frame.
std::string MutagenPictures(const std::string& path) {
    // A tag without APIC frames prints nothing, so the empty string means "no picture". A file
    // without any ID3 header makes mutagen raise, which shows up as a non-zero exit status with
    // the Python error text.
    ProcessResult r =
        RunPython("import sys\nfrom mutagen.id3 import ID3\n"
                  "for f in ID3(sys.argv[1]).getall('APIC'):\n"
                  "    print('%d|%s|%s|%d' % (f.type, f.mime, f.desc, len(f.data)))\n",
                  {path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

class PictureWindow : public GuiTest {
  protected:
    // The tests use the same index for a path and for its row in the lists, so a.mp3 is both
    // paths[0] and row 0.
    std::vector<std::string> paths;

    // The tracks must be on disk before the folder is loaded. Tests that embed a picture
    // afterwards expect the page to pick it up on the next focus change or refresh, without
    // loading the folder again.
    void openFiles() {
        paths = WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}, {"c.mp3"}});
        open();
        load(dir.path());
        win->selectTab(3);
    }
    CPictureDlg* page() { return win->picturePage(); }
    void choose(const std::string& image) {
        // The path is captured by value because the callback stays installed on the page after
        // this method has returned. A later call to choose replaces it.
        page()->pickPictureFile = [image](const QString&, const QString&) {
            return QString::fromStdString(image);
        };
        page()->LoadPicture();
    }
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the signal is emitted by hand. Without it the page would not react as it does to a
    // real choice.
    void chooseType(int type) {
        QComboBox* list = page()->typeList();
        int i = list->findData(type);
        list->setCurrentIndex(i);
        emit list->activated(i);
    }
};

TEST_F(PictureWindow, WriteTagsEmbedsTheLoadedPictureIntoTheSelectedFiles) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not available";
    openFiles();
    std::vector<uint8_t> jpg = ImageBytes(64, 64, "JPEG");
    std::vector<uint8_t> png = ImageBytes(32, 16, "PNG");
    WriteFileBytes(dir.file("cover.jpg"), jpg);
    WriteFileBytes(dir.file("logo.png"), png);

    CTagListPage* list = win->page(ListId::v2);
    // Row 0 gets the focus first and row 1 is then added with Select, which keeps the existing
    // selection. The third file stays unselected and serves as the control for the writes below.
    list->focusRow(0);
    list->view()->selectionModel()->select(list->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(list->selectedRows(), (std::vector<int>{0, 1}));

    choose(dir.file("cover.jpg"));
    chooseType(3);
    // The description is typed before the image is loaded for the second time, and the expected
    // frame still carries "Front", so loading an image must not clear that field.
    page()->descriptionEdit()->setText(QStringLiteral("Front"));
    // Choosing a type shows that picture of the focused file; the chosen image is loaded again.
    choose(dir.file("cover.jpg"));
    win->runCommand(cmdWriteTags);

    // The second write uses another type, so it has to add a frame next to the front cover and not
    // replace it.
    choose(dir.file("logo.png"));
    chooseType(20);
    page()->descriptionEdit()->setText(QStringLiteral("Label"));
    choose(dir.file("logo.png"));
    win->runCommand(cmdWriteTags);

    // The sizes are those of the encoded image files, so the picture data is expected to be
    // embedded at its original length. The order of the lines is the order of the two writes.
    std::string expected = "3|image/jpeg|Front|" + std::to_string(jpg.size()) + "\n" +
                           "20|image/png|Label|" + std::to_string(png.size()) + "\n";
    EXPECT_EQ(MutagenPictures(paths[0]), expected);
    EXPECT_EQ(MutagenPictures(paths[1]), expected);
    EXPECT_EQ(MutagenPictures(paths[2]), "");
    EXPECT_EQ(list->cell(0, colPicture), "Yes (64\u00D764)"); // the front cover's size
    EXPECT_EQ(list->cell(2, colPicture), "No");
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: Tagged Picture 2 of 2 Files"));
}

// Load Picture refuses a cut or damaged image with a message naming it (the loaded image
// stays); an image damaged after it was loaded fails Write Tags for every file, which keeps
// its bytes and its good cover.
TEST_F(PictureWindow, AnImageThatDoesNotDecodeIsRefusedAndNoFileChanges) {
    openFiles();
    const std::vector<uint8_t> good = ImageBytes(24, 24, "PNG");
    ASSERT_TRUE(AddPicture(paths[0], good, "image/png", 3, ""));
    win->showBatchErrors = [](CBatchErrorsDlg&) {};
    WriteFileBytes(dir.file("cover.jpg"), JpegImage(30, 30));
    choose(dir.file("cover.jpg"));
    ASSERT_TRUE(page()->hasLoadedImage());
    const std::string images = dir.mkdir("images");
    for (const DamagedImage& image : DamagedImages()) {
        SCOPED_TRACE(image.what);
        const std::string path = images + "/" + image.name;
        WriteFileBytes(path, image.bytes);
        notes.notices.clear();
        choose(path);
        ASSERT_EQ(notes.notices.size(), 1u);
        EXPECT_EQ(notes.notices[0].kind, NoticeKind::error);
        EXPECT_EQ(notes.notices[0].text.rfind("The image cannot be read: " + path + ": ", 0), 0u)
            << notes.notices[0].text;
        EXPECT_EQ(page()->pictureFile, dir.file("cover.jpg"));
        EXPECT_TRUE(page()->hasLoadedImage());
    }
    // The loaded cover.jpg is cut after Load Picture took it.
    CTagListPage* list = win->page(ListId::v2);
    list->selectAllItems();
    std::vector<std::vector<uint8_t>> before;
    for (const std::string& p : paths)
        before.push_back(ReadFileBytes(p));
    for (const DamagedImage& image : DamagedImages()) {
        SCOPED_TRACE(image.what);
        WriteFileBytes(dir.file("cover.jpg"), image.bytes);
        win->runCommand(cmdWriteTags);
        for (size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(ReadFileBytes(paths[i]), before[i]) << paths[i];
            EXPECT_EQ(list->cell(int(i), colV2Status)
                          .rfind("ERROR: the image cannot be read: " + dir.file("cover.jpg"), 0),
                      0u)
                << list->cell(int(i), colV2Status);
        }
    }
    EXPECT_EQ(GetPictureOfType(paths[0], 3).data, good);
}

TEST_F(PictureWindow, TheFocusedFilesPictureIsShownByType) {
    openFiles();
    std::vector<uint8_t> png = ImageBytes(40, 20, "PNG");
    // The picture goes into b.mp3 after the folder was loaded, so the page can know of it only by
    // reading the file when the row gets the focus.
    ASSERT_TRUE(AddPicture(paths[1], png, "image/png", 3, "front cover"));
    CTagListPage* list = win->page(ListId::v2);
    // The type is chosen before the focus moves, which also checks that the chosen type survives a
    // change of the focused file.
    chooseType(3);
    list->focusRow(1);
    EXPECT_EQ(page()->pictureDescription, "front cover");
    EXPECT_EQ(page()->pictureCtrl()->picture().size(), QSize(40, 20));
    chooseType(4); // Cover (back): none
    EXPECT_EQ(page()->pictureSize, 0u);
    EXPECT_TRUE(page()->descriptionEdit()->text().isEmpty());
    chooseType(3);
    EXPECT_EQ(page()->descriptionEdit()->text(), QStringLiteral("front cover"));
    // a.mp3 has no picture, so the one shown for b.mp3 must not remain on the page.
    list->focusRow(0);
    EXPECT_EQ(page()->pictureSize, 0u);
}

TEST_F(PictureWindow, RemovePictureRemovesOnlyTheFirstPictureOfTheChosenType) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not available";
    paths = WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}});
    // The two images differ in dimensions and get different types and descriptions, so the text
    // from mutagen shows which frame was removed.
    std::vector<uint8_t> one = ImageBytes(8, 8, "PNG");
    std::vector<uint8_t> two = ImageBytes(9, 9, "PNG");
    for (const std::string& p : paths)
        ASSERT_TRUE(ApplyId3v2Changes(p, Id3v2Changes()
                                             .addPicture(one, "image/png", 0, "first")
                                             .addPicture(two, "image/png", 3, "cover")));
    // A second picture of type 3 in the first file, after the first one.
    WriteFileBytes(dir.file("two.png"), two);
    // The description 'c' differs from "cover", so mutagen keeps both frames; with the same
    // description the new one would replace the old. The resulting frame order is not assumed here
    // but read back before the removal.
    ProcessResult added = RunPython(
        "import sys\nfrom mutagen.id3 import ID3, APIC\n"
        "t = ID3(sys.argv[1])\n"
        "t.add(APIC(encoding=0, mime='image/png', type=3, desc='c', data=open(sys.argv[2], "
        "'rb').read()))\n"
        "t.save(v2_version=3)\n",
        {paths[0], dir.file("two.png")});
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    open("[Preferences]\nbTime=1\n");
    load(dir.path());
    win->selectTab(3);
    // The time is taken after the preparing writes and just before the removal, so a difference
    // can come only from the removal.
    struct stat before {};
    ::stat(paths[1].c_str(), &before);

    std::string firstBefore = MutagenPictures(paths[0]);
    win->page(ListId::v2)->selectAllItems();
    chooseType(3);
    page()->button(CPictureDlg::idRemovePicture)->click();
    EXPECT_TRUE(notes.notices.empty());
    // Each file lost its first picture of type 3; the other pictures stay.
    EXPECT_EQ(MutagenPictures(paths[1]), "0|image/png|first|" + std::to_string(one.size()) + "\n");
    // In the file with two pictures of type 3, the first of them (in file order) went.
    size_t firstOfType = firstBefore.find("3|");
    // In this output "3|" can occur only at the start of a type 3 line: the other type is 0, the
    // descriptions hold no digits, and a size is followed by a newline.
    ASSERT_NE(firstOfType, std::string::npos);
    std::string expected = firstBefore;
    // The length includes the newline. If the line starts at 20 and its newline is at 41, then 41
    // + 1 - 20 = 22 characters go and the next line moves up intact.
    expected.erase(firstOfType, firstBefore.find('\n', firstOfType) + 1 - firstOfType);
    EXPECT_EQ(MutagenPictures(paths[0]), expected) << firstBefore;
    EXPECT_NE(expected.find("3|"), std::string::npos) << "the second picture of type 3 stays";
    // "bTime": the modification time is kept.
    struct stat after {};
    ::stat(paths[1].c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // Comparing the nanoseconds as well catches a time that was put back in whole seconds.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The page ends with the built-in picture and the type "Other".
    EXPECT_EQ(page()->pictureType, 0);
    EXPECT_EQ(page()->pictureSize, 0u);
}

TEST_F(PictureWindow, ARefreshShowsThePictureOfThePagesFileAgain) {
    openFiles();
    // The picture has type 0, which is the type the page starts with, so this test needs no call
    // to chooseType.
    ASSERT_TRUE(AddPicture(paths[0], ImageBytes(30, 30, "PNG"), "image/png", 0, "old"));
    win->page(ListId::v2)->focusRow(0);
    EXPECT_EQ(page()->pictureDescription, "old");
    // The file changes behind the window's back. Neither the focus nor the type changes after
    // this, so the new picture can appear only through refresh().
    ASSERT_TRUE(AddPicture(paths[0], ImageBytes(20, 10, "PNG"), "image/png", 0, "new"));
    win->refresh();
    EXPECT_EQ(page()->pictureDescription, "new");
    EXPECT_EQ(page()->pictureCtrl()->picture().size(), QSize(20, 10));
}

TEST_F(PictureWindow, TheFolderOfTheLastPictureIsRemembered) {
    openFiles();
    std::string folder = dir.mkdir("images");
    WriteFileBytes(folder + "/x.png", ImageBytes(4, 4, "PNG"));
    choose(folder + "/x.png");
    win->saveSettingsNow();
    // The first window is destroyed before another is opened, so the folder has to travel through
    // the saved settings and not through an object in memory.
    win.reset();
    open();
    QString seen;
    page()->pickPictureFile = [&](const QString& start, const QString&) {
        // The callback records the folder it is offered and returns an empty string, which stands
        // for a cancelled dialog, so no image is loaded.
        seen = start;
        return QString();
    };
    page()->LoadPicture();
    EXPECT_EQ(seen.toStdString(), folder);
}

TEST_F(PictureWindow, AFailureEndsRemovePictureWithAMessage) {
    paths = WriteTracks(dir, {{"a.mp3"}, {"b.mp3"}, {"c.mp3"}});
    for (const std::string& p : paths)
        ASSERT_TRUE(AddPicture(p, ImageBytes(8, 8, "PNG"), "image/png", 3, "cover"));
    // With bTime set, the removal puts the file times back afterwards, and that is the step the
    // fault below hits.
    open("[Preferences]\nbTime=1\n");
    load(dir.path());
    win->selectTab(3);
    win->page(ListId::v2)->selectAllItems();
    chooseType(3);
    {
        // Putting the times of b.mp3 back fails.
        ScopedFault fault(FailStep("utimens", EIO, 0, "b.mp3"));
        page()->button(CPictureDlg::idRemovePicture)->click();
    }
    ASSERT_EQ(notes.notices.size(), 1u);
    EXPECT_EQ(notes.notices[0].kind, NoticeKind::error);
    EXPECT_NE(notes.notices[0].text.find("b.mp3"), std::string::npos) << notes.notices[0].text;
    // The files are handled in list order: a.mp3 is finished, b.mp3 fails, and c.mp3 must still
    // have its picture because the run stops there.
    EXPECT_FALSE(GetPictureOfType(paths[0], 3).found) << "done before the failure";
    EXPECT_TRUE(GetPictureOfType(paths[2], 3).found) << "not reached";
    EXPECT_NE(win->page(ListId::v2)->cell(1, colV2Status), "OK");
}

TEST_F(PictureWindow, RemovePictureWithoutSelectionSaysSoAndResetsThePage) {
    openFiles();
    // Starting from type 3 makes the last check meaningful, since the page would show "Other"
    // anyway if no type had been chosen.
    chooseType(3);
    page()->button(CPictureDlg::idRemovePicture)->click();
    ASSERT_EQ(notes.notices.size(), 1u);
    EXPECT_EQ(notes.notices[0].text, "No items were selected!\n");
    EXPECT_EQ(page()->typeList()->currentText(), QStringLiteral("Other"));
}

} // namespace
} // namespace tavrin::test
