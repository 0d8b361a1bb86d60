// SPDX-License-Identifier: GPL-3.0-or-later
// The picture page and its picture control on their own: the type list, the picture of the
// chosen type with its temporary file, Load Picture, Open Picture, and the drawing rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "support/mp3_fixture.h"
#include "support/recorders.h"
#include "support/temp_dir.h"
#include "tags/id3v2_access.h"
#include "tags/image_type.h"
#include "ui/desktop_shell.h"
#include "ui/picture_ctrl.h"
#include "ui/picture_dlg.h"

namespace tavrin {
namespace {

// Encodes a one-colour image in memory, so the tests need no picture files of their own. The
// default green is the colour the drawing test looks for.
std::vector<uint8_t> ImageBytes(int w, int h, const char* format, QColor colour = Qt::green) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Returns the path of a small MP3 file; a test that needs a picture in it adds one with
// AddPicture.
std::string MakeMp3(const test::TempDir& dir, const std::string& name) {
    return test::Mp3Builder().frames(test::FrameSpec{}, 4).writeTo(dir.file(name));
}

// Points $XDG_RUNTIME_DIR at a folder of the test for its lifetime.
class RuntimeDir {
  public:
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    // An empty copy stands for "not set", which the destructor turns back into unsetenv. Create
    // this object before anything that uses the folder, so that it is destroyed last.
    RuntimeDir() : old_(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "") {
        ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    }
    ~RuntimeDir() {
        if (old_.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    }
    // Only names the subfolder and does not create it. That is left to the code under test, and
    // one test puts a link there first.
    std::string folder() const { return dir_.path() + "/tavrin"; }

  private:
    test::TempDir dir_;
    std::string old_;
};

TEST(PicturePage, TheTypeListHoldsTheStandardNamesSorted) {
    CPictureDlg page;
    QComboBox* list = page.typeList();
    ASSERT_EQ(list->count(), 21);
    // Strictly less, so two names that differ only in case would fail as well.
    for (int i = 1; i < list->count(); ++i)
        EXPECT_LT(QString::compare(list->itemText(i - 1), list->itemText(i), Qt::CaseInsensitive),
                  0);
    for (int i = 0; i < list->count(); ++i) {
        // Sorting separates the row from the type number, so the number travels in the item's
        // data. Name and number must convert both ways.
        int type = list->itemData(i).toInt();
        EXPECT_EQ(list->itemText(i).toStdString(), PictureTypeName(type));
        EXPECT_EQ(PictureTypeOfName(list->itemText(i).toStdString()), type);
    }
    EXPECT_EQ(list->currentText(), QStringLiteral("Other"));
    EXPECT_STREQ(PictureTypeName(3), "Cover (front)");
    EXPECT_STREQ(PictureTypeName(6), "Media (e.g. lable side of CD)");
    EXPECT_STREQ(PictureTypeName(20), "Publisher/Studio logotype");
    // Names must match in full: "Cover" is only the start of a known name and falls back to 0, the
    // type shown as "Other".
    EXPECT_EQ(PictureTypeOfName("Cover"), 0);
    // The controls carry their numbers as object names, which is how they are found here.
    for (int id : {1064, 1065, 1066, 1068, 1071, 1072, 1073, 1008})
        EXPECT_NE(page.findChild<QWidget*>(QString::number(id)), nullptr) << id;
}

TEST(PicturePage, ShowsThePictureOfTheChosenType) {
    RuntimeDir runtime;
    test::TempDir dir;
    std::string path = MakeMp3(dir, "a.mp3");
    std::vector<uint8_t> png = ImageBytes(100, 50, "PNG");
    ASSERT_TRUE(AddPicture(path, png, "image/png", 3, "the front"));

    CPictureDlg page;
    // The type is chosen before any file is shown and must survive showFile. The file's only
    // picture is of type 3, so every picture field stays empty.
    page.choosePictureType(4); // Cover (back): the file has none
    page.showFile(path);
    EXPECT_EQ(page.pictureSize, 0u);
    EXPECT_TRUE(page.pictureDescription.empty());
    EXPECT_TRUE(page.pictureFile.empty());
    EXPECT_TRUE(page.descriptionEdit()->text().isEmpty());

    // Changing the type is enough to read the picture from the file already shown; showFile is not
    // called again.
    page.choosePictureType(3);
    EXPECT_EQ(page.pictureExt, "image/png");
    EXPECT_EQ(page.pictureDescription, "the front");
    EXPECT_EQ(page.descriptionEdit()->text(), QStringLiteral("the front"));
    EXPECT_EQ(page.typeList()->currentText(), QStringLiteral("Cover (front)"));
    EXPECT_EQ(page.pictureSize, png.size());
    // The extension is the last three characters of the MIME type: "image/png" gives "png".
    EXPECT_EQ(page.pictureFile, runtime.folder() + "/tmppicfile.png");
    EXPECT_EQ(test::ReadFileBytes(page.pictureFile), png);
    EXPECT_EQ(page.pictureCtrl()->picture().size(), QSize(100, 50));
    struct stat st {};
    ASSERT_EQ(::stat(runtime.folder().c_str(), &st), 0);
    // The page made the folder itself, open to its owner alone. The mask drops the file type bits
    // that stat returns with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // No row: nothing to show.
    page.showFile("");
    EXPECT_EQ(page.pictureSize, 0u);
    EXPECT_TRUE(page.pictureExt.empty());
}

TEST(PicturePage, TheTemporaryFileKeepsItsFormAndItsFolder) {
    RuntimeDir runtime;
    test::TempDir dir;
    std::string path = MakeMp3(dir, "a.mp3");
    std::vector<uint8_t> jpg = ImageBytes(20, 20, "JPEG");
    // The name takes the last three characters of the MIME type. "image/jpeg" gives "peg";
    // "image/../../x" ends in "./x", where dot and slash each become an underscore, giving "__x";
    // "p" is too short and is filled up to "p__".
    struct Case {
        std::string mime;
        std::string name;
    } cases[] = {
        {"image/jpeg", "tmppicfile.peg"},
        {"image/../../x", "tmppicfile.__x"}, // a MIME type never leads out of the folder
        {"p", "tmppicfile.p__"},
    };
    for (const Case& c : cases) {
        // Each round adds a picture of the same type 0 to the same file, and the page is expected
        // to show the newest one.
        ASSERT_TRUE(AddPicture(path, jpg, c.mime, 0, ""));
        CPictureDlg page;
        page.showFile(path);
        EXPECT_EQ(page.pictureFile, runtime.folder() + "/" + c.name) << c.mime;
        EXPECT_EQ(test::ReadFileBytes(page.pictureFile), jpg);
    }
}

TEST(PicturePage, OpenPictureOpensTheTemporaryFile) {
    RuntimeDir runtime;
    test::TempDir dir;
    std::string path = MakeMp3(dir, "a.mp3");
    ASSERT_TRUE(AddPicture(path, ImageBytes(10, 10, "PNG"), "image/png", 0, ""));
    std::vector<QUrl> opened;
    // The hook records the URL instead of starting a desktop program.
    SetDesktopOpenHook([&](const QUrl& url) { opened.push_back(url); });
    CPictureDlg page;
    page.OpenPicture(); // no picture: nothing to open
    page.showFile(path);
    page.OpenPicture();
    // The hook holds a reference to the local list, so it is removed before the ASSERT below,
    // which could leave the test early.
    SetDesktopOpenHook({});
    // One entry for two calls: the call made before a file was shown opened nothing.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), runtime.folder() + "/tmppicfile.png");
}

TEST(PicturePage, LoadPictureTakesAnImageFile) {
    test::TempDir dir;
    struct Case {
        std::string name;
        const char* format;
        std::string ext;      // pictureExt: the last four characters of the name
        std::string writeExt; // what Write Tags gets to build the MIME type from
        std::string mimeType;
    } cases[] = {
        {"cover.jpg", "JPEG", ".jpg", ".jpg", "image/jpeg"},
        {"logo.png", "PNG", ".png", ".png", "image/png"},
        {"big.jpeg", "JPEG", "jpeg", "jpeg", "image/jpeg"},
    };
    CPictureDlg page;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = ImageBytes(40, 30, c.format);
        test::WriteFileBytes(dir.file(c.name), bytes);
        QString folderSeen;
        page.pickPictureFile = [&](const QString& folder, const QString& filter) {
            folderSeen = folder;
            EXPECT_TRUE(filter.contains(QStringLiteral("*.jpg")));
            return QString::fromStdString(dir.file(c.name));
        };
        page.descriptionEdit()->setText(QStringLiteral("desc"));
        page.LoadPicture();
        EXPECT_EQ(page.pictureFile, dir.file(c.name));
        EXPECT_EQ(page.pictureExt, c.ext);
        EXPECT_EQ(page.pictureSize, bytes.size());
        EXPECT_EQ(page.pictureFolder, dir.path());
        EXPECT_EQ(page.pictureCtrl()->picture().size(), QSize(40, 30)) << c.name;
        page.takeControls();
        PictureInput in = page.pictureInput();
        EXPECT_EQ(in.pictureExt, c.writeExt);
        EXPECT_EQ(PictureMimeType(in.pictureExt), c.mimeType);
        EXPECT_EQ(in.pictureDescription, "desc");
        EXPECT_EQ(in.pictureFile, dir.file(c.name));
        EXPECT_EQ(in.pictureSize, bytes.size());
    }
    // Cancel changes nothing; the next dialog opens in the folder of the last picture.
    QString folderSeen;
    page.pickPictureFile = [&](const QString& folder, const QString&) {
        folderSeen = folder;
        return QString();
    };
    page.LoadPicture();
    EXPECT_EQ(folderSeen.toStdString(), dir.path());
    EXPECT_EQ(page.pictureFile, dir.file("big.jpeg"));

    // An image that does not decode is refused with a message; the page keeps its image.
    test::RecordingNotifier notes;
    page.notifier = &notes;
    test::WriteFileText(dir.file("broken.png"), "not a picture");
    page.pickPictureFile = [&](const QString&, const QString&) {
        return QString::fromStdString(dir.file("broken.png"));
    };
    page.LoadPicture();
    ASSERT_EQ(notes.notices.size(), 1u);
    EXPECT_EQ(notes.notices[0].text,
              "The image cannot be read: " + dir.file("broken.png") + ": not a JPEG or PNG image");
    EXPECT_EQ(page.pictureFile, dir.file("big.jpeg"));
    EXPECT_EQ(page.pictureCtrl()->picture().size(), QSize(40, 30));
}

TEST(PicturePage, ShowDefaultPictureResetsThePage) {
    test::TempDir dir;
    CPictureDlg page;
    test::WriteFileBytes(dir.file("a.png"), ImageBytes(5, 5, "PNG"));
    page.pickPictureFile = [&](const QString&, const QString&) {
        return QString::fromStdString(dir.file("a.png"));
    };
    // Any type other than 0 would do; it makes the return to "Other" visible.
    page.choosePictureType(18);
    page.LoadPicture();
    page.ShowDefaultPicture();
    EXPECT_EQ(page.pictureType, 0);
    EXPECT_EQ(page.pictureSize, 0u);
    EXPECT_TRUE(page.pictureFile.empty());
    EXPECT_TRUE(page.pictureExt.empty());
    EXPECT_EQ(page.typeList()->currentText(), QStringLiteral("Other"));
    // The built-in picture is a file that may not be installed where the test runs, so its size is
    // checked only if it exists.
    if (QFile::exists(CPictureCtrl::resourcePath(CPictureCtrl::kDefaultPicture))) {
        EXPECT_EQ(page.pictureCtrl()->picture().size(), QSize(170, 170));
    }
}

TEST(PictureCtrl, SqueezesALargePictureAndDrawsASmallOneAtItsSize) {
    CPictureCtrl ctrl;
    // Wider than high on purpose: a square picture then shows whether the proportions are kept.
    ctrl.setFixedSize(170, 150);
    ctrl.show();
    // 600 x 600, red left half and blue right half: squeezed, both halves stay visible.
    QImage big(600, 600, QImage::Format_RGB32);
    big.fill(Qt::red);
    for (int y = 0; y < 600; ++y)
        for (int x = 300; x < 600; ++x)
            big.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    ASSERT_TRUE(ctrl.LoadFromData(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    // The picture fills the control and gives up its proportions: 600 by 600 becomes 170 by 150.
    EXPECT_EQ(ctrl.pictureRect(), QRect(0, 0, 170, 150));
    QImage shot = ctrl.grab().toImage();
    // The colour border at x = 300 moves to 300 * 170 / 600 = 85. The samples at 40 and 130 lie
    // well to either side of it, away from blended pixels. PNG loses no colour, so exact values
    // can be compared.
    EXPECT_EQ(QColor(shot.pixel(40, 75)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(130, 75)), QColor(Qt::blue));

    ASSERT_TRUE(ctrl.LoadFromData(ImageBytes(100, 50, "PNG")));
    // A picture smaller than the control is neither enlarged nor centred; it sits in the top left
    // corner. The point (140, 100) is outside it and must not be green.
    EXPECT_EQ(ctrl.pictureRect(), QRect(0, 0, 100, 50));
    shot = ctrl.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(50, 25)), QColor(Qt::green));
    EXPECT_NE(QColor(shot.pixel(140, 100)), QColor(Qt::green));

    // Not decodable: no picture, nothing drawn; a missing file is no source at all.
    EXPECT_TRUE(ctrl.LoadFromData({1, 2, 3}));
    // The load result and hasPicture answer different questions: the first whether there was a
    // source to read, the second whether it could be decoded.
    EXPECT_FALSE(ctrl.hasPicture());
    EXPECT_FALSE(ctrl.LoadFromFile(QStringLiteral("/nonexistent/x.png")));
    EXPECT_FALSE(ctrl.LoadFromResource(1064)); // no built-in picture of that number
}

TEST(PictureCtrl, HasNoLink) {
    CPictureCtrl ctrl;
    EXPECT_EQ(ctrl.cursor().shape(), Qt::ArrowCursor);
    std::vector<QUrl> opened;
    // The hook is set before the click, so a link, if the control had one, would be recorded here
    // rather than opened.
    SetDesktopOpenHook([&](const QUrl& url) { opened.push_back(url); });
    ctrl.show();
    QTest::mouseClick(&ctrl, Qt::LeftButton);
    SetDesktopOpenHook({});
    EXPECT_TRUE(opened.empty());
}

TEST(PrivateTempFolder, ALinkInItsPlaceIsNeverUsed) {
    RuntimeDir runtime;
    test::TempDir elsewhere;
    test::TempDir tmp;
    // Copied before TMPDIR is changed, and put back at the end so that later tests see the old
    // setting.
    const std::string oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    // The link is put where the private folder would be made, before the first call to
    // PrivateTempFolder.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), runtime.folder().c_str()), 0);
    // The fallback name contains the effective user id, so each user has a separate folder in the
    // shared temporary location.
    const std::string own = tmp.path() + "/tavrin-" + std::to_string(::geteuid());
    // The runtime folder is a link: the folder in the temporary location is used instead.
    EXPECT_EQ(PrivateTempFolder(), own);
    // That one a link too: refused.
    ::rmdir(own.c_str());
    // The folder made by the first call had to be removed first, as symlink fails on a name that
    // exists. With links in both places there is no third choice, and the call throws.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), own.c_str()), 0);
    EXPECT_THROW(PrivateTempFolder(), FileError);
    if (oldTmp.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", oldTmp.c_str(), 1);
    // Both links point to this folder; its being empty shows that nothing was created through
    // either of them.
    EXPECT_TRUE(test::ListFolder(elsewhere.path()).empty());
}

} // namespace
} // namespace tavrin
