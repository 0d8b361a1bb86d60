// SPDX-License-Identifier: GPL-3.0-or-later
// Batch writes of the ID3v2 tag that change nothing keep the tag's bytes, and a write the tag
// layer refuses shows its reason in the file's Status.
#include "ops/write_tags.h"

#include "ops_fixtures.h"

namespace tavrin {
namespace {

using namespace test;

TEST_F(OpsTest, WriteTagsOfTheShownValuesKeepsEveryTagByte) {
    // UTF-16 title, the artist in the album artist frame only, iTunes' comment first.
    Bytes frames{'T', 'I', 'T', '2', 0, 0, 0, 11, 0, 0, 1, 0xFF, 0xFE, 'S', 0, 'o', 0, 'n', 0, 'g', 0};
    Put(frames, Text23("TPE2", "Band"));
    Put(frames, Text23("TCON", "(17)Rock"));
    Put(frames, Text23("TRCK", "3/12"));
    Put(frames, LangText23("COMM", "eng", "iTunNORM", " 00000A3F"));
    Put(frames, LangText23("COMM", "deu", "", "Kommentar"));
    Put(frames, LangText23("USLT", "eng", "", "la la"));
    const Bytes file = Mp3(Id3v2Tag(3, frames, 64));
    put("a.mp3", file);
    load();
    const Id3v2Fields shown = cat.v2Record(0);
    ASSERT_EQ(shown.title, "Song");
    ASSERT_EQ(shown.artist, "Band");

    TagBoxValues box;
    box.title = shown.title;
    box.artist = shown.artist;
    box.album = shown.album;
    box.year = shown.year;
    box.comment = shown.comment;
    box.genre = shown.genre;
    box.track = shown.track;
    for (TagField f : ExtraFields())
        BoxText(box, f) = FieldText(shown, f);
    box.ticked = FieldSet::All();
    ASSERT_TRUE(MassTag(ctx, ListId::v2, {0}, box));
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
    ASSERT_TRUE(TagLyrics(ctx, {0}, "la la"));
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), file);
}

TEST_F(OpsTest, ARefusedId3v2WriteShowsWhyInTheStatus) {
    // An ID3v2.2 tag is written back as ID3v2.3; its CRM frame has no ID3v2.3 form.
    Bytes body = ToBytes("TT2");
    Put(body, Bytes{0, 0, 6, 0});
    Put(body, "Title");
    Put(body, ToBytes("CRM"));
    Put(body, Bytes{0, 0, 12});
    Put(body, std::string("owner\0x\0data", 12));
    Bytes v22 = {'I', 'D', '3', 2, 0, 0, 0, 0, 0, uint8_t(body.size() + 10)};
    Put(v22, body);
    v22.resize(v22.size() + 10, 0);
    put("a.mp3", Mp3(v22));
    put("b.mp3", Mp3(Id3v2Tag(3, Text23("TIT2", "Title"), 32)));
    load();
    TagBoxValues box;
    box.album = "Album";
    box.ticked = FieldSet::Of(TagField::album);
    ASSERT_TRUE(MassTag(ctx, ListId::v2, {0, 1}, box));
    EXPECT_EQ(status(ListId::v2, "a.mp3"),
              "ERROR: Tag left unchanged: frame CRM cannot be written as ID3v2.3");
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), Mp3(v22));
    EXPECT_EQ(status(ListId::v2, "b.mp3"), "OK");
    EXPECT_EQ(progress.steps, 1);
    // The next operation that succeeds clears the reason.
    box.ticked = FieldSet();
    ASSERT_TRUE(MassTag(ctx, ListId::v2, {0}, box));
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
}

} // namespace
} // namespace tavrin
