// SPDX-License-Identifier: GPL-3.0-or-later
// Write Tags: mass tagging on both versions, lyrics, pictures, per-file failures.
#include "ops/write_tags.h"

#include <cerrno>
#include <filesystem>
#include <memory>

#include "format/format_parser.h"
#include "ops_fixtures.h"
#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "support/image_fixture.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;

// A v2.3 tag with every field, an artist in all four artist frames, two comments, padding.
Bytes FullTag(size_t padding = 256) {
    // No lyrics or picture frame is in here, so the tests for those build their own tags. The
    // padding decides how a later write goes: with enough of it, changed frames fit in place; with
    // 0, a tag that grows needs a new file.
    Bytes frames;
    Put(frames, Text23("TIT2", "Old Title"));
    Put(frames, Text23("TPE1", "Old Artist"));
    Put(frames, Text23("TPE2", "Band"));
    Put(frames, Text23("TPE3", "Conductor"));
    Put(frames, Text23("TCOM", "Composer"));
    Put(frames, Text23("TALB", "Old Album"));
    Put(frames, Text23("TYER", "1999"));
    // Two comment frames that differ in their description. Mass tagging works on the one with the
    // empty description, and the one named desc has to survive.
    Put(frames, LangText23("COMM", "eng", "", "plain"));
    Put(frames, LangText23("COMM", "eng", "desc", "described"));
    Put(frames, Text23("TRCK", "3"));
    Put(frames, Text23("TCON", "Rock"));
    return Id3v2Tag(3, frames, padding);
}

// The values differ from those in FullTag, so a check shows which of the two tags it read: "T1"
// comes from the trailer, "Old Title" from the v2 tag. Genre 17 reads back as "Rock" and track 5
// as the text "5".
Bytes Trailer() {
    return Id3v1Trailer({.title = "T1",
                         .artist = "A1",
                         .album = "B1",
                         .year = "2001",
                         .comment = "C1",
                         .track = 5,
                         .genre = 17});
}

// ---- Mass tagging on the ID3v2.x list --------------------------------------------------------

struct V2Case {
    // Becomes part of the test's name through the lambda at the instantiation, so it must be
    // unique and hold letters, digits and underscores only.
    const char* name;
    TagField field;
    std::string value;
    // These are beginnings of lines, not whole lines: "COMM[|" takes out the comment with the
    // empty description, whatever its language and text, and leaves the one that has a
    // description.
    std::vector<std::string> removed; // frame lines that go
    std::vector<std::string> added;   // frame lines that come
};

class MassTagV2 : public OpsTest, public ::testing::WithParamInterface<V2Case> {};

TEST_P(MassTagV2, OneTickedFieldChangesOnlyItsFrames) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    const V2Case& c = GetParam();
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3"})
        put(n, Mp3(FullTag(), Trailer()));
    load();
    const std::vector<std::string> before = MutagenFrames(dir.file("a.mp3"));
    const Bytes audio = AudioBytes(dir.file("a.mp3"));

    TagBoxValues box;
    box.texts[TagField::title] = box.texts[TagField::artist] = box.texts[TagField::album] =
        box.texts[TagField::year] = box.texts[TagField::comment] = box.texts[TagField::genre] =
            box.texts[TagField::track] = "x";
    BoxText(box, c.field) = c.value;
    box.ticked = FieldSet::Of(c.field);
    ASSERT_TRUE(MassTag(ctx, ListId::v2, allRows(ListId::v2), box));

    const std::vector<std::string> expected = Edited(before, c.removed, c.added);
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(MutagenFrames(dir.file(n)), expected);
        EXPECT_EQ(AudioBytes(dir.file(n)), audio);
        EXPECT_EQ(CId3v1File::ReadTag(dir.file(n)).title, "T1"); // the trailer is not touched
        EXPECT_EQ(status(ListId::v2, n), "OK");
    }
    ASSERT_EQ(progress.begins.size(), 1u);
    EXPECT_EQ(progress.begins[0].label, "Mass Tagged");
    EXPECT_EQ(progress.steps, 3);
    EXPECT_TRUE(ready);
}

// An empty value removes the field's frames, which is why those cases add no line. Track and genre
// go into an ID3v2 tag as typed: "7/12" keeps its total and "(17)" isn't turned into a genre name.
INSTANTIATE_TEST_SUITE_P(
    Fields, MassTagV2,
    ::testing::Values(V2Case{"Title", TagField::title, "New", {"TIT2="}, {"TIT2=New"}},
                      V2Case{"ArtistKeepsAlbumArtistConductorAndComposer",
                             TagField::artist,
                             "New",
                             {"TPE1="},
                             {"TPE1=New"}},
                      V2Case{"EmptyAlbumRemovesItsFrames", TagField::album, "", {"TALB="}, {}},
                      V2Case{"Year", TagField::year, "2024", {"TYER="}, {"TYER=2024"}},
                      V2Case{"CommentReplacesOnlyTheOneWithoutDescription",
                             TagField::comment,
                             "new",
                             {"COMM[|"},
                             {"COMM[|eng]=new"}},
                      V2Case{"EmptyCommentRemovesOnlyTheOneWithoutDescription",
                             TagField::comment,
                             "",
                             {"COMM[|"},
                             {}},
                      V2Case{"TrackAsGiven", TagField::track, "7/12", {"TRCK="}, {"TRCK=7/12"}},
                      V2Case{"GenreAsGiven", TagField::genre, "(17)", {"TCON="}, {"TCON=(17)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpsTest, ANumericGenreIsShownByNameAndKeptAsStoredByOtherWrites) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    Bytes frames;
    Put(frames, Text23("TIT2", "Old"));
    Put(frames, Text23("TCON", "(13)"));
    put("a.mp3", Mp3(Id3v2Tag(3, frames, 128)));
    load();
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colGenre), "Pop");
    auto tconBytes = [&] {
        const Bytes file = ReadFileBytes(dir.file("a.mp3"));
        const std::string text(file.begin(), file.end());
        const size_t at = text.find("TCON");
        return at == std::string::npos ? std::string() : text.substr(at, 10 + 5);
    };
    const std::string before = tconBytes();
    ASSERT_FALSE(before.empty());

    TagBoxValues box;
    box.texts[TagField::title] = "New";
    box.ticked = FieldSet::Of(TagField::title);
    ASSERT_TRUE(MassTag(ctx, ListId::v2, allRows(ListId::v2), box));
    EXPECT_EQ(MutagenFrames(dir.file("a.mp3")),
              (std::vector<std::string>{"VERSION=2.3.0", "TCON=(13)", "TIT2=New"}));
    EXPECT_EQ(tconBytes(), before);
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colGenre), "Pop");
}

TEST_F(OpsTest, AFieldTickedButDisabledIsNotWritten) {
    put("a.mp3", Mp3(FullTag()));
    load();
    TagBoxValues box;
    box.texts[TagField::title] = "New";
    box.texts[TagField::album] = "New Album";
    box.ticked = FieldSet::Of(TagField::title).with(TagField::album);
    box.enabled = ~FieldSet::Of(TagField::title); // a format supplies the title
    MassTag(ctx, ListId::v2, {0}, box);
    Id3v2Fields f = ReadId3v2Fields(dir.file("a.mp3"), false);
    EXPECT_EQ(f.title, "Old Title");
    EXPECT_EQ(f.album, "New Album");
    EXPECT_EQ(cat.v2Record(0).album, "New Album"); // the row was re-read
}

// ---- Mass tagging on the ID3v1.1 list --------------------------------------------------------

TEST_F(OpsTest, MassTagV1WritesTheTickedFieldAndCreatesMissingTrailers) {
    put("a.mp3", Mp3(FullTag(), Trailer()));
    put("b.mp3", Mp3({})); // no tags at all
    put("c.mp3", Mp3({}, Trailer()));
    load();
    const Bytes audio = AudioBytes(dir.file("b.mp3"));
    const std::vector<std::string> v2Before =
        MutagenAvailable() ? MutagenFrames(dir.file("a.mp3")) : std::vector<std::string>{};

    TagBoxValues box;
    box.texts[TagField::title] = "ignored";
    box.texts[TagField::album] = "New Album";
    box.ticked = FieldSet::Of(TagField::album);
    ASSERT_TRUE(MassTag(ctx, ListId::v1, allRows(ListId::v1), box));

    for (const char* n : {"a.mp3", "c.mp3"}) {
        Id3v1Fields f = CId3v1File::ReadTag(dir.file(n));
        EXPECT_EQ(f.album, "New Album") << n;
        EXPECT_EQ(f.title, "T1") << n;
        EXPECT_EQ(f.artist, "A1") << n;
        EXPECT_EQ(f.year, "2001") << n;
        EXPECT_EQ(f.comment, "C1") << n;
        EXPECT_EQ(f.track, "5") << n;
        EXPECT_EQ(f.genre, "Rock") << n;
    }
    Id3v1Fields b = CId3v1File::ReadTag(dir.file("b.mp3"));
    EXPECT_EQ(b.noTag, 0);
    EXPECT_EQ(b.album, "New Album");
    EXPECT_EQ(b.title, "");
    EXPECT_EQ(b.track, "0");
    EXPECT_EQ(b.genre, "Other");
    EXPECT_EQ(AudioBytes(dir.file("b.mp3")), audio);
    EXPECT_EQ(cell(ListId::v1, "b.mp3", colAlbum), "New Album");
    if (MutagenAvailable()) {
        EXPECT_EQ(MutagenFrames(dir.file("a.mp3")), v2Before);
    }
}

TEST_F(OpsTest, MassTagV1GenreAndTrackNumbers) {
    put("a.mp3", Mp3({}, Trailer()));
    load();
    // The cases run one after the other on the same file, so their order counts. The first turns
    // the trailer's "Rock" into "Blues"; the second passes -1 and must still find that "Blues",
    // while its track 300 replaces 255 with 0.
    struct Case {
        int genre, track;
        const char *genreText, *trackText;
    };
    // -1 writes no genre; a track outside 0..255 is stored as 0.
    for (const Case& c : {Case{0, 255, "Blues", "255"}, Case{-1, 300, "Blues", "0"},
                          Case{147, 1, "Synthpop", "1"}}) {
        TagBoxValues box;
        // The ID3v1 list takes genre and track from these numbers, not from the text boxes the v2
        // cases fill.
        box.genreNumber = c.genre;
        box.trackNumber = c.track;
        box.ticked = FieldSet::Of(TagField::genre).with(TagField::track);
        MassTag(ctx, ListId::v1, {0}, box);
        Id3v1Fields f = CId3v1File::ReadTag(dir.file("a.mp3"));
        EXPECT_EQ(f.genre, c.genreText);
        EXPECT_EQ(f.track, c.trackText);
        EXPECT_EQ(f.title, "T1");
    }
}

// ---- Lyrics and pictures ---------------------------------------------------------------------

TEST_F(OpsTest, LyricsReplaceEveryLyricsFrameAndBlankLyricsRemoveThem) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    // Two lyrics frames that differ in language and description, so neither of these can be what
    // decides whether a frame is replaced.
    Bytes frames = Text23("TIT2", "Song");
    Put(frames, LangText23("USLT", "eng", "", "old one"));
    Put(frames, LangText23("USLT", "deu", "x", "old two"));
    put("a.mp3", Mp3(Id3v2Tag(3, frames, 64)));
    put("b.mp3", Mp3(Id3v2Tag(3, frames, 64)));
    load();
    const Bytes audio = AudioBytes(dir.file("a.mp3"));

    // Blanks and line breaks at the end are cut: "La la" followed by two spaces and two newlines
    // is stored as "La la". One frame with language eng and no description takes the place of both
    // old ones.
    ASSERT_TRUE(TagLyrics(ctx, {0, 1}, "La la  \n\n"));
    EXPECT_EQ(progress.begins.back().label, "Tagged Lyrics");
    for (const char* n : {"a.mp3", "b.mp3"})
        EXPECT_EQ(MutagenFrames(dir.file(n)),
                  (std::vector<std::string>{"VERSION=2.3.0", "TIT2=Song", "USLT[|eng]=La la"}));
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colLyrics), "Yes");

    // Text made of nothing but spaces, tabs and newlines counts as blank. It removes the lyrics
    // frame instead of storing an empty one, and the title stays.
    ASSERT_TRUE(TagLyrics(ctx, {0, 1}, "\n \n\t\n"));
    for (const char* n : {"a.mp3", "b.mp3"}) {
        EXPECT_EQ(MutagenFrames(dir.file(n)),
                  (std::vector<std::string>{"VERSION=2.3.0", "TIT2=Song"}));
        // Compared after both writes, so it covers the tag that gained lyrics and the one that
        // lost them.
        EXPECT_EQ(AudioBytes(dir.file(n)), audio);
    }
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colLyrics), "No");
}

TEST_F(OpsTest, PictureReplacesTheSameTypeWithTheMimeTypeFromTheExtension) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    Bytes frames = Text23("TIT2", "Song");
    Put(frames, Apic23(3, "image/png", "front", Bytes(10, 1)));
    Put(frames, Apic23(4, "image/png", "back", Bytes(20, 2)));
    put("a.mp3", Mp3(Id3v2Tag(3, frames)));
    put("b.mp3", Mp3({})); // gets a new tag
    const std::string image = dir.file("cover.jpeg");
    const Bytes jpeg = JpegImage(30, 20);
    WriteFileBytes(image, jpeg);
    load();

    PictureInput pic;
    pic.pictureFile = image;
    pic.pictureExt = "jpeg"; // the last four characters of the name
    pic.pictureType = 3;
    pic.pictureDescription = "new front";
    pic.pictureSize = jpeg.size();
    ASSERT_TRUE(TagPicture(ctx, {0, 1}, pic));
    EXPECT_EQ(progress.begins.back().label, "Tagged Picture");
    EXPECT_EQ(MutagenFrames(dir.file("a.mp3")),
              (std::vector<std::string>{
                  "VERSION=2.3.0", "APIC[3|image/jpeg|new front]=" + std::to_string(jpeg.size()),
                  "APIC[4|image/png|back]=20", "TIT2=Song"}));
    EXPECT_EQ(MutagenFrames(dir.file("b.mp3")),
              (std::vector<std::string>{"VERSION=2.3.0", "APIC[3|image/jpeg|new front]=" +
                                                             std::to_string(jpeg.size())}));
    EXPECT_EQ(cell(ListId::v2, "b.mp3", colPicture), "Yes (30\u00D720)");
    EXPECT_EQ(status(ListId::v2, "b.mp3"), "OK");
}

// Both inputs without usable bytes are covered: one that names no file, and one whose file is
// empty by now although its recorded size is 10. Neither is a failure, so TagPicture returns true,
// but no row may look as if it had been written.
TEST_F(OpsTest, PictureTabWithoutPictureTouchesNoRowAndSaysSo) {
    put("a.mp3", Mp3(FullTag()));
    ::chmod(dir.file("a.mp3").c_str(), 0444);
    const std::string emptyImage = dir.file("empty.jpg");
    WriteFileBytes(emptyImage, {});
    load();
    // Taken after the mode was set to read-only. The mode shows whether the file was prepared for
    // writing, and the bytes show whether it was written.
    const Bytes before = ReadFileBytes(dir.file("a.mp3"));
    PictureInput emptied; // loaded when it had bytes, empty now
    emptied.pictureFile = emptyImage;
    emptied.pictureExt = ".jpg";
    emptied.pictureSize = 10;
    // An earlier failure in the row's Status: a batch that touched the row would reset it.
    FileState earlier;
    earlier.fileError = causeAccessDenied;
    // Set directly in the catalog, so the row carries an error without a batch having run.
    cat.setRowState(ListId::v2, rowOf(ListId::v2, "a.mp3"), earlier);
    const std::string earlierStatus = status(ListId::v2, "a.mp3");
    for (const PictureInput& pic : {PictureInput{}, emptied}) {
        // Cleared for each input, so that the message found below was reported in this pass.
        progress.statusTexts.clear();
        ASSERT_TRUE(TagPicture(ctx, {0}, pic));
        EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), before);
        struct stat st {};
        ::stat(dir.file("a.mp3").c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, 0444u); // not even made writable
        // No row was planned as work, which is different from rows that were planned and then
        // skipped.
        EXPECT_EQ(progress.totalSteps, 0);
        EXPECT_EQ(status(ListId::v2, "a.mp3"), earlierStatus) << "no OK row";
        EXPECT_EQ(progress.lastStatus(), kNoPictureWritten);
    }
}

// Unlike an emptied image, a missing one is an error, and each selected row records it. The tags
// stay as they were, and the progress doesn't step for rows that failed.
TEST_F(OpsTest, AnUnreadableImageIsEachRowsError) {
    put("a.mp3", Mp3(FullTag()));
    put("b.mp3", Mp3(FullTag()));
    load();
    const Bytes before = ReadFileBytes(dir.file("a.mp3"));
    PictureInput pic;
    // This file is never created. The size of 10 set below makes the input look like a picture
    // that could be read when it was chosen.
    pic.pictureFile = dir.file("gone.jpg");
    pic.pictureExt = ".jpg";
    pic.pictureSize = 10;
    TagPicture(ctx, {0, 1}, pic);
    EXPECT_EQ(status(ListId::v2, "a.mp3"), "ERROR: " + FileCauseText(causeFileNotFound));
    EXPECT_EQ(status(ListId::v2, "b.mp3"), "ERROR: " + FileCauseText(causeFileNotFound));
    EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), before);
    EXPECT_EQ(progress.steps, 0);
}

// ---- Write Tags: the command -----------------------------------------------------------------

TEST_F(OpsTest, WriteTagsDispatchesByTab) {
    put("a.mp3", Mp3(FullTag(), Trailer()));
    load();
    WriteTagsInput in;
    in.v1Box.texts[TagField::title] = "V1 Title";
    in.v1Box.ticked = FieldSet::Of(TagField::title);
    in.v2Box.texts[TagField::title] = "V2 Title";
    in.v2Box.ticked = FieldSet::Of(TagField::title);
    in.lyricsText = "words";

    in.tab = MainTab::id3v1;
    OnWriteTags(ctx, in, {0});
    EXPECT_EQ(CId3v1File::ReadTag(dir.file("a.mp3")).title, "V1 Title");
    EXPECT_EQ(ReadId3v2Fields(dir.file("a.mp3"), false).title, "Old Title");

    in.tab = MainTab::id3v2;
    OnWriteTags(ctx, in, {0});
    EXPECT_EQ(ReadId3v2Fields(dir.file("a.mp3"), false).title, "V2 Title");

    in.tab = MainTab::lyrics;
    OnWriteTags(ctx, in, {0});
    EXPECT_EQ(GetLyrics(dir.file("a.mp3")), "words");

    std::vector<std::string> labels;
    for (const auto& b : progress.begins)
        labels.push_back(b.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Mass Tagged", "Mass Tagged", "Tagged Lyrics"}));
}

TEST_F(OpsTest, WriteTagsWithTheFilenameFormatWritesTheBoxFirst) {
    dir.mkdir("Band");
    WriteFileBytes(dir.file("Band/Artist X - Song Y.mp3"), Mp3({}, Trailer()));
    NullProgress quiet;
    LoadFolder(cat, dir.file("Band"), false, ScanHooks{}, quiet);
    WriteTagsInput in;
    in.tab = MainTab::id3v1;
    in.v1Box.texts[TagField::album] = "Boxed";
    in.v1Box.texts[TagField::title] = "from the box";
    in.v1Box.ticked = FieldSet::Of(TagField::album).with(TagField::title);
    in.v1Box.enabled = ~FieldSet::Of(TagField::title); // the format supplies the title
    in.formats.useFilenameFormat = true;
    CFormatParser parser("<Artist> - <Title>", notifier);
    ASSERT_TRUE(parser.Parse());
    in.formats.nameFormat = parser.result;
    ASSERT_TRUE(OnWriteTags(ctx, in, {0}));
    Id3v1Fields f = CId3v1File::ReadTag(dir.file("Band/Artist X - Song Y.mp3"));
    EXPECT_EQ(f.album, "Boxed");
    EXPECT_EQ(f.artist, "Artist X");
    EXPECT_EQ(f.title, "Song Y");
    EXPECT_EQ(progress.begins.back().label, "Tagged using Filename Format");
}

// Placeholders that stand for no tag field add nothing to the set: <Ignore> in the name format and
// <Current Folder> in the folder format.
TEST(FieldsOfFormat, PlaceholdersGiveTheLockedFields) {
    NullNotifier quiet;
    CFormatParser name("<Track>. <Artist> - <Ignore> - <Title>", quiet);
    ASSERT_TRUE(name.Parse());
    CDirectoryFormatParser folders("<Current Folder>/<Genre>/<Album> (<Year>)/", quiet);
    ASSERT_TRUE(folders.Parse());
    FormatUse use;
    use.nameFormat = name.result;
    use.dirFormat = folders.result;
    const FieldSet nameFields =
        FieldSet::Of(TagField::track).with(TagField::artist).with(TagField::title);
    const FieldSet folderFields =
        FieldSet::Of(TagField::genre).with(TagField::album).with(TagField::year);
    EXPECT_EQ(FieldsOfFormat(use.nameFormat), nameFields);
    EXPECT_EQ(FieldsOfFormat(use.dirFormat), folderFields);
    // Both formats are parsed and stored, but neither is switched on, so together they lock no
    // field. Once both flags are set, the result is the union of the two sets.
    EXPECT_EQ(FieldsOfFormats(use), FieldSet::None());
    use.useFilenameFormat = use.useDirectoryFormat = true;
    EXPECT_EQ(FieldsOfFormats(use), nameFields | folderFields);
}

TEST_F(OpsTest, WriteTagsOfFileKeepsTheTimeWhenAsked) {
    put("a.mp3", Mp3(FullTag()));
    load();
    SetMtime(dir.file("a.mp3"), 1000000000);
    TagBoxValues box;
    box.texts[TagField::title] = "New";
    box.ticked = FieldSet::Of(TagField::title);
    WriteTagsOfFile(ListId::v2, box, dir.file("a.mp3"), true);
    EXPECT_EQ(ReadId3v2Fields(dir.file("a.mp3"), false).title, "New");
    EXPECT_EQ(Mtime(dir.file("a.mp3")).tv_sec, 1000000000);
}

// ---- The batch loop --------------------------------------------------------------------------

struct FailureCase {
    // Also selects how the file fails: the test compares it with "Vanished", and any other name
    // gets the injected open error. Renaming that case would change what it tests.
    const char* name;
    std::string cause; // the Status text of the failed file
};

class OneFileFails : public OpsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OneFileFails, TheOthersAreWrittenAndTheProgressCountsThem) {
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
        put(n, Mp3(FullTag(), Trailer()));
    load();
    std::unique_ptr<ScopedFault> fault;
    if (std::string(GetParam().name) == "Vanished")
        std::filesystem::remove(dir.file("c.mp3"));
    else
        fault = std::make_unique<ScopedFault>(FailStep("open", EACCES, 0, "c.mp3"));

    TagBoxValues box;
    box.texts[TagField::artist] = "Everyone";
    box.ticked = FieldSet::Of(TagField::artist);
    ASSERT_TRUE(MassTag(ctx, ListId::v2, allRows(ListId::v2), box));
    fault.reset();

    for (const char* n : {"a.mp3", "b.mp3", "d.mp3", "e.mp3"}) {
        EXPECT_EQ(ReadId3v2Fields(dir.file(n), false).artist, "Everyone") << n;
        EXPECT_EQ(status(ListId::v2, n), "OK") << n;
    }
    // The failed file shows its error in both lists.
    EXPECT_EQ(status(ListId::v2, "c.mp3"), GetParam().cause);
    EXPECT_EQ(status(ListId::v1, "c.mp3"), GetParam().cause);
    EXPECT_EQ(progress.begins.at(0).total, 5);
    EXPECT_EQ(progress.steps, 4);
    EXPECT_TRUE(ready);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OneFileFails,
    ::testing::Values(FailureCase{"Vanished", "ERROR: " + FileCauseText(causeFileNotFound)},
                      FailureCase{"Unreadable", "ERROR: " + FileCauseText(causeAccessDenied)}),
    [](const auto& info) { return std::string(info.param.name); });

struct MidCase {
    const char* name;
    size_t padding; // 0: the write replaces the file; else in place
};

class FailureInTheMiddle : public OpsTest, public ::testing::WithParamInterface<MidCase> {};

// The ID3v2 fields of a file go in one write: a write that fails at any step leaves every field
// as it was (not the first fields written and the rest old), the audio and the ID3v1 trailer.
TEST_P(FailureInTheMiddle, LeavesEveryFieldAsItWasAndTheAudio) {
    for (int failingWrite : {1, 2}) {
        SCOPED_TRACE("failing write " + std::to_string(failingWrite));
        put("a.mp3", Mp3(FullTag(GetParam().padding), Trailer()));
        load();
        const Bytes before = ReadFileBytes(dir.file("a.mp3"));
        const Bytes audio = AudioBytes(dir.file("a.mp3"));
        SetMtime(dir.file("a.mp3"), 1000000000);
        ctx.preserveTimes = true;

        TagBoxValues box;
        box.texts[TagField::title] = "New Title";
        box.texts[TagField::artist] = "New Artist";
        box.texts[TagField::album] = "New Album";
        box.ticked = FieldSet::Of(TagField::title).with(TagField::artist).with(TagField::album);
        {
            ScopedFault fault(FailStep("write", ENOSPC, failingWrite, "a.mp3"));
            MassTag(ctx, ListId::v2, {0}, box);
        }
        Id3v2Fields f = ReadId3v2Fields(dir.file("a.mp3"), false);
        EXPECT_EQ(AudioBytes(dir.file("a.mp3")), audio);
        // Nothing left behind in the folder.
        EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.mp3"}));
        if (failingWrite == 2) {
            // The three fields are one write (in place, or of the new file): a second never
            // comes.
            EXPECT_EQ(f.title, "New Title");
            EXPECT_EQ(f.album, "New Album");
            EXPECT_EQ(status(ListId::v2, "a.mp3"), "OK");
            continue;
        }
        EXPECT_EQ(f.title, "Old Title");
        EXPECT_EQ(f.artist, "Old Artist");
        EXPECT_EQ(f.album, "Old Album");
        EXPECT_EQ(ReadFileBytes(dir.file("a.mp3")), before);
        EXPECT_EQ(status(ListId::v2, "a.mp3"), "ERROR: " + FileCauseText(causeDiskFull));
        EXPECT_EQ(progress.steps, 0);
    }
}

// With 512 bytes of padding the longer texts fit into the old tag; with none they don't, and the
// file is replaced.
INSTANTIATE_TEST_SUITE_P(Writes, FailureInTheMiddle,
                         ::testing::Values(MidCase{"InPlace", 512}, MidCase{"Replaced", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpsTest, BatchLoopGuardSelectionAndOrder) {
    put("a.mp3", Mp3({}));
    put("b.mp3", Mp3({}));
    put("c.mp3", Mp3({}));
    load();
    std::vector<int> seen;
    auto step = [&](BatchItem& item) { seen.push_back(item.row); };

    // The flag is the guard against a second batch. While it is false, RunBatch returns false
    // without calling the step or starting the progress.
    ready = false; // another batch runs
    EXPECT_FALSE(RunBatch(ctx, ListId::v1, {0}, "X", step));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(progress.begins.empty());

    ready = true;
    // An empty selection isn't refused like a second batch: it returns true, tells the user, and
    // begins a progress with a total of 0.
    EXPECT_TRUE(RunBatch(ctx, ListId::v1, {}, "X", step));
    EXPECT_EQ(notifier.texts(), (std::vector<std::string>{"No items were selected!\n"}));
    EXPECT_EQ(progress.begins.back().total, 0);

    // A selection given out of order is walked in list order, each row once.
    EXPECT_TRUE(RunBatch(ctx, ListId::v1, {2, 0, 2}, "X", [&](BatchItem& item) {
        EXPECT_FALSE(ready); // cleared while the batch runs
        step(item);
    }));
    // Rows {2, 0, 2} become 0 and 2. The repeated row is dropped before the total is set, so the
    // total is 2 and not 3.
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_EQ(progress.begins.back().total, 2);
    EXPECT_TRUE(ready);
}

TEST_F(OpsTest, ARefusedStepRecordsTheSystemsError) {
    put("a.mp3", Mp3({}));
    load();
    // An exception from the step ends at the batch loop and becomes the row's status. An OsFailure
    // shows the system's own message for its errno, not one of the cause texts.
    RunBatch(ctx, ListId::v1, {0}, "X", [](BatchItem&) { throw OsFailure(EEXIST); });
    EXPECT_EQ(status(ListId::v1, "a.mp3"), "ERROR: " + OsErrorText(EEXIST));
    RunBatch(ctx, ListId::v1, {0}, "X", [](BatchItem&) {});
    EXPECT_EQ(status(ListId::v1, "a.mp3"), "OK"); // a fresh state per run
}

} // namespace
} // namespace tavrin
