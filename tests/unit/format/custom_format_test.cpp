// SPDX-License-Identifier: GPL-3.0-or-later
// The custom-format engine without files: matching names against patterns, the folder tokens
// of a path, and rendering file and folder names from tag fields.
#include <gtest/gtest.h>

#include "format/custom_format.h"
#include "support/recorders.h"

namespace tavrin {
namespace {

using test::RecordingNotifier;
using Strings = std::vector<std::string>;

// Parses with a throwaway notifier, so notices from parsing don't mix with the ones a test counts
// on its own engine. A failed parse is a non-fatal EXPECT: the text is printed and the caller goes
// on with whatever the parser left in result.
CFormatPattern pattern(const std::string& text) {
    RecordingNotifier n;
    CFormatParser p(text, n);
    EXPECT_TRUE(p.Parse()) << text;
    return p.result;
}

// The same for folder formats. The result splits the text into a root and the levels after it:
// "/m/<Genre>/Collection/<Track>/" gives the root "/m/" and three levels, which other tests index
// directly.
CDirectoryFormat dirFormat(const std::string& text) {
    RecordingNotifier n;
    CDirectoryFormatParser p(text, n);
    EXPECT_TRUE(p.Parse()) << text;
    return p.result;
}

TEST(MatchName, SplitsByPrefixSeparatorsAndSuffix) {
    // The first separator found ends a token and the last placeholder takes the rest, so "Band -
    // Song - Live" gives "Band" and "Song - Live". Blanks next to a separator are dropped ("Band
    // -  x" gives "Band" and "x"), while blanks at the outer ends of the name stay (" Band", "Song
    // "). Literal text is compared with its case: "track 3" does not match "Track ".
    const struct {
        const char* format;
        const char* name;
        // One token per placeholder in the order of the format, <Ignore> included. An empty list
        // means the name does not fit; a list holding "" means it fits with an empty value.
        Strings tokens;
    } cases[] = {
        {"<Artist> - <Title>", "Band - Song", {"Band", "Song"}},
        {"<Artist> - <Title>", "Band - Song - Live", {"Band", "Song - Live"}},
        {"<Artist> - <Title>", "Band-Song", {}},
        {"<Artist> - <Title>", "Band - ", {"Band", ""}},
        {"<Artist> - <Title>", " Band - Song ", {" Band", "Song "}},
        {"<Artist> - <Title>", "Band   -  x", {"Band", "x"}},
        {"<Artist> - <Title>", "", {}},
        {"<Title>", "Song ", {"Song "}},
        {"<Title>", "", {""}},
        {"[<Year>] <Album>", "1999 Album", {}},
        {"[<Year>] <Album>", "[1999] Album", {"1999", "Album"}},
        {"<Track>. <Title>", "07. Intro", {"07", "Intro"}},
        {"<Track> <Title>", "7/12 Intro", {"7/12", "Intro"}},
        {"<Ignore> - <Artist> - <Title>", "01 - Band - Song", {"01", "Band", "Song"}},
        {"Track <Track> - <Title>.live", "Track 3 - X.live", {"3", "X"}},
        {"Track <Track> - <Title>.live", "Track 3 - X", {}},
        {"Track <Track> - <Title>.live", "track 3 - X.live", {}},
        {"(<Album>)", "(Rec)", {"Rec"}},
        {"(<Album>)", "()", {""}},
    };
    for (const auto& c : cases) {
        // Starts out filled, so a MatchName that appended to the list, or left it alone when the
        // name does not fit, would be noticed.
        Strings out{"stale"};
        CCustomFormat::MatchName(c.name, pattern(c.format), out);
        EXPECT_EQ(out, c.tokens) << c.format << " / '" << c.name << "'";
    }
    // A pattern with literal text and no placeholder has nothing to hand out: the list ends up
    // empty even though the name equals the literal.
    Strings out{"stale"};
    CFormatPattern literal;
    literal.literal = "Music";
    CCustomFormat::MatchName("Music", literal, out);
    EXPECT_TRUE(out.empty());
}

// The root is compared from the start of the path and with its case, so "/x/music/..." and
// "/Music/..." give nothing. The folders below it become tokens without regard to the number of
// levels: two levels, yet "CD1" arrives as a third token. The file name itself is not a token.
TEST(SplitFolders, AbsoluteRootTakesTheFoldersBelowIt) {
    const struct {
        const char* path;
        Strings tokens;
    } cases[] = {
        {"/music/Band/Record/01.mp3", {"Band", "Record"}},
        {"/music/Band/01.mp3", {"Band"}},
        {"/music/Band/Record/CD1/01.mp3", {"Band", "Record", "CD1"}},
        {"/music/01.mp3", {}},
        {"/other/Band/01.mp3", {}},
        {"/Music/Band/01.mp3", {}},
        {"/music/Band /Record/01.mp3", {"Band", "Record"}},
        {"/music2/Band/01.mp3", {"Band"}},
        {"/x/music/Band/01.mp3", {}},
    };
    RecordingNotifier n;
    CCustomFormat engine(n);
    // SplitFolders gets just the path and reads the format from the engine, so dirFormat has to be
    // set first. One engine serves the whole table, which also shows that folderTokens is replaced
    // by a call and not added to.
    engine.dirFormat = dirFormat("/music/<Artist>/<Album>/");
    for (const auto& c : cases) {
        engine.SplitFolders(c.path);
        EXPECT_EQ(engine.folderTokens, c.tokens) << c.path;
    }
}

// Here the number of levels decides how far to go up from the file. With two levels,
// "/a/b/Band/Record/01.mp3" gives the last two folders and leaves out "a" and "b"; a path with
// fewer folders gives fewer tokens. Blanks at the end of a folder name are dropped.
TEST(SplitFolders, CurrentFolderRootTakesTheFoldersAboveTheFile) {
    const struct {
        const char* path;
        Strings tokens;
    } cases[] = {
        {"/a/b/Band/Record/01.mp3", {"Band", "Record"}},
        {"/Record/01.mp3", {"Record"}},
        {"/01.mp3", {}},
        {"/a/Band /Record /01.mp3", {"Band", "Record"}},
    };
    RecordingNotifier n;
    CCustomFormat engine(n);
    engine.dirFormat = dirFormat("<Current Folder>/<Artist>/<Album>/");
    for (const auto& c : cases) {
        engine.SplitFolders(c.path);
        EXPECT_EQ(engine.folderTokens, c.tokens) << c.path;
    }
}

// The default track "0" counts as no track: rendering leaves it out together with the separator
// behind it.
Id3v1Fields v1(std::string artist, std::string title, std::string track = "0",
               std::string album = "", std::string year = "", std::string genre = "Other") {
    Id3v1Fields f;
    f.artist = std::move(artist);
    f.title = std::move(title);
    f.track = std::move(track);
    f.album = std::move(album);
    f.year = std::move(year);
    f.genre = std::move(genre);
    return f;
}

// Unlike the ID3v1 helper, a missing track is empty text here. The field is free text and may hold
// "3/12" or no number.
Id3v2Fields v2(std::string artist, std::string title, std::string track = "",
               std::string genre = "") {
    Id3v2Fields f;
    f.artist = std::move(artist);
    f.title = std::move(title);
    f.track = std::move(track);
    f.genre = std::move(genre);
    return f;
}

// An empty value takes the separator after it away, but not the prefix: without a year, "[<Year>]
// <Album>" gives "[Rec". An empty last value leaves the separator before it, less its trailing
// blank ("Band -"). If no placeholder gives text, the result is "" without an extension. A slash
// from a tag is still in the result.
TEST(RenderFileName, FromId3v1Fields) {
    const struct {
        const char* format;
        Id3v1Fields fields;
        bool zeros;
        // The text put before a two-digit track when zeros is on. One-digit tracks get the
        // argument before it, "0" in this test: 7 becomes "07", 12 becomes "12" with "" and "012"
        // with "0", and 123 gets nothing.
        const char* z2;
        const char* name;
    } cases[] = {
        {"<Artist> - <Title>", v1("Band", "Song"), false, "0", "Band - Song.mp3"},
        {"<Artist> - <Title>", v1("Band", ""), false, "0", "Band -.mp3"},
        {"<Artist> - <Title>", v1("", "Song"), false, "0", "Song.mp3"},
        {"<Artist> - <Title>", v1("", ""), false, "0", ""},
        {"<Artist> - <Title>", v1("Band  ", "Song\t"), false, "0", "Band - Song.mp3"},
        {"<Artist> - <Title>", v1("Sun/Moon", "Yes."), false, "0", "Sun/Moon - Yes..mp3"},
        {"<Track> - <Title>", v1("", "Song", "7"), true, "", "07 - Song.mp3"},
        {"<Track> - <Title>", v1("", "Song", "12"), true, "", "12 - Song.mp3"},
        {"<Track> - <Title>", v1("", "Song", "12"), true, "0", "012 - Song.mp3"},
        {"<Track> - <Title>", v1("", "Song", "123"), true, "0", "123 - Song.mp3"},
        {"<Track> - <Title>", v1("", "Song", "0"), true, "", "Song.mp3"},
        {"<Track> - <Title>", v1("", "Song", "7"), false, "", "7 - Song.mp3"},
        {"<Ignore> - <Title>", v1("A", "Song"), false, "0", "Song.mp3"},
        {"[<Year>] <Album>", v1("", "", "0", "Rec", "1999"), false, "0", "[1999] Rec.mp3"},
        {"[<Year>] <Album>", v1("", "", "0", "Rec", ""), false, "0", "[Rec.mp3"},
    };
    for (const auto& c : cases) {
        RecordingNotifier n;
        CCustomFormat engine(n);
        engine.nameFormat = pattern(c.format);
        EXPECT_EQ(engine.RenderFileNameV1(c.fields, c.zeros, "0", c.z2), c.name)
            << c.format << " " << c.fields.artist << "/" << c.fields.title;
        // <Ignore> drops its value silently, unlike <Genre> in a file name, which is reported.
        EXPECT_TRUE(n.notices.empty());
    }
}

// With zeros on, the track text is read as a number first: "3/12" becomes 3 and then "03", and "x"
// becomes 0 and then "00". With zeros off the text is used as it stands. A blank track counts as
// missing in spite of zeros, so its separator goes too.
TEST(RenderFileName, FromId3v2Fields) {
    const struct {
        const char* format;
        Id3v2Fields fields;
        bool zeros;
        const char* name;
    } cases[] = {
        {"<Track> - <Title>", v2("", "Song", "3/12"), true, "03 - Song.mp3"},
        {"<Track> - <Title>", v2("", "Song", "3/12"), false, "3/12 - Song.mp3"},
        {"<Track> - <Title>", v2("", "Song", "x"), true, "00 - Song.mp3"},
        {"<Track> - <Title>", v2("", "Song", "x"), false, "x - Song.mp3"},
        {"<Track> - <Title>", v2("", "Song", "  "), true, "Song.mp3"},
        {"<Track> - <Title>", v2("", "Song", "42 "), true, "42 - Song.mp3"},
        {"<Artist> - <Title>", v2("Band", "Song"), false, "Band - Song.mp3"},
    };
    for (const auto& c : cases) {
        RecordingNotifier n;
        CCustomFormat engine(n);
        engine.nameFormat = pattern(c.format);
        EXPECT_EQ(engine.RenderFileNameV2(c.fields, c.zeros, "0", ""), c.name) << c.fields.track;
    }
}

TEST(RenderFileName, NoTagGivesNothingAndGenreIsAnError) {
    RecordingNotifier n;
    CCustomFormat engine(n);
    engine.nameFormat = pattern("<Genre> - <Title>");
    Id3v1Fields f1 = v1("Band", "Song", "1", "", "", "Rock");
    // The genre "Rock" is set, yet a file name leaves it out along with its separator. The rest of
    // the name is still built.
    EXPECT_EQ(engine.RenderFileNameV1(f1, false, "0", "0"), "Song.mp3");
    Id3v2Fields f2 = v2("Band", "Song", "", "Rock");
    EXPECT_EQ(engine.RenderFileNameV2(f2, false, "0", "0"), "Song.mp3");
    EXPECT_EQ(n.texts(), (Strings{"Error in Renaming", "Error in Renaming"}));
    EXPECT_EQ(n.notices[0].kind, NoticeKind::plain);

    engine.nameFormat = pattern("<Artist> - <Title>");
    // The flag outweighs the fields: artist and title are still filled in, but the result is ""
    // and not ".mp3".
    f1.noTag = 1;
    f2.noTag = 1;
    EXPECT_EQ(engine.RenderFileNameV1(f1, false, "0", "0"), "");
    EXPECT_EQ(engine.RenderFileNameV2(f2, false, "0", "0"), "");
}

TEST(RenderFileName, CutTo239BytesNeverInsideACharacter) {
    RecordingNotifier n;
    CCustomFormat engine(n);
    engine.nameFormat = pattern("<Title>");
    // The limit applies before ".mp3" is added, so the longest result has 239 + 4 = 243 bytes.
    EXPECT_EQ(engine.RenderFileNameV1(v1("", std::string(300, 'a')), false, "0", "0"),
              std::string(239, 'a') + ".mp3");
    // A blank at the cut is removed with the rest of the trailing white space.
    EXPECT_EQ(engine.RenderFileNameV1(v1("", std::string(237, 'a') + "  b"), false, "0", "0"),
              std::string(237, 'a') + ".mp3");
    // "é" takes two bytes in UTF-8, so this is 300 bytes. Byte 239 is the first half of the 120th
    // character; the cut moves back to 238 bytes, which is 119 whole characters.
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "é";
    std::string expected;
    for (int i = 0; i < 119; ++i)
        expected += "é";
    EXPECT_EQ(engine.RenderFileNameV2(v2("", accents), false, "0", "0"), expected + ".mp3");
    // Prefix and suffix count.
    engine.nameFormat = pattern("[<Title>]");
    // "[" uses one of the 239 bytes, leaving 238 for the title. The closing "]" lies beyond the
    // cut and is lost.
    EXPECT_EQ(engine.RenderFileNameV1(v1("", std::string(300, 'a')), false, "0", "0"),
              "[" + std::string(238, 'a') + ".mp3");
}

// An empty result means that the level adds no folder. Dots are removed at the start of the
// finished name and not from the value: "(..)" keeps its dots because the prefix comes first.
TEST(RenderLevel, FolderNamesAreOneHarmlessName) {
    const struct {
        const char* level;
        const char* artist;
        const char* name;
    } cases[] = {
        {"<Artist>", "Band", "Band"},
        {"<Artist>", "../../x", "x"}, // no leading dots: no hidden folder
        {"<Artist>", "a/b", "ab"},
        {"<Artist>", "..", ""},
        {"<Artist>", ".", ""},
        {"<Artist>", " .. ", ""},
        {"<Artist>", "a\\b:c*d?e\"f<g>h|i", "abcdefghi"},
        {"<Artist>", "\x01\x1f", ""},
        {"<Artist>", "  Band  ", "Band"},
        {"(<Artist>)", "..", "(..)"},
        {"<Artist>.", ".", ".."}, // a suffix of the user's own: "." + "." is still one name...
    };
    for (const auto& c : cases) {
        RecordingNotifier n;
        CCustomFormat engine(n);
        CDirectoryFormat d = dirFormat(std::string("/m/") + c.level + "/");
        // Has to be fatal, because levels[0] is read next.
        ASSERT_EQ(d.levels.size(), 1u);
        std::string got = engine.RenderLevelV1(d.levels[0], v1(c.artist, ""), false, "0", "0");
        if (std::string(c.name) == "..")
            EXPECT_EQ(got, "") << c.artist; // ...but ".." never names a parent
        else
            EXPECT_EQ(got, c.name) << c.artist;
        // Both tag versions must give the same folder for the same artist, or one file would be
        // sorted differently depending on the list it was chosen in.
        EXPECT_EQ(engine.RenderLevelV2(d.levels[0], v2(c.artist, ""), false, "0", "0"), got);
    }
}

TEST(RenderLevel, LiteralsGenreAndZeros) {
    RecordingNotifier n;
    CCustomFormat engine(n);
    // A literal level after the first placeholder level (before it, it is part of the root).
    CDirectoryFormat d = dirFormat("/m/<Genre>/Collection/<Track>/");
    ASSERT_EQ(d.root, "/m/");
    Id3v1Fields f1 = v1("", "", "7", "", "", "Rock");
    // A literal level needs no field. It keeps its text even with noTag set further down, where
    // the placeholder level becomes empty.
    EXPECT_EQ(engine.RenderLevelV1(d.levels[1], f1, false, "0", "0"), "Collection");
    EXPECT_EQ(engine.RenderLevelV1(d.levels[0], f1, false, "0", "0"), "Rock");
    EXPECT_EQ(engine.RenderLevelV1(d.levels[2], f1, true, "0", "0"), "07");
    EXPECT_TRUE(n.notices.empty());
    Id3v2Fields f2 = v2("", "", "7", "Rock");
    // A genre level works for ID3v1 but not for ID3v2, which gives no text and one notice. In file
    // names both versions refuse it.
    EXPECT_EQ(engine.RenderLevelV2(d.levels[0], f2, false, "0", "0"), "");
    EXPECT_EQ(n.texts(), Strings{"Error in Renaming"});
    f1.noTag = 1;
    EXPECT_EQ(engine.RenderLevelV1(d.levels[1], f1, false, "0", "0"), "Collection");
    EXPECT_EQ(engine.RenderLevelV1(d.levels[0], f1, false, "0", "0"), "");
}

// The first entry is either the file's own folder in one piece or the first part of the split
// root. An absolute root starts with "", so that joining the parts with "/" brings back the
// leading slash. Each call replaces the list.
TEST(BuildFolderList, RootPartsThenOneNamePerLevel) {
    RecordingNotifier n;
    CCustomFormat engine(n);
    Id3v1Fields f = v1("Band", "", "0", "Rec");
    Strings list;
    engine.BuildFolderListV1(list, dirFormat("<Current Folder>/<Artist>/<Album>/"), f, "/in/x.mp3",
                             false, "0", "0");
    EXPECT_EQ(list, (Strings{"/in/", "Band", "Rec"}));
    engine.BuildFolderListV1(list, dirFormat("/music/sorted/<Artist>/"), f, "/in/x.mp3", false, "0",
                             "0");
    EXPECT_EQ(list, (Strings{"", "music", "sorted", "Band"}));
    // Backslashes split a root as well, and the last level counts without a closing separator.
    engine.BuildFolderListV1(list, dirFormat("D:\\Music\\Sorted\\<Album>"), f, "/in/x.mp3", false,
                             "0", "0");
    EXPECT_EQ(list, (Strings{"D:", "Music", "Sorted", "Rec"}));
}

TEST(StripIllegalCharacters, RemovesNameCharactersControlsAndEdgeBlanks) {
    EXPECT_EQ(StripIllegalCharacters("SunMoon - Yes..mp3"), "SunMoon - Yes..mp3");
    EXPECT_EQ(StripIllegalCharacters("Sun/Moon - Yes..mp3"), "SunMoon - Yes..mp3");
    // Control characters up to 0x1f go, the tab among them, but 0x7f stays. Blanks are removed at
    // the ends only; those inside a name are kept, as in "SunMoon - Yes..mp3".
    EXPECT_EQ(StripIllegalCharacters(" \\/:*?<>|\"a\tb\x1f\x7f "), "ab\x7f");
    EXPECT_EQ(StripIllegalCharacters("é/ü"), "éü");
}

} // namespace
} // namespace tavrin
