// SPDX-License-Identifier: GPL-3.0-or-later
// The filter grammar against a small catalogue: each expression of a table gives exactly the
// files it names, with and without the cached lower-case texts; bad expressions give their
// position and cause.
#include "catalogue/row_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tavrin {
namespace {

struct File {
    std::string name;
    std::string title, artist, album, track, genre; // the same in both tags unless v1 given
    int v2Version = 3;                              // 0: no ID3v2 tag
    bool v1 = true;
    bool lyrics = false, picture = false;
    int osError = 0;
    std::string v1Title = "="; // "=": the ID3v2 title
    std::string stream = "";   // what a check of the stream found; "": not checked
};

const std::vector<File> kFiles = {
    {"a.mp3", "Hello World", "Beatles", "Abbey Road", "1", "Rock", 3, true, true, false, 0, "="},
    {"b.mp3", "Straße", "Ärzte", "", "2/12", "Punk", 4, true, false, true, 0, "="},
    {"c.mp3", "Quiet", "Various Artists", "", "3", "(17)", 3, false, false, false, 0, "="},
    {"d.mp3", "Over: Time", "Beatles", "Let It Be", "7", "Rock", 0, true, false, false, 5, "="},
    {"e.mp3", "A title longer than thirty characters", "X", "Album", "5", "Rock", 4, true, false,
     false, 0, "A title longer than thirty cha"},
    {"f.mp3", "Same", "Y", "Album", "6", "Rock", 3, true, false, false, 0, "Different", "OK"},
    {"g.mp3", "Rock", "Z", "Album", "07", "Rock", 3, true, false, false, 0, "=", "2 resyncs"},
};

TrackCatalogue MakeCatalogue() {
    TrackCatalogue cat;
    cat.resize(int(kFiles.size()));
    for (size_t i = 0; i < kFiles.size(); ++i) {
        const File& f = kFiles[i];
        Id3v2Fields v2;
        v2.title = f.title;
        v2.artist = f.artist;
        v2.album = f.album;
        v2.track = f.track;
        v2.genre = f.genre;
        v2.noTag = f.v2Version ? 0 : 1;
        v2.version = f.v2Version;
        v2.noLyrics = f.lyrics ? 0 : 1;
        v2.noPicture = f.picture ? 0 : 1;
        Id3v1Fields v1;
        if (f.v1) {
            v1.title = f.v1Title == "=" ? f.title : f.v1Title;
            v1.artist = f.artist;
            v1.album = f.album;
            v1.track = std::to_string(std::atoi(f.track.c_str()));
            v1.genre = f.genre == "(17)" ? "Rock" : f.genre;
        } else {
            v1.noTag = 1;
        }
        if (!f.v2Version)
            v2 = Id3v2Fields{}, v2.noTag = 1, v2.noLyrics = 1, v2.noPicture = 1;
        FileState state;
        state.osError = f.osError;
        MpegFields mpeg;
        if (!f.stream.empty()) {
            StreamReport report;
            report.summary = f.stream;
            mpeg.stream = std::make_shared<const StreamReport>(report);
        }
        cat.setEntry(int(i), FileRef{f.name, "/music/" + f.name}, state, v1, v2, mpeg);
    }
    cat.count = int(kFiles.size());
    cat.link();
    return cat;
}

std::string Names(const TrackCatalogue& cat, ListId list, const std::vector<int>& rows) {
    std::string out;
    for (int r : rows)
        out += cat.refs[size_t(cat.indexOfRow(list, r))].name.substr(0, 1);
    return out;
}

TEST(RowFilter, ExpressionsSelectExactlyTheirFiles) {
    struct Case {
        const char* expression;
        ListId list;
        const char* files; // first letters of the matching files
    };
    const Case cases[] = {
        {"", ListId::v2, "abcdefg"},
        {"beatles", ListId::v1, "ad"},     // any column, letter case ignored
        {"BEATLES road", ListId::v2, "a"}, // every word must match
        {"STRASSE", ListId::v2, ""},       // no folding beyond letter case
        {"straße", ListId::v2, "b"},
        {"ärzte", ListId::v2, "b"}, // Unicode letter case
        {"ÄRZTE", ListId::v2, "b"},
        {"Artist:beat", ListId::v1, "ad"},     // a column contains
        {"artist:=beatles", ListId::v1, "ad"}, // the whole text, letter case ignored
        {"Artist:=beat", ListId::v2, ""},
        {"Album:\"\"", ListId::v2, "bcd"},            // empty (d has no ID3v2 tag)
        {"Album:\"\"", ListId::v1, "bc"},             // c has no ID3v1 tag: its fields are ""
        {"-Album:\"\"", ListId::v2, "aefg"},          // negation
        {"\"hello world\"", ListId::v2, "a"},         // a quoted text with a space
        {"\"Title\":\"over: time\"", ListId::v2, ""}, // d's title is in its ID3v1.1 tag only
        {"\"Title\":\"over: time\"", ListId::v1, "d"},
        {"Title:Over:", ListId::v1, "d"},     // a bare text keeps its ':'
        {"FileName:=c.mp3", ListId::v2, "c"}, // any column by its header name
        {"FilePath:/music/a", ListId::v2, "a"},
        {"-rock", ListId::v2, "bd"}, // c's "(17)" is shown as "Rock"; d has no ID3v2 tag
        {"Genre:rock -Title:rock", ListId::v2, "acef"}, // d has no ID3v2 genre
        {"Genre:=Rock", ListId::v2, "acefg"},           // the name, not the stored number
        {"Genre:17", ListId::v2, ""},
        {"has:v1", ListId::v2, "abdefg"},
        {"-has:v1", ListId::v2, "c"},
        {"has:v2", ListId::v1, "abcefg"},
        {"has:lyrics", ListId::v2, "a"},
        {"has:picture", ListId::v2, "b"},
        {"-has:picture", ListId::v2, "acdefg"},
        {"version:2.3", ListId::v2, "acfg"},
        {"version:2.4", ListId::v2, "be"},
        {"v1!=v2", ListId::v2, "cdf"},   // c: no v1; d: no v2; f: titles differ
        {"-v1!=v2", ListId::v2, "abeg"}, // e: cut at 30; g: 07 = 7; b: 2/12 = 2
        {"status:error", ListId::v2, "d"},
        {"HAS:V1 Version:2.4", ListId::v2, "be"}, // preset names ignore letter case
        {"Status:error", ListId::v2, "d"},
        {"Status:\"\"", ListId::v2, "abcefg"}, // a column that is also a preset name
        {"Lyrics:yes", ListId::v2, "a"},
        {"stream:problem", ListId::v2, "g"}, // f was checked and is healthy, the others were not
        {"stream:problem", ListId::v1, "g"},
        {"stream:ok", ListId::v1, "f"},
        {"-stream:problem", ListId::v2, "abcdef"},
        {"Stream:resync", ListId::v2, "g"}, // the column's text
        {"AudioHash:\"\"", ListId::v1, "abcdefg"},
        {"format:mp3", ListId::v2, "abcdefg"},
        {"format:flac", ListId::v2, ""},
    };
    const TrackCatalogue cat = MakeCatalogue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const RowFilter filter = RowFilter::Parse(c.expression, cat, c.list);
        EXPECT_EQ(Names(cat, c.list, MatchingRows(filter, cat, c.list)), c.files);
        FilterTexts texts;
        texts.build(cat, c.list);
        EXPECT_EQ(Names(cat, c.list, MatchingRows(filter, cat, c.list, &texts)), c.files);
        // Made in steps (the window makes them while the user gets ready to type): texts still
        // being made are not used, the finished ones give the same rows.
        FilterTexts steps;
        steps.begin(cat, c.list);
        EXPECT_FALSE(steps.buildSome(cat, c.list, 1));
        EXPECT_EQ(Names(cat, c.list, MatchingRows(filter, cat, c.list, &steps)), c.files);
        while (!steps.buildSome(cat, c.list, 2)) {
        }
        EXPECT_TRUE(steps.complete());
        EXPECT_EQ(Names(cat, c.list, MatchingRows(filter, cat, c.list, &steps)), c.files);
    }
}

// format: names the kind of file its content showed, whatever the name says.
TEST(RowFilter, FormatPresetsTellTheKindOfFile) {
    TrackCatalogue cat = MakeCatalogue();
    cat.v2Tags[4].container = ContainerKind::flac; // e.mp3
    cat.v2Tags[6].container = ContainerKind::opus; // g.mp3
    cat.link();
    struct Case {
        const char* expression;
        const char* files;
    };
    const Case cases[] = {
        {"format:flac", "e"},    {"FORMAT:Flac", "e"},  {"format:opus", "g"},
        {"format:mp3", "abcdf"}, {"-format:mp3", "eg"}, {"format:vorbis", ""},
        {"format:ogg", ""},      {"format:m4a", ""},    {"format:flac version:2.4", "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const RowFilter filter = RowFilter::Parse(c.expression, cat, ListId::v2);
        EXPECT_EQ(Names(cat, ListId::v2, MatchingRows(filter, cat, ListId::v2)), c.files);
    }
    try {
        RowFilter::Parse("format:mpeg", cat, ListId::v2);
        ADD_FAILURE() << "format:mpeg was taken";
    } catch (const FilterSyntaxError& e) {
        EXPECT_NE(std::string(e.what()).find("format:flac"), std::string::npos) << e.what();
    }
}

TEST(RowFilter, BadExpressionsNameTheirPositionAndCause) {
    struct Case {
        const char* expression;
        size_t position;
        const char* cause; // a part of the message
    };
    const Case cases[] = {
        {"Titel:x", 1, "no column is named \"Titel\""},
        {"rock \"Album Artist\":x", 6, "no column is named \"Album Artist\""},
        {"ab \"cd", 4, "not closed"},
        {"a -", 3, "'-' must be followed"},
        {"Title:", 7, "a text must follow 'Title:'"},
        {":x", 1, "a column name is missing"},
        {"has:cover", 5, "(has:v1, has:v2, has:lyrics, has:picture, has:replaygain)"},
        {"version:2.2", 9, "version:2.3, version:2.4"},
        {"\"a\"b", 4, "a space must follow"},
        {"ab\"c", 3, "a quote inside a word"},
        {"\"\"", 1, "an empty text matches every file"},
        {"äö Lyrics:x", 4, "no column is named \"Lyrics\""}, // positions count characters
    };
    const TrackCatalogue cat = MakeCatalogue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        try {
            RowFilter::Parse(c.expression, cat, ListId::v1);
            ADD_FAILURE() << "accepted";
        } catch (const FilterSyntaxError& e) {
            EXPECT_EQ(e.position(), c.position);
            EXPECT_NE(e.cause().find(c.cause), std::string::npos) << e.cause();
            EXPECT_EQ(
                std::string(e.what()).rfind("position " + std::to_string(c.position) + ": ", 0),
                0u);
        }
    }
}

TEST(RowFilter, KeepMatchingRowsKeepsTheSameFilesInBothListsInRowOrder) {
    TrackCatalogue cat = MakeCatalogue();
    std::reverse(cat.v2Rows.begin(), cat.v2Rows.end());
    KeepMatchingRows(cat, ListId::v1, RowFilter::Parse("Artist:beatles", cat, ListId::v1));
    EXPECT_EQ(Names(cat, ListId::v1, {0, 1}), "ad");
    EXPECT_EQ(Names(cat, ListId::v2, {0, 1}), "da");
    EXPECT_EQ(cat.rowCount(ListId::v1), 2);
    EXPECT_EQ(cat.rowCount(ListId::v2), 2);
}

} // namespace
} // namespace tavrin
