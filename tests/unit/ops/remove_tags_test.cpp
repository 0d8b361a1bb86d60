// SPDX-License-Identifier: GPL-3.0-or-later
// Remove Tags on the four tabs, Remove All Non-ID3 Tags, Clean ID3v1.1 Tags, and the time
// stamps kept by every changing operation.
#include "ops/remove_tags.h"

#include <functional>

#include "ops/copy_sync.h"
#include "ops/file_commands.h"
#include "ops/write_tags.h"
#include "ops_fixtures.h"
#include "platform/file_error.h"
#include "support/image_fixture.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;

// Title "T1" is what the lyrics and picture test looks for at its end, to show that removing ID3v2
// frames left the ID3v1 trailer in place.
Bytes Trailer() {
    return Id3v1Trailer({.title = "T1", .artist = "A1", .track = 5, .genre = 17});
}

// ---- ID3v2.x tab: cut by the header position ---------------------------------------------------

class RemoveV2 : public OpsTest {
  protected:
    // A 2,048-byte tag, 952 bytes of junk, the audio, a trailer: the audio starts at 3,000.
    Bytes file() {
        // The padding fills the tag to 2,048 bytes: 10 for the tag header, 15 for the TIT2 frame
        // (10 of frame header, 1 encoding byte, 4 letters of "Song") and 2,023 of padding. A
        // longer title needs a smaller padding, or the offsets used by the tests below shift.
        Bytes header = Id3v2Tag(3, Text23("TIT2", "Song"), 2048 - 10 - 15);
        EXPECT_EQ(header.size(), 2048u);
        Bytes all = header;
        all.resize(3000, 0);
        Put(all, FixtureAudio());
        Put(all, Trailer());
        return all;
    }
};

TEST_F(RemoveV2, CutsEverythingBeforeTheFirstAudioFrame) {
    const Bytes before = file();
    put("a.mp3", before);
    load();
    // Everything below rests on this offset, so the test stops here if the scan read another one.
    // The tag's own size, 2,048, would be wrong too: the junk after it has to go with it.
    ASSERT_EQ(cell(ListId::v2, "a.mp3", colHeaderPosition), "3000 bytes");
    ASSERT_TRUE(RemoveTags(ctx, MainTab::id3v2, {0}));
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), Bytes(before.begin() + 3000, before.end()));
    // There is no second load(), so this cell and the noTag flag show that the operation itself
    // brought the catalogue up to date.
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colHeaderPosition), "0 bytes");
    EXPECT_EQ(cat.v2Record(0).noTag, 1);
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
    EXPECT_EQ(progress.begins.back().label, "Removed All Tags");
    // The folder holds the one file only, so a rewrite through a temporary file may not leave that
    // file behind.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.mp3"}));
}

TEST_F(RemoveV2, UsesThePositionTheListShowsWhileAFrameBeginsThere) {
    const Bytes before = file();
    put("a.mp3", before);
    load();
    // Changed outside: another title of the same length; the layout is the same.
    Bytes changed = before;
    // Offset 21 is the "S" of "Song": 10 bytes of tag header, 10 of frame header and 1 encoding
    // byte come before it. No length changes, so the audio still begins at 3,000, and the altered
    // byte lies in the part that is cut. That is why the result can be compared with the bytes of
    // `before`.
    changed[21] = 'X';
    WriteFileBytes(dir.file("a.mp3"), changed);
    ASSERT_TRUE(RemoveTags(ctx, MainTab::id3v2, {0}));
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), Bytes(before.begin() + 3000, before.end()));
}

TEST_F(RemoveV2, AFileWhoseAudioMovedSinceTheListReadItIsLeftAlone) {
    const Bytes before = file();
    put("a.mp3", before);
    load();
    // A bigger tag was written by another program: no frame begins at 3,000 any more.
    Bytes moved(100, 0);
    // The 100 bytes in front push the audio from 3,000 to 3,100, while the list still says 3,000.
    // That offset now falls into the zero bytes before the audio, and a blind cut there would
    // leave 100 stray bytes in front of the first frame.
    Put(moved, before);
    WriteFileBytes(dir.file("a.mp3"), moved);
    RemoveTags(ctx, MainTab::id3v2, {0});
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), moved);
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "ERROR: " + FileCauseText(causeInvalidFile));
    // A refused file does not count as progress, unlike a file that had nothing to remove, which
    // does count in the ID3v1 and Clean tests below.
    EXPECT_EQ(progress.steps, 0);
}

TEST_F(RemoveV2, ATagWithoutAudioFrameAfterItStaysAndTheStatusSaysSo) {
    Bytes junk = Id3v2Tag(3, Text23("TIT2", "Song"));
    junk.resize(5000, 0);
    put("a.mp3", junk);
    load();
    // The position is 0 although a tag is there, because no audio frame follows it. Zero therefore
    // does not prove that a file has no tag, and the operation must report this case instead of
    // passing it off as done.
    ASSERT_EQ(cell(ListId::v2, "a.mp3", colHeaderPosition), "0 bytes");
    RemoveTags(ctx, MainTab::id3v2, {0});
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), junk);
    EXPECT_EQ(status(ListId::v2, "a.mp3"),
              "ERROR: No audio frame found after the ID3v2 tag; nothing removed");
    EXPECT_EQ(progress.steps, 0);
}

// ---- The other tabs ---------------------------------------------------------------------------

TEST_F(OpsTest, RemoveTagsOnTheId3v1TabCutsTheTrailer) {
    // The two files differ by the trailer alone, so cutting it from the first must give exactly
    // the bytes of the second. The second has no trailer and checks that nothing is cut from the
    // end of the audio.
    const Bytes tagged = Mp3(Id3v2Tag(3, Text23("TIT2", "Song"), 64), Trailer());
    const Bytes untagged = Mp3(Id3v2Tag(3, Text23("TIT2", "Song"), 64));
    put("a.mp3", tagged);
    put("b.mp3", untagged);
    load();
    ASSERT_TRUE(RemoveTags(ctx, MainTab::id3v1, {0, 1}));
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), untagged);
    EXPECT_EQ(ReadFileBytes(dir.file("b.mp3")), untagged);
    EXPECT_EQ(cell(ListId::v1, "a.mp3", colTitle), "");
    EXPECT_EQ(cat.v1Record(0).noTag, 1);
    EXPECT_EQ(progress.steps, 2);
}

TEST_F(OpsTest, RemoveTagsOnTheLyricsAndPictureTabs) {
    // Two lyrics frames with different languages and descriptions, and five pictures of different
    // types, make sure that one call removes every frame of its kind and not just the first or the
    // front cover.
    Bytes frames = Text23("TIT2", "Song");
    Put(frames, LangText23("USLT", "eng", "", "words"));
    Put(frames, LangText23("USLT", "deu", "d", "Worte"));
    for (int type : {0, 3, 4, 8, 20})
        Put(frames, Apic23(type, "image/jpeg", "p" + std::to_string(type), Bytes(50, 7)));
    put("a.mp3", Mp3(Id3v2Tag(3, frames), Trailer()));
    load();
    // Taken before the first removal, because both removals rewrite the tag in front of the audio
    // and the end of the test compares against this copy.
    const Bytes audio = AudioBytes(dir.file("a.mp3"));

    ASSERT_TRUE(RemoveTags(ctx, MainTab::lyrics, {0}));
    EXPECT_EQ(progress.begins.back().label, "Removed All Lyrics");
    EXPECT_EQ(GetLyrics(dir.file("a.mp3")), "");
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colLyrics), "No");
    // The lyrics removal must leave the pictures alone; checking this before the next call keeps
    // the two effects apart.
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colPicture), "Yes");

    ASSERT_TRUE(RemoveTags(ctx, MainTab::picture, {0}));
    EXPECT_EQ(progress.begins.back().label, "Removed All Pictures");
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colPicture), "No");
    // Mutagen serves as an independent reader of the result. Where it is not installed this check
    // is skipped and the others still run.
    if (MutagenAvailable()) {
        EXPECT_EQ(MutagenFrames(dir.file("a.mp3")),
                  (std::vector<std::string>{"VERSION=2.3.0", "TIT2=Song"}));
    }
    EXPECT_EQ(AudioBytes(dir.file("a.mp3")), audio);
    EXPECT_EQ(CId3v1File::ReadTag(dir.file("a.mp3")).title, "T1");
}

TEST_F(OpsTest, NonId3RemovalCutsLyrics3AndKeepsTheTrailer) {
    const Bytes head = Mp3(Id3v2Tag(3, Text23("TIT2", "Song"), 64));
    Bytes withLyrics = head;
    Put(withLyrics, Lyrics3v2("la la la"));
    Put(withLyrics, Trailer());
    put("a.mp3", withLyrics);
    load();
    ASSERT_TRUE(RemoveNonId3TagsOfSelection(ctx, ListId::v1, {0}));
    // The Lyrics3 block sat between the audio and the trailer, so after the cut the trailer has to
    // follow the audio directly, with the ID3v2 tag at the front untouched.
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), Concat(head, Trailer()));
    EXPECT_EQ(progress.begins.back().label, "Removed All Non-ID3 Tags");
    EXPECT_EQ(status(ListId::v1, "a.mp3"), "OK");
}

TEST_F(OpsTest, CleanTurnsPaddingBlanksIntoZeroBytes) {
    Bytes trailer = Id3v1Trailer({.title = "Song      ", .artist = "Band  ", .track = 2});
    const Bytes audio = Mp3({});
    put("a.mp3", Concat(audio, trailer));
    put("b.mp3", audio);
    load();
    // The list shows the title without its blanks even before the cleaning, so this cell cannot
    // reveal the change; only the byte comparison below does.
    ASSERT_EQ(cell(ListId::v1, "a.mp3", colTitle), "Song");
    ASSERT_TRUE(CleanId3v1Tags(ctx, ListId::v1, {0, 1}));
    Bytes clean = Id3v1Trailer({.title = "Song", .artist = "Band", .track = 2});
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), Concat(audio, clean));
    // A file without a trailer must not be given one, yet it still counts as a step.
    EXPECT_EQ(ReadFileBytes(dir.file("b.mp3")), audio);
    EXPECT_EQ(cell(ListId::v1, "a.mp3", colTitle), "Song");
    EXPECT_EQ(progress.begins.back().label, "Cleaned ID3v1.1 Tags");
    EXPECT_EQ(progress.steps, 2);
}

// ---- "bTime": every changing operation keeps the modification time ---------------------------

struct TimeCase {
    // Used as the suffix of the test name, so within the suite it must be unique and made of
    // letters and digits. The cases built by hand in the renamed-file test leave it empty because
    // they are not registered as tests.
    const char* name;
    std::function<bool(BatchContext&)> run;
};

class KeepsTimes : public OpsTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(KeepsTimes, WhenBTimeIsSet) {
    Bytes frames = Text23("TIT2", "Song");
    Put(frames, Text23("TALB", "Album")); // for the sync to fill in
    Put(frames, LangText23("USLT", "eng", "", "words"));
    Put(frames, Apic23(3, "image/png", "", Bytes(30, 1)));
    Bytes tag = Id3v2Tag(3, frames, 64);
    Bytes file = tag;
    file.resize(tag.size() + 100, 0); // junk before the audio
    Put(file, FixtureAudio());
    Put(file, Lyrics3v2("la"));
    Put(file, Id3v1Trailer({.title = "T1  ", .track = 0, .genre = 12}));
    put("a.mp3", file);
    WriteFileBytes(dir.file("pic.png"), PngImage(3, 2));
    load();
    SetMtime(dir.file("a.mp3"), 1000000000);

    ctx.preserveTimes = true;
    ASSERT_TRUE(GetParam().run(ctx));
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
    EXPECT_NE(ReadFileBytes(dir.file("a.mp3")), file) << "the operation changed the file";
    timespec t = Mtime(dir.file("a.mp3"));
    EXPECT_EQ(t.tv_sec, 1000000000);
    EXPECT_EQ(t.tv_nsec, 123456789);
}

TagBoxValues TitleBox() {
    TagBoxValues box;
    box.texts[TagField::title] = "New";
    box.ticked = FieldSet::Of(TagField::title);
    return box;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, KeepsTimes,
    ::testing::Values(
        TimeCase{"MassTagV1",
                 [](BatchContext& c) { return MassTag(c, ListId::v1, {0}, TitleBox()); }},
        TimeCase{"MassTagV2",
                 [](BatchContext& c) { return MassTag(c, ListId::v2, {0}, TitleBox()); }},
        TimeCase{"Lyrics", [](BatchContext& c) { return TagLyrics(c, {0}, "new words"); }},
        TimeCase{"Picture",
                 [](BatchContext& c) {
                     // The lambda sees only the context and not the fixture's folder, so it
                     // derives the image path from that of the first file. The size matches the 40
                     // bytes the test writes to pic.png.
                     PictureInput p;
                     p.pictureFile =
                         c.cat.refs[0].path.substr(0, c.cat.refs[0].path.rfind('/')) + "/pic.png";
                     p.pictureExt = ".png";
                     p.pictureType = 3;
                     p.pictureSize = 40;
                     return TagPicture(c, {0}, p);
                 }},
        TimeCase{"CopyToV2",
                 [](BatchContext& c) {
                     // The list given is that of the source tag: v1 when copying to ID3v2, v2 when
                     // copying to ID3v1.
                     return CopyTags(c, ListId::v1, {0}, CopyDirection::v1ToV2, FieldSet::All());
                 }},
        TimeCase{"CopyToV1",
                 [](BatchContext& c) {
                     return CopyTags(c, ListId::v2, {0}, CopyDirection::v2ToV1, FieldSet::All());
                 }},
        TimeCase{"Sync", [](BatchContext& c) { return SyncTags(c, ListId::v2, {0}); }},
        TimeCase{"RemoveV1", [](BatchContext& c) { return RemoveTags(c, MainTab::id3v1, {0}); }},
        TimeCase{"RemoveV2", [](BatchContext& c) { return RemoveTags(c, MainTab::id3v2, {0}); }},
        TimeCase{"RemoveLyrics",
                 [](BatchContext& c) { return RemoveTags(c, MainTab::lyrics, {0}); }},
        TimeCase{"RemovePictures",
                 [](BatchContext& c) { return RemoveTags(c, MainTab::picture, {0}); }},
        TimeCase{"RemoveNonId3",
                 [](BatchContext& c) { return RemoveNonId3TagsOfSelection(c, ListId::v2, {0}); }},
        TimeCase{"CleanV1", [](BatchContext& c) { return CleanId3v1Tags(c, ListId::v1, {0}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpsTest, AFileRenamedWithoutTheMp3ExtensionIsNeverChanged) {
    put("a.mp3", Mp3(Id3v2Tag(3, Text23("TIT2", "Song"), 64), Trailer()));
    load();
    // The rename comes after load(), which keeps the file in the lists under a name that no longer
    // ends in .mp3.
    const std::string renamed = RenameInList(cat, ListId::v1, 0, "a.mp3.bak");
    ASSERT_EQ(renamed, dir.file("a.mp3.bak"));
    ::chmod(renamed.c_str(), 0444);
    const Bytes before = ReadFileBytes(renamed);
    for (const TimeCase& op :
         {TimeCase{"", [](BatchContext& c) { return MassTag(c, ListId::v1, {0}, TitleBox()); }},
          TimeCase{"", [](BatchContext& c) { return SyncTags(c, ListId::v2, {0}); }},
          TimeCase{"", [](BatchContext& c) { return RemoveTags(c, MainTab::id3v1, {0}); }},
          TimeCase{"", [](BatchContext& c) { return RemoveTags(c, MainTab::id3v2, {0}); }},
          TimeCase{"", [](BatchContext& c) { return TagLyrics(c, {0}, "x"); }},
          TimeCase{"", [](BatchContext& c) { return CleanId3v1Tags(c, ListId::v1, {0}); }}}) {
        // Leaving the file alone is not a failure of the batch: the operation still returns true.
        ASSERT_TRUE(op.run(ctx));
        EXPECT_EQ(ReadFileBytes(renamed), before);
        struct stat st {};
        ::stat(renamed.c_str(), &st);
        // The mask drops the file type bits from st_mode. The mode would betray an operation that
        // made the file writable or replaced it, even if the bytes came out equal.
        EXPECT_EQ(st.st_mode & 07777, 0444u);
    }
}

// Counterpart of KeepsTimes: preserveTimes is not set here, and the old stamp must give way to the
// time of the write.
TEST_F(OpsTest, WithoutBTimeTheTimeShowsTheWrite) {
    put("a.mp3", Mp3({}, Trailer()));
    load();
    SetMtime(dir.file("a.mp3"), 1000000000);
    ASSERT_TRUE(MassTag(ctx, ListId::v1, {0}, TitleBox()));
    EXPECT_GT(Mtime(dir.file("a.mp3")).tv_sec, 1000000000);
}

} // namespace
} // namespace tavrin
