// SPDX-License-Identifier: GPL-3.0-or-later
// Batch writes of the ID3v2 tag that change nothing keep the tag's bytes, and a write the tag
// layer refuses shows its reason in the file's Status.
#include "ops/write_tags.h"

#include "ops/copy_sync.h"
#include "ops/custom_format_ops.h"
#include "ops_fixtures.h"
#include "support/foreign_frames.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;

TEST_F(OpsTest, WriteTagsOfTheShownValuesKeepsEveryTagByte) {
    // UTF-16 title, an album artist beside the artist, the user's comment in German before
    // iTunes' one: each field's one frame holds the text the list shows.
    Bytes frames{'T',  'I',  'T', '2', 0,   0, 0,   11, 0,   0, 1,
                 0xFF, 0xFE, 'S', 0,   'o', 0, 'n', 0,  'g', 0};
    Put(frames, Text23("TPE1", "Artist"));
    Put(frames, Text23("TPE2", "Band"));
    Put(frames, Text23("TCON", "(17)Rock"));
    Put(frames, Text23("TRCK", "3/12"));
    Put(frames, LangText23("COMM", "deu", "", "Kommentar"));
    Put(frames, LangText23("COMM", "eng", "iTunNORM", " 00000A3F"));
    Put(frames, LangText23("USLT", "eng", "", "la la"));
    const Bytes file = Mp3(Id3v2Tag(3, frames, 64));
    put("a.mp3", file);
    load();
    const Id3v2Fields shown = cat.v2Record(0);
    ASSERT_EQ(shown.title, "Song");
    ASSERT_EQ(shown.artist, "Artist");

    TagBoxValues box;
    box.texts[TagField::title] = shown.title;
    box.texts[TagField::artist] = shown.artist;
    box.texts[TagField::album] = shown.album;
    box.texts[TagField::year] = shown.year;
    box.texts[TagField::comment] = shown.comment;
    box.texts[TagField::genre] = shown.genre;
    box.texts[TagField::track] = shown.track;
    for (TagField f : ExtraFields())
        BoxText(box, f) = FieldText(shown, f);
    box.ticked = FieldSet::All();
    ASSERT_TRUE(MassTag(ctx, ListId::v2, {0}, box));
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
    ASSERT_TRUE(TagLyrics(ctx, {0}, "la la"));
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), file);
}

// The artist column shows TPE2's text when the file has no TPE1. Every operation that writes
// the artist writes it as asked, also when the text is the one shown: the file then has a
// TPE1. The ID3v1.1 list writes the trailer and leaves the ID3v2 tag as it is.
TEST_F(OpsTest, EveryWriteOfTheShownArtistLeavesATpe1) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not available";
    const Bytes title = Text23("TIT2", "Song");
    const Bytes band = Text23("TPE2", "Band");
    const Bytes tag = Id3v2Tag(3, Concat(title, band), 32);
    struct Case {
        std::string name;
        ListId list;
        std::function<void(int row)> run;
        std::vector<std::string> frames; // MutagenFrames after the run
        std::string v1Artist;            // the trailer's artist after the run
    };
    auto massTag = [this](ListId list) {
        return [this, list](int row) {
            TagBoxValues box;
            box.texts[TagField::artist] = "Band";
            box.ticked = FieldSet::Of(TagField::artist);
            ASSERT_TRUE(MassTag(ctx, list, {row}, box));
        };
    };
    const std::vector<std::string> withTpe1 = {"VERSION=2.3.0", "TIT2=Song", "TPE1=Band",
                                               "TPE2=Band"};
    const std::vector<Case> cases = {
        {"write", ListId::v2, massTag(ListId::v2), withTpe1, "Old"},
        {"copy from the trailer", ListId::v1,
         [this](int row) {
             ASSERT_TRUE(CopyTags(ctx, ListId::v1, {row}, CopyDirection::v1ToV2,
                                  FieldSet::Of(TagField::artist)));
         },
         withTpe1, "Band"},
        {"tag from the name", ListId::v2,
         [this](int row) {
             FormatUse use;
             use.useFilenameFormat = true;
             ASSERT_TRUE(ParseFilenameFormat("<Artist> - <Ignore>", notifier, use.nameFormat));
             ASSERT_TRUE(TagFromFormats(ctx, ListId::v2, {row}, use));
         },
         withTpe1, "Old"},
        {"write on the ID3v1.1 list",
         ListId::v1,
         massTag(ListId::v1),
         {"VERSION=2.3.0", "TIT2=Song", "TPE2=Band"},
         "Band"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string name = "Band - " + std::to_string(i) + ".mp3";
        const std::string trailerArtist = c.name == "copy from the trailer" ? "Band" : "Old";
        const std::string path =
            put(name, Mp3(tag, Id3v1Trailer({.title = "Song", .artist = trailerArtist})));
        const Bytes audio = AudioBytes(path);
        cat = TrackCatalogue();
        load();
        const int row = rowOf(c.list, name);
        ASSERT_EQ(cell(ListId::v2, name, colArtist), "Band");
        c.run(row);
        EXPECT_EQ(status(c.list, name), "OK");
        EXPECT_EQ(MutagenFrames(path), c.frames);
        EXPECT_EQ(CId3v1File::ReadTag(path).artist, c.v1Artist);
        const Bytes after = ReadFileBytes(path);
        EXPECT_TRUE(Contains(after, title));
        EXPECT_TRUE(Contains(after, band));
        if (c.list == ListId::v1 && c.name != "copy from the trailer")
            EXPECT_TRUE(std::equal(tag.begin(), tag.end(), after.begin())); // the tag as it was
        EXPECT_EQ(AudioBytes(path), audio);
    }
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
    box.texts[TagField::album] = "Album";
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
