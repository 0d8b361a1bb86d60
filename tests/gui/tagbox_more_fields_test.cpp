// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v2.x tag box's added fields (Album Artist ... URL): shown by "More" at the designed
// size and beside the classic fields in a wide window, written by Write Tags (read back by
// python3-mutagen) with the "<keep>" rule over a selection, and foreign frames kept byte for
// byte. With TAVRIN_SCREENSHOT_DIR set, pictures of the window at both sizes go there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "gui_fixture.h"
#include "support/foreign_frames.h"
#include "tags/id3v2_access.h"
#include "ui/tag_box_id3v2.h"

namespace tavrin::test {
namespace {

// The added fields' frames as mutagen reads them, joined by ';'.
std::string MutagenAdded(const std::string& path) {
    std::string out;
    for (const std::string& line : MutagenView(path)) {
        const std::string id = line.substr(0, 4);
        if (id != "TPE2" && id != "TPOS" && id != "TCOM" && id != "TBPM" && id != "TPUB" &&
            id != "TOPE" && id != "TCOP" && id != "TENC" && id != "WXXX")
            continue;
        out += (out.empty() ? "" : ";") + line.substr(0, line.rfind('|'));
    }
    return out;
}

class TagBoxMoreFields : public GuiTest {
  protected:
    std::vector<std::string> paths;

    void openTwoFiles() {
        paths = WriteTracks(dir, {{"a.mp3", std::nullopt}, {"b.mp3", std::nullopt}});
        for (const std::string& p : paths) {
            // A tag of another tool: its frames first, then ours.
            Bytes file = ReadFileBytes(p);
            Bytes tag = Id3v2Tag(3, ForeignFrames(), 64);
            tag.insert(tag.end(), file.begin(), file.end());
            WriteFileBytes(p, tag);
        }
        ASSERT_TRUE(SetId3v2TextField(paths[0], TagField::albumArtist, "Band A"));
        ASSERT_TRUE(SetId3v2TextField(paths[1], TagField::albumArtist, "Band B"));
        open();
        load(dir.path());
        win->selectTab(1);
    }
    CId3v2TagBox* box() { return win->v2TagBox(); }
    static void type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void shoot(const QString& name) {
        const QString folder = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        win->grab().save(QDir(folder).filePath(name));
    }
};

TEST_F(TagBoxMoreFields, MoreShowsTheAddedFieldsAndWriteTagsWritesThemKeepingOtherFrames) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    openTwoFiles();
    win->page(ListId::v2)->focusRow(0);
    QApplication::processEvents();
    // At the designed size the classic fields are shown; More swaps the areas.
    ASSERT_TRUE(box()->moreButton()->isVisible());
    EXPECT_FALSE(box()->edit(TagField::albumArtist)->isVisible());
    QTest::mouseClick(box()->moreButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(box()->edit(TagField::albumArtist)->isVisible());
    EXPECT_FALSE(box()->edit(TagField::title)->isVisible());
    EXPECT_EQ(box()->moreButton()->text(), QStringLiteral("Less"));
    EXPECT_EQ(box()->edit(TagField::albumArtist)->text(), QStringLiteral("Band A"));
    QRect inside = box()->rect();
    for (TagField f : ExtraFields()) {
        QWidget* w = box()->edit(f);
        EXPECT_TRUE(inside.contains(QRect(w->mapTo(box(), QPoint(0, 0)), w->size())))
            << FieldInfo(f).label;
    }
    shoot(QStringLiteral("tagbox-more-designed.png"));

    box()->SetAllFields(false);
    const std::pair<TagField, const char*> typed[] = {
        {TagField::albumArtist, "Various"}, {TagField::disc, "1/2"},
        {TagField::composer, "Bach"},       {TagField::bpm, "120"},
        {TagField::publisher, "Label"},     {TagField::originalArtist, "Orig"},
        {TagField::copyright, "2004 L"},    {TagField::encodedBy, "Me"},
        {TagField::url, "http://x.example"}};
    for (const auto& [field, text] : typed) {
        box()->setTicked(field, true); // an unticked field's edit is disabled
        type(box()->edit(field), QString::fromUtf8(text));
    }
    win->runCommand(cmdWriteTags);
    EXPECT_EQ(MutagenAdded(paths[0]), "TBPM=120;TCOM=Bach;TCOP=2004 L;TENC=Me;TOPE=Orig;"
                                      "TPE2=Various;TPOS=1/2;TPUB=Label;WXXX[]=http://x.example")
        << win->statusText().toStdString();
    EXPECT_EQ(MutagenAdded(paths[1]), "TPE2=Band B"); // not selected
    EXPECT_TRUE(Contains(ReadFileBytes(paths[0]), ForeignFrames()));
    // The list shows the new texts.
    EXPECT_EQ(column(ListId::v2, colDisc), (std::vector<std::string>{"1/2", ""}));

    // Emptied, a field's frame goes.
    box()->SetAllFields(false);
    box()->setTicked(TagField::url, true);
    type(box()->edit(TagField::url), QString());
    win->runCommand(cmdWriteTags);
    EXPECT_EQ(MutagenAdded(paths[0]), "TBPM=120;TCOM=Bach;TCOP=2004 L;TENC=Me;TOPE=Orig;"
                                      "TPE2=Various;TPOS=1/2;TPUB=Label");
    EXPECT_TRUE(Contains(ReadFileBytes(paths[0]), ForeignFrames()));
    EXPECT_TRUE(notes.notices.empty());
}

TEST_F(TagBoxMoreFields, OverASelectionDifferingFieldsKeepTheirValues) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    openTwoFiles();
    win->page(ListId::v2)->selectAllItems();
    QApplication::processEvents();
    box()->setMoreShown(true);
    EXPECT_TRUE(box()->isKept(TagField::albumArtist));
    EXPECT_EQ(box()->edit(TagField::albumArtist)->placeholderText(), QStringLiteral("<keep>"));
    EXPECT_FALSE(box()->isKept(TagField::composer)); // both empty
    box()->SetAllFields(true);
    type(box()->edit(TagField::composer), QStringLiteral("Both"));
    win->runCommand(cmdWriteTags);
    EXPECT_EQ(MutagenAdded(paths[0]), "TCOM=Both;TPE2=Band A");
    EXPECT_EQ(MutagenAdded(paths[1]), "TCOM=Both;TPE2=Band B");
    for (const std::string& p : paths)
        EXPECT_TRUE(Contains(ReadFileBytes(p), ForeignFrames()));
}

TEST_F(TagBoxMoreFields, AnAddedFieldIsWrittenOnlyWhenTyped) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    // Another tool's composer frame: UTF-16 with a byte order mark and a terminator, bytes our
    // writer would not make. Rewriting the same text would change them.
    const std::string data("\x01\xFF\xFE"
                           "B\0a\0c\0h\0"
                           "\0\0",
                           13);
    Bytes composer = ToBytes("TCOM");
    for (uint32_t shift : {24u, 16u, 8u, 0u})
        composer.push_back(uint8_t(data.size() >> shift));
    composer.insert(composer.end(), {0, 0});
    composer.insert(composer.end(), data.begin(), data.end());
    paths = WriteTracks(dir, {{"a.mp3", std::nullopt}});
    Bytes file = ReadFileBytes(paths[0]);
    Bytes tag = Id3v2Tag(3, Concat(ForeignFrames(), composer), 64);
    tag.insert(tag.end(), file.begin(), file.end());
    WriteFileBytes(paths[0], tag);
    open();
    load(dir.path());
    win->selectTab(1);
    win->page(ListId::v2)->focusRow(0);
    QApplication::processEvents();
    box()->setMoreShown(true);
    EXPECT_EQ(box()->edit(TagField::composer)->text(), QStringLiteral("Bach"));

    // Every field ticked, the title typed: the added fields are left as the file has them.
    box()->SetAllFields(true);
    box()->setMoreShown(false);
    type(box()->edit(TagField::title), QStringLiteral("New Title"));
    win->runCommand(cmdWriteTags);
    EXPECT_EQ(win->statusText(), QStringLiteral("Status: Mass Tagged 1 of 1 Files: Title, Artist, "
                                                "Album, Year, Comment, Genre, Track"));
    Bytes after = ReadFileBytes(paths[0]);
    EXPECT_TRUE(Contains(after, composer));
    EXPECT_TRUE(Contains(after, ForeignFrames()));

    // Typed into, the field is written and named.
    box()->setMoreShown(true);
    type(box()->edit(TagField::composer), QStringLiteral("Handel"));
    win->runCommand(cmdWriteTags);
    EXPECT_EQ(MutagenAdded(paths[0]), "TCOM=Handel");
    EXPECT_TRUE(win->statusText().endsWith(QStringLiteral("Track, Composer")))
        << win->statusText().toStdString();
}

TEST_F(TagBoxMoreFields, AWideWindowShowsBothAreas) {
    openTwoFiles();
    win->page(ListId::v2)->focusRow(0);
    QApplication::processEvents();
    shoot(QStringLiteral("tagbox-designed.png"));
    win->resize(1600, 1000);
    QApplication::processEvents();
    EXPECT_FALSE(box()->moreButton()->isVisible());
    EXPECT_TRUE(box()->edit(TagField::title)->isVisible());
    EXPECT_TRUE(box()->edit(TagField::url)->isVisible());
    const QRect inside = box()->rect();
    for (TagField f : kAllFieldOrder) {
        QWidget* w = box()->fieldControl(f);
        EXPECT_TRUE(inside.contains(QRect(w->mapTo(box(), QPoint(0, 0)), w->size())))
            << FieldInfo(f).label;
    }
    // The added fields stand right of the classic ones.
    EXPECT_GT(box()->edit(TagField::albumArtist)->mapTo(box(), QPoint(0, 0)).x(),
              box()->edit(TagField::title)->mapTo(box(), QPoint(0, 0)).x() +
                  box()->edit(TagField::title)->width());
    shoot(QStringLiteral("tagbox-maximized.png"));
    // Back at the designed size, the classic fields are shown again.
    win->resize(win->minimumSize());
    QApplication::processEvents();
    EXPECT_TRUE(box()->moreButton()->isVisible());
    EXPECT_TRUE(box()->edit(TagField::title)->isVisible());
    EXPECT_FALSE(box()->edit(TagField::url)->isVisible());
}

} // namespace
} // namespace tavrin::test
