// SPDX-License-Identifier: GPL-3.0-or-later
// Copy Tags in both directions and Synchronize Tags.
#include "ops/copy_sync.h"

#include <algorithm>
#include <climits>

#include "ops_fixtures.h"
#include "support/fault_injection.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;

// Runs CopyTags and SyncTags on small MP3 files and reads both tags back from disk.
// TagWithComments() and V1() build the two tags with different values in the fields they share, so
// a result shows which side it came from. A test puts files, calls load(), may then overwrite
// texts in the catalogue records, and runs the operation, which takes its source values from those
// records. Many tests also compare the audio bytes before and after, because only the tags may
// change.
Bytes TagWithComments(size_t padding = 512) {
    Bytes frames;
    Put(frames, Text23("TIT2", "V2 Title"));
    Put(frames, Text23("TPE1", "V2 Artist"));
    Put(frames, Text23("TPE2", "Band"));
    Put(frames, Text23("TCOM", "Composer"));
    Put(frames, Text23("TALB", "V2 Album"));
    Put(frames, Text23("TYER", "1999"));
    Put(frames, LangText23("COMM", "eng", "", "plain"));
    Put(frames, LangText23("COMM", "eng", "desc", "described"));
    Put(frames, Text23("TRCK", "3"));
    Put(frames, Text23("TCON", "Jazz"));
    return Id3v2Tag(3, frames, padding);
}

Bytes V1(int genre = 0, int track = 9, const std::string& comment = "v1 comment") {
    return Id3v1Trailer({.title = "V1 Title",
                         .artist = "V1 Artist",
                         .album = "V1 Album",
                         .year = "2001",
                         .comment = comment,
                         .track = track,
                         .genre = genre});
}

TEST(LeadingInteger, Texts) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks and a sign are accepted and reading stops at the first other character, so
    // "7/12" gives 7. Text without digits gives 0, and a number too large for int is held at
    // INT_MAX. 300 passes unchanged: the limit of the ID3v1.1 track byte is not applied here.
    for (const Case& c :
         {Case{"7/12", 7}, Case{" 5", 5}, Case{"+3", 3}, Case{"-4x", -4}, Case{"", 0},
          Case{"abc", 0}, Case{"300", 300}, Case{"99999999999999999999", INT_MAX}}) {
        EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
    }
}

// ---- Copy ID3v1.1 -> ID3v2.x ----------------------------------------------------------------

TEST_F(OpsTest, CopyToV2ReplacesEveryFieldAndAnEmptyCommentRemovesEveryComment) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    put("a.mp3", Mp3(TagWithComments(), V1(17, 7, ""))); // an empty ID3v1.1 comment
    load();
    const Bytes audio = AudioBytes(dir.file("a.mp3"));

    StepLog log;
    {
        ScopedFault record(log.hook());
        ASSERT_TRUE(CopyTags(ctx, ListId::v1, {0}, CopyDirection::v1ToV2, FieldSet::All()));
    }
    EXPECT_EQ(MutagenFrames(dir.file("a.mp3")),
              (std::vector<std::string>{"VERSION=2.3.0", "TALB=V1 Album", "TCOM=Composer",
                                        "TCON=Rock", "TIT2=V1 Title", "TPE1=V1 Artist", "TPE2=Band",
                                        "TRCK=7", "TYER=2001"}));
    EXPECT_EQ(AudioBytes(dir.file("a.mp3")), audio);
    // The ID3v2 side is written once for all seven fields.
    int writes = 0;
    for (const std::string& s : log.names())
        writes += s == "write";
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(progress.begins.back().label, "Copied Tags");
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colTitle), "V1 Title"); // both rows re-read
}

TEST_F(OpsTest, CopyFromATagThatIsNotThereLeavesTheFileAsItIs) {
    struct Case {
        const char* name;
        Bytes file;
        CopyDirection direction;
        ListId list;
        std::string status;
    };
    // The first two cases copy in the same direction but start from different lists: the error has
    // to appear in the list the operation was started from.
    const Case cases[] = {
        {"no trailer", Mp3(TagWithComments()), CopyDirection::v1ToV2, ListId::v2,
         "ERROR: The file has no ID3v1.1 tag"},
        {"no trailer, from the ID3v1.1 list", Mp3(TagWithComments()), CopyDirection::v1ToV2,
         ListId::v1, "ERROR: The file has no ID3v1.1 tag"},
        {"no ID3v2 tag", Mp3({}, V1()), CopyDirection::v2ToV1, ListId::v1,
         "ERROR: The file has no ID3v2.x tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites both files and loads again, so nothing carries over from the case
        // before.
        put("a.mp3", c.file);
        put("b.mp3", Mp3(TagWithComments(), V1()));
        load();
        // One file without a source tag does not make the whole batch fail; the call still returns
        // true.
        ASSERT_TRUE(CopyTags(ctx, c.list, {0, 1}, c.direction, FieldSet::All()));
        EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), c.file);
        EXPECT_EQ(status(c.list, "a.mp3"), c.status);
        EXPECT_EQ(status(c.list, "b.mp3"), "OK"); // the batch goes on
        EXPECT_EQ(progress.steps, 1);
    }
}

TEST_F(OpsTest, CopyToV2TakesOnlyTheChosenFieldsAndKeepsDescribedComments) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    put("a.mp3", Mp3(TagWithComments(), V1(17, 7)));
    load();
    const std::vector<std::string> before = MutagenFrames(dir.file("a.mp3"));
    FieldSet fields = FieldSet::Of(TagField::comment).with(TagField::genre);
    ASSERT_TRUE(CopyTags(ctx, ListId::v1, {0}, CopyDirection::v1ToV2, fields));
    // The prefix "COMM[|" matches only a comment with an empty description. The frame described as
    // "desc" therefore stays in the expected list, and so does each frame of the fields not
    // chosen.
    EXPECT_EQ(MutagenFrames(dir.file("a.mp3")),
              Edited(before, {"COMM[|", "TCON="}, {"COMM[|eng]=v1 comment", "TCON=Rock"}));
}

TEST_F(OpsTest, CopyToV2WritesNoTrackOrGenreForATrailerWithoutThem) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    struct Case {
        const char* name;
        Bytes v2;
        int genre, track;
        std::vector<std::string> frames;
    };
    const std::vector<std::string> v1Texts = {"VERSION=2.3.0", "TALB=V1 Album", "TIT2=V1 Title",
                                              "TPE1=V1 Artist", "TYER=2001"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = v1Texts;
        all.insert(all.end(), more.begin(), more.end());
        std::sort(all.begin() + 1, all.end());
        return all;
    };
    const Case cases[] = {
        // Track 0 and genre byte 255 hold nothing: no TRCK "0", no TCON "Other".
        {"no ID3v2 tag", {}, 255, 0, with({"COMM[|XXX]=v1 comment"})},
        // Genre 12 is the genre "Other" itself and is copied.
        {"genre Other", {}, 12, 0, with({"COMM[|XXX]=v1 comment", "TCON=Other"})},
        {"a track", {}, 200, 4, with({"COMM[|XXX]=v1 comment", "TRCK=4"})},
        // The texts the ID3v2.x tag had for them go, as an empty ID3v1.1 text's would.
        {"over an ID3v2 tag", TagWithComments(), 255, 0,
         with({"COMM[desc|eng]=described", "COMM[|eng]=v1 comment", "TCOM=Composer", "TPE2=Band"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("a.mp3", Mp3(c.v2, V1(c.genre, c.track)));
        load();
        ASSERT_TRUE(CopyTags(ctx, ListId::v1, {0}, CopyDirection::v1ToV2, FieldSet::All()));
        EXPECT_EQ(status(ListId::v1, "a.mp3"), "OK");
        EXPECT_EQ(MutagenFrames(dir.file("a.mp3")), c.frames);
    }
}

// ---- Copy ID3v1.1 <- ID3v2.x ----------------------------------------------------------------

struct ToV1Case {
    const char* name;
    TagField field;
    std::string source;   // the ID3v2.x text the list shows
    std::string expected; // the ID3v1.1 text afterwards
};

// Each parameter copies a single field, so that the others can be checked for staying as they
// were.
class CopyToV1 : public OpsTest, public ::testing::WithParamInterface<ToV1Case> {};

TEST_P(CopyToV1, Field) {
    const ToV1Case& c = GetParam();
    // The ID3v2.x tag holds the source text in the field's frame (no frame for an empty text).
    Bytes frames;
    for (const auto& [field, id, text] : {std::tuple{TagField::title, "TIT2", "V2 Title"},
                                          {TagField::artist, "TPE1", "V2 Artist"},
                                          {TagField::genre, "TCON", "Jazz"},
                                          {TagField::track, "TRCK", "3"}}) {
        const std::string value = field == c.field ? c.source : text;
        if (!value.empty())
            Put(frames, Text23(id, value));
    }
    put("a.mp3", Mp3(Id3v2Tag(3, frames, 64), V1(0, 9))); // genre Blues, track 9
    load();
    const Bytes audio = AudioBytes(dir.file("a.mp3"));
    ASSERT_EQ(FieldText(cat.v2Record(0), c.field), c.source);
    ASSERT_TRUE(CopyTags(ctx, ListId::v2, {0}, CopyDirection::v2ToV1, FieldSet::Of(c.field)));
    Id3v1Fields f = CId3v1File::ReadTag(dir.file("a.mp3"));
    const std::string& got = c.field == TagField::title   ? f.title
                             : c.field == TagField::genre ? f.genre
                                                          : f.track;
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(f.artist, "V1 Artist"); // fields not chosen stay
    EXPECT_EQ(AudioBytes(dir.file("a.mp3")), audio);
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
}

// A title is cut to the 30 bytes of its field. A genre is copied only if the text is exactly a
// known name: "(17)", "Rock " and an empty text leave the byte at 0, Blues. A track always
// replaces the old 9: "7/12" becomes 7, while 300 does not fit a byte and, like an empty text,
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    Fields, CopyToV1,
    ::testing::Values(
        ToV1Case{"TitleCutToItsField", TagField::title, std::string(40, 'x'), std::string(30, 'x')},
        ToV1Case{"EmptyTitleEmptiesTheField", TagField::title, "", ""},
        ToV1Case{"GenreName", TagField::genre, "Rock", "Rock"},
        ToV1Case{"GenreNumberInParenthesesLeavesTheByte", TagField::genre, "(17)", "Blues"},
        ToV1Case{"EmptyGenreLeavesTheByte", TagField::genre, "", "Blues"},
        ToV1Case{"GenreWithATrailingBlankLeavesTheByte", TagField::genre, "Rock ", "Blues"},
        ToV1Case{"TrackOfATotal", TagField::track, "7/12", "7"},
        ToV1Case{"TrackOutOfRange", TagField::track, "300", "0"},
        ToV1Case{"TrackWithoutNumber", TagField::track, "", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpsTest, CopyToV1CreatesTheTrailer) {
    put("a.mp3", Mp3(TagWithComments()));
    load();
    // Started from the ID3v1.1 list, which has a row for the file even though there is no trailer
    // yet.
    ASSERT_TRUE(CopyTags(ctx, ListId::v1, {0}, CopyDirection::v2ToV1, FieldSet::All()));
    Id3v1Fields f = CId3v1File::ReadTag(dir.file("a.mp3"));
    EXPECT_EQ(f.noTag, 0);
    EXPECT_EQ(f.title, "V2 Title");
    EXPECT_EQ(f.artist, "V2 Artist");
    // Of the two COMM frames, the one without a description is taken.
    EXPECT_EQ(f.comment, "plain");
    EXPECT_EQ(f.track, "3");
    EXPECT_EQ(f.genre, "Jazz");
    // The row was read again after the write and now shows the new trailer.
    EXPECT_EQ(cat.v1Record(0).title, "V2 Title");
}

// ---- Synchronize ----------------------------------------------------------------------------

struct SyncCase {
    const char* name;
    // The texts the lists show: title, genre, track of each version.
    std::string v1Title, v1Genre, v1Track, v2Title, v2Genre, v2Track;
    // The file afterwards.
    std::string wantV1Title, wantV1Genre, wantV1Track, wantV2Title, wantV2Genre, wantV2Track;
};

// Each parameter gives the starting texts of both tags and the texts wanted in both afterwards, so
// an unwanted change on either side is noticed.
class Sync : public OpsTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(Sync, FillsTheEmptySide) {
    const SyncCase& c = GetParam();
    // The files start as the lists show them.
    Bytes frames;
    // An empty text adds no frame at all, so the field is absent from the tag instead of present
    // and empty.
    if (!c.v2Title.empty())
        Put(frames, Text23("TIT2", c.v2Title));
    if (!c.v2Genre.empty())
        Put(frames, Text23("TCON", c.v2Genre));
    if (!c.v2Track.empty())
        Put(frames, Text23("TRCK", c.v2Track));
    Put(frames, Text23("TPE1", "Keep"));
    // The genre in a trailer is a byte and cannot be left out, so a text that is no genre name is
    // stored as 12, Other.
    put("a.mp3", Mp3(Id3v2Tag(3, frames, 256),
                     Id3v1Trailer({.title = c.v1Title,
                                   .track = LeadingInteger(c.v1Track),
                                   .genre = CId3v1File::GenreNumber(c.v1Genre) < 0
                                                ? 12
                                                : CId3v1File::GenreNumber(c.v1Genre)})));
    load();
    // Confirms the starting point before syncing. For instance "(17)" must be listed as written,
    // because a list that already showed Rock would make the case for genre numbers test something
    // else.
    ASSERT_EQ(cat.v1Record(0).genre, c.v1Genre);
    ASSERT_EQ(cat.v2Record(0).genre, c.v2Genre);
    const Bytes audio = AudioBytes(dir.file("a.mp3"));

    ASSERT_TRUE(SyncTags(ctx, ListId::v2, {0}));
    Id3v1Fields v1 = CId3v1File::ReadTag(dir.file("a.mp3"));
    Id3v2Fields v2 = ReadId3v2Fields(dir.file("a.mp3"), false);
    EXPECT_EQ(v1.title, c.wantV1Title);
    EXPECT_EQ(v1.genre, c.wantV1Genre);
    EXPECT_EQ(v1.track, c.wantV1Track);
    EXPECT_EQ(v2.title, c.wantV2Title);
    EXPECT_EQ(v2.genre, c.wantV2Genre);
    EXPECT_EQ(v2.track, c.wantV2Track);
    // Only the ID3v2 tag has an artist, and filling the other fields must not lose it.
    EXPECT_EQ(v2.artist, "Keep");
    EXPECT_EQ(AudioBytes(dir.file("a.mp3")), audio);
    EXPECT_EQ(progress.begins.back().label, "Synchronized Tags");
}

// A field filled on both sides stays as it is; one empty side takes the other's value. For the
// genre, Other counts as empty on both sides, and only an exact name is copied to ID3v1.1, so
// "Rock " and "(17)" leave Other there. A trailer track of 0 also counts as empty: "7/12" fills in
// 7 while the ID3v2 text keeps its total, and 300, too large for the byte, leaves 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sync,
    ::testing::Values(SyncCase{"BothTitlesStay", "One", "Rock", "1", "Two", "Rock", "1", "One",
                               "Rock", "1", "Two", "Rock", "1"},
                      SyncCase{"TitleToV2", "One", "Rock", "1", "", "Rock", "1", "One", "Rock", "1",
                               "One", "Rock", "1"},
                      SyncCase{"TitleToV1", "", "Rock", "1", "Two", "Rock", "1", "Two", "Rock", "1",
                               "Two", "Rock", "1"},
                      SyncCase{"GenreNameToV1", "t", "Other", "1", "t", "Rock", "1", "t", "Rock",
                               "1", "t", "Rock", "1"},
                      SyncCase{"GenreWithABlankIsNoName", "t", "Other", "1", "t", "Rock ", "1", "t",
                               "Other", "1", "t", "Rock ", "1"},
                      SyncCase{"GenreNumberIsNoName", "t", "Other", "1", "t", "(17)", "1", "t",
                               "Other", "1", "t", "(17)", "1"},
                      SyncCase{"GenreToAnEmptyV2", "t", "Rock", "1", "t", "", "1", "t", "Rock", "1",
                               "t", "Rock", "1"},
                      SyncCase{"GenreToAV2Other", "t", "Rock", "1", "t", "Other", "1", "t", "Rock",
                               "1", "t", "Rock", "1"},
                      SyncCase{"DifferentGenresStay", "t", "Rock", "1", "t", "Jazz", "1", "t",
                               "Rock", "1", "t", "Jazz", "1"},
                      SyncCase{"TrackToV2", "t", "Rock", "5", "t", "Rock", "", "t", "Rock", "5",
                               "t", "Rock", "5"},
                      SyncCase{"TrackOfATotalToV1", "t", "Rock", "0", "t", "Rock", "7/12", "t",
                               "Rock", "7", "t", "Rock", "7/12"},
                      SyncCase{"TrackOutOfRangeToV1", "t", "Rock", "0", "t", "Rock", "300", "t",
                               "Rock", "0", "t", "Rock", "300"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpsTest, SyncWritesTheId3v2TagOnceAndOnlyWhenItChanges) {
    // a.mp3 holds equal values in both tags, with genre byte 17 matching the name Rock, and the
    // remaining fields are empty on both sides.
    Bytes frames = Text23("TIT2", "Same");
    Put(frames, Text23("TCON", "Rock"));
    Put(frames, Text23("TRCK", "4"));
    put("a.mp3",
        Mp3(Id3v2Tag(3, frames, 256), Id3v1Trailer({.title = "Same", .track = 4, .genre = 17})));
    // b.mp3 has only an artist in its ID3v2 tag, so title, album, year, comment, track and genre
    // all have to come from the trailer.
    put("b.mp3", Mp3(Id3v2Tag(3, Text23("TPE1", "x"), 256), Id3v1Trailer({.title = "T",
                                                                          .artist = "A",
                                                                          .album = "B",
                                                                          .year = "1",
                                                                          .comment = "C",
                                                                          .track = 5,
                                                                          .genre = 17})));
    load();
    const Bytes headA = ReadFileBytes(dir.file("a.mp3"));
    StepLog log;
    {
        ScopedFault record(log.hook());
        SyncTags(ctx, ListId::v1, {0, 1});
    }
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), headA); // nothing to fill
    int v2Writes = 0;
    // The log covers both files, so the path is compared too. The trailer of b.mp3 is already full
    // and needs no write of its own, which leaves the one for the ID3v2 tag.
    for (const auto& [step, path] : *log.steps)
        v2Writes += step == "write" && path == dir.file("b.mp3");
    EXPECT_EQ(v2Writes, 1); // six fields into the tag with one write
    Id3v2Fields b = ReadId3v2Fields(dir.file("b.mp3"), false);
    EXPECT_EQ(b.title, "T");
    EXPECT_EQ(b.comment, "C");
    EXPECT_EQ(b.track, "5");
    EXPECT_EQ(b.genre, "Rock");
    // Both sides have an artist, "A" and "x", so neither replaces the other.
    EXPECT_EQ(b.artist, "x");
}

} // namespace
} // namespace tavrin
