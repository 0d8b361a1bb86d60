// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/row_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include <string>
#include <vector>

namespace tavrin {
namespace {

struct Track {
    std::string path = {}; // folder + name
    std::string artist = {}, album = {}, title = {}, track = {}, year = {};
    MpegFields mpeg = {};
    int noTag = 0;
    int noLyrics = 0;
    std::string genre = {}; // the ID3v2.x genre as stored
};

// A catalogue whose rows are in catalogue order, as after a load before sorting.
TrackCatalogue MakeCatalogue(const std::vector<Track>& tracks) {
    TrackCatalogue cat;
    cat.resize(static_cast<int>(tracks.size()));
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        FileRef ref{t.path.substr(t.path.rfind('/') + 1), t.path};
        Id3v1Fields v1;
        v1.artist = t.artist;
        v1.album = t.album;
        v1.title = t.title;
        v1.track = t.track;
        v1.year = t.year;
        v1.noTag = t.noTag;
        Id3v2Fields v2;
        v2.artist = t.artist;
        v2.album = t.album;
        v2.title = t.title;
        v2.track = t.track;
        v2.year = t.year;
        v2.noTag = t.noTag;
        v2.noLyrics = t.noLyrics;
        v2.genre = t.genre;
        v2.noPicture = 1;
        cat.setEntry(static_cast<int>(i), ref, FileState{}, v1, v2, t.mpeg);
    }
    cat.count = static_cast<int>(tracks.size());
    cat.link();
    return cat;
}

std::vector<std::string> Names(const TrackCatalogue& cat, ListId list) {
    std::vector<std::string> out;
    for (int i : cat.rows(list))
        out.push_back(cat.refs[i].name);
    return out;
}

TEST(TextCompare, FoldsLetterCaseBeyondAscii) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"abc", "ABC", 0},       {"abc", "abd", -1},
        {"ab", "abc", -1},       {"", "", 0},
        {"Éclair", "éclair", 0}, {"Ärger", "ärger", 0},
        {"ŁÓDŹ", "łódź", 0},     {"МОСКВА", "москва", 0},
        {"ΑΘΗΝΑ", "αθηνα", 0},   {"zebra", "Émile", -1}, // non-ASCII letters come after ASCII ones
        {"a_b", "aB", -1},   // letters fold to lower case, so '_' (95) < 'b' (98)
        {"\xff", "\xfe", 1}, // invalid UTF-8 bytes still compare consistently
    };
    for (const Case& c : cases) {
        int r = CompareTextNoCase(c.a, c.b);
        EXPECT_EQ(r < 0 ? -1 : (r > 0 ? 1 : 0), c.expected) << c.a << " vs " << c.b;
        int back = CompareTextNoCase(c.b, c.a);
        EXPECT_EQ(back < 0 ? -1 : (back > 0 ? 1 : 0), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(LeadingNumber, ParsesLikeTheListColumns) {
    struct Case {
        const char* text;
        long long value;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"  7", 7},
        {"-3", -3},
        {"2/12", 2},
        {"99999999999999999999", LLONG_MAX},
        {"128 kbps", 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
    EXPECT_EQ(LeadingNumberIgnoringCommas("3,363,450"), 3363450);
    EXPECT_EQ(LeadingNumberIgnoringCommas("12,5 bytes"), 125);
}

TEST(SortRows, ArtistThenAlbumThenTitle) {
    TrackCatalogue cat = MakeCatalogue({
        {"/m/1.mp3", "beta", "x", "b"},
        {"/m/2.mp3", "Alpha", "y", "a"},
        {"/m/3.mp3", "alpha", "x", "z"},
        {"/m/4.mp3", "ALPHA", "x", "c"},
    });
    SortRows(cat, ListId::v1, colArtist, true);
    EXPECT_EQ(Names(cat, ListId::v1),
              (std::vector<std::string>{"4.mp3", "3.mp3", "2.mp3", "1.mp3"}));
    SortRows(cat, ListId::v1, colArtist, false);
    EXPECT_EQ(Names(cat, ListId::v1),
              (std::vector<std::string>{"1.mp3", "2.mp3", "3.mp3", "4.mp3"}));
    // The other list keeps its own order.
    EXPECT_EQ(Names(cat, ListId::v2),
              (std::vector<std::string>{"1.mp3", "2.mp3", "3.mp3", "4.mp3"}));
}

TEST(SortRows, AlbumThenTrackNumerically) {
    TrackCatalogue cat = MakeCatalogue({
        {"/m/a.mp3", "", "Same", "", "10"},
        {"/m/b.mp3", "", "Same", "", "2"},
        {"/m/c.mp3", "", "Other", "", "5"},
        {"/m/d.mp3", "", "Same", "", ""},
    });
    SortRows(cat, ListId::v2, colAlbum, true);
    EXPECT_EQ(Names(cat, ListId::v2),
              (std::vector<std::string>{"c.mp3", "d.mp3", "b.mp3", "a.mp3"}));
}

TEST(SortRows, GenreByTheNameTheListShows) {
    auto genre = [](const char* path, const char* stored) {
        Track t;
        t.path = path;
        t.genre = stored;
        return t;
    };
    TrackCatalogue cat = MakeCatalogue({genre("/m/a.mp3", "(17)"), genre("/m/b.mp3", "Punk"),
                                        genre("/m/c.mp3", "13"), genre("/m/d.mp3", "(0)"),
                                        genre("/m/e.mp3", "(9)Metalcore")});
    // Blues, Metalcore, Pop, Punk, Rock
    const std::vector<std::string> order = {"d.mp3", "e.mp3", "c.mp3", "b.mp3", "a.mp3"};
    SortRows(cat, ListId::v2, colGenre, true);
    EXPECT_EQ(Names(cat, ListId::v2), order);
    const std::vector<int>& rows = cat.rows(ListId::v2);
    for (size_t r = 1; r < rows.size(); ++r)
        EXPECT_LT(CompareRows(cat, ListId::v2, rows[r - 1], rows[r], colGenre, true), 0) << r;
}

// The MPEG numbers of a file of `size` bytes whose first frame header is `header` at 0.
MpegFields Mpeg(long long size, uint32_t header) {
    MpegFields f;
    f.fileSize = size;
    f.headerPosition = 0;
    f.header = header;
    return f;
}

TEST(SortRows, KeysOfTheMpegColumns) {
    // FileSize and Bitrate by their numbers (the texts would put "10,000,000 bytes" before
    // "999,999 bytes" and "160 kbps" before "8 kbps"); Length and Frequency by their texts.
    TrackCatalogue cat = MakeCatalogue({
        {"/m/a.mp3", "", "", "", "", "", Mpeg(3363450, 0xFFE31800)},  // MPEG 2.5, 8 kbps, 8000 Hz
        {"/m/b.mp3", "", "", "", "", "", Mpeg(999999, 0xFFFB1000)},   // MPEG 1, 32 kbps, 44100 Hz
        {"/m/c.mp3", "", "", "", "", "", Mpeg(10000000, 0xFFF3E000)}, // MPEG 2, 160 kbps, 22050 Hz
    });
    struct Case {
        int column;
        std::vector<std::string> texts; // of a, b, c
        std::vector<std::string> sorted;
    };
    const Case cases[] = {
        {colFileSize,
         {"3,363,450 bytes", "999,999 bytes", "10,000,000 bytes"},
         {"b.mp3", "a.mp3", "c.mp3"}},
        {colBitrate, {"8 kbps", "32 kbps", "160 kbps"}, {"a.mp3", "b.mp3", "c.mp3"}},
        {colLength, {"56:03", "04:09", "08:20"}, {"b.mp3", "c.mp3", "a.mp3"}},
        {colFrequency, {"8000 Hz", "44100 Hz", "22050 Hz"}, {"c.mp3", "b.mp3", "a.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cat.columnName(ListId::v1, c.column));
        SortRows(cat, ListId::v1, colFileName, true);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(cat.cellText(ListId::v1, row, c.column), c.texts[size_t(row)]);
        SortRows(cat, ListId::v1, c.column, true);
        EXPECT_EQ(Names(cat, ListId::v1), c.sorted);
        SortRows(cat, ListId::v1, colFileName, true);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(CompareRows(cat, ListId::v1, a, b, c.column, true),
                          std::find(c.sorted.begin(), c.sorted.end(), cat.refs[a].name) <
                                  std::find(c.sorted.begin(), c.sorted.end(), cat.refs[b].name)
                              ? -1
                              : (a == b ? 0 : 1));
    }
}

TEST(SortRows, FilePathGroupsFoldersThenNames) {
    TrackCatalogue cat = MakeCatalogue({
        {"/m/B/a.mp3"},
        {"/m/a/z.mp3"},
        {"/m/b/b.mp3"},
        {"/m/A/y.mp3"},
    });
    SortRows(cat, ListId::v1, colFilePath, true);
    std::vector<std::string> paths;
    for (int i : cat.v1Rows)
        paths.push_back(cat.refs[i].path);
    // Folders compare without regard to case, so /m/a/ and /m/A/ form one group.
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/m/A/y.mp3", "/m/a/z.mp3", "/m/B/a.mp3", "/m/b/b.mp3"}));
}

TEST(SortRows, FlagsPutTaggedFilesFirstWhenAscending) {
    TrackCatalogue cat = MakeCatalogue({
        {"/m/a.mp3", "", "", "", "", "", {}, 1, 1},
        {"/m/b.mp3", "", "", "", "", "", {}, 0, 0},
    });
    SortRows(cat, ListId::v1, colTagInfo, true);
    EXPECT_EQ(Names(cat, ListId::v1), (std::vector<std::string>{"b.mp3", "a.mp3"}));
    SortRows(cat, ListId::v2, colLyrics, true);
    EXPECT_EQ(Names(cat, ListId::v2), (std::vector<std::string>{"b.mp3", "a.mp3"}));
}

// The gain columns sort by the value (not its text: "+14.99" after "+5.00"), files without
// one first when ascending, wherever the value was read from.
TEST(SortRows, GainsByTheirValue) {
    TrackCatalogue cat = MakeCatalogue({{"/m/a.mp3"}, {"/m/b.mp3"}, {"/m/c.mp3"}, {"/m/d.mp3"}});
    cat.v2Tags[0].gains = {1499, -200, GainSource::txxx, GainSource::rva2};
    cat.v2Tags[1].gains = {500, 0, GainSource::txxx, GainSource::none};
    cat.v2Tags[2].gains = {-320, 700, GainSource::lame, GainSource::txxx};
    for (bool ascending : {true, false}) {
        SortRows(cat, ListId::v2, colTrackGain, ascending);
        std::vector<std::string> want{"d.mp3", "c.mp3", "b.mp3", "a.mp3"};
        if (!ascending)
            std::reverse(want.begin(), want.end());
        EXPECT_EQ(Names(cat, ListId::v2), want);
    }
    // b and d have no album gain: they keep the order the track gains gave them.
    SortRows(cat, ListId::v2, colAlbumGain, true);
    EXPECT_EQ(Names(cat, ListId::v2),
              (std::vector<std::string>{"b.mp3", "d.mp3", "a.mp3", "c.mp3"}));
}

TEST(SortRows, EmptyCatalogueAndBadColumnsChangeNothing) {
    TrackCatalogue empty;
    SortRows(empty, ListId::v1, colFileName, true);
    EXPECT_TRUE(empty.v1Rows.empty());

    TrackCatalogue cat = MakeCatalogue({{"/m/b.mp3"}, {"/m/a.mp3"}});
    SortRows(cat, ListId::v1, kV1Columns, true); // Lyrics exists only in the other list
    SortRows(cat, ListId::v1, -1, true);
    EXPECT_EQ(Names(cat, ListId::v1), (std::vector<std::string>{"b.mp3", "a.mp3"}));
    EXPECT_EQ(CompareRows(cat, ListId::v1, 0, 99, colFileName, true), 0);
    EXPECT_EQ(CompareRows(cat, ListId::v1, 0, 1, colFileName, true), 1);
    EXPECT_EQ(CompareRows(cat, ListId::v1, 0, 1, colFileName, false), -1);
}

TEST(SortRows, AgreesWithCompareRowsOnEveryColumn) {
    // Random texts with letters of several scripts in both cases, digits, separators and
    // bytes that are not UTF-8: the sorted order never has a pair CompareRows calls reversed.
    std::mt19937 rng(7);
    const char* const parts[] = {"a",  "B", "é", "É", "ß",    "Ж", "ж", "Ω", "1",
                                 "10", ",", " ", "/", "\xff", "z", "Z", ":", "0"};
    auto text = [&] {
        std::string t;
        for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0; --n)
            t += parts[std::uniform_int_distribution<int>(0, 17)(rng)];
        return t;
    };
    // MPEG records of every version and layer, with and without a Xing header or any header.
    const uint32_t headers[] = {0xFFFB9000, 0xFFE31800, 0xFFF3E000, 0xFFF45489, 0xFFFD50C4};
    auto mpeg = [&] {
        MpegFields f;
        f.fileSize = std::uniform_int_distribution<long long>(0, 20'000'000)(rng);
        if (std::uniform_int_distribution<int>(0, 5)(rng) == 0)
            return f; // no header found
        f.headerPosition = std::uniform_int_distribution<long long>(0, f.fileSize)(rng);
        f.header = headers[std::uniform_int_distribution<int>(0, 4)(rng)];
        f.xingFound = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
        f.xingFrames = f.xingFound ? std::uniform_int_distribution<uint32_t>(0, 50000)(rng) : 0;
        return f;
    };
    std::vector<Track> tracks;
    for (int i = 0; i < 300; ++i)
        tracks.push_back({"/m/" + text() + "/" + text() + ".mp3", text(), text(), text(), text(),
                          text(), mpeg(), i % 3 == 0, i % 2});
    TrackCatalogue cat = MakeCatalogue(tracks);
    for (ListId list : {ListId::v1, ListId::v2}) {
        for (int column = 0; column < cat.columnCount(list); ++column) {
            for (bool ascending : {true, false}) {
                SortRows(cat, list, column, ascending);
                const std::vector<int>& rows = cat.rows(list);
                for (size_t r = 1; r < rows.size(); ++r)
                    ASSERT_LE(CompareRows(cat, list, rows[r - 1], rows[r], column, ascending), 0)
                        << "column " << column << " row " << r;
            }
        }
    }
}

TEST(FindRow, WholeStringThenPrefixWrapping) {
    TrackCatalogue cat = MakeCatalogue({
        {"/m/apple.mp3"},
        {"/m/Banana.mp3"},
        {"/n/apple.mp3"},
        {"/m/berry.mp3"},
    });
    struct Case {
        int start;
        const char* text;
        FindMatch match;
        int row;
    } cases[] = {
        {0, "b", FindMatch::prefix, 1},
        {2, "B", FindMatch::prefix, 3},
        {3, "ap", FindMatch::prefix, 0}, // wraps from the end to the start
        {1, "apple.mp3", FindMatch::wholeString, 2},
        {0, "/n/apple.mp3", FindMatch::wholeString, 2},
        {0, "ban", FindMatch::wholeString, 1}, // no whole match: falls back to the prefix
        {0, "cherry", FindMatch::prefix, -1},
        {42, "ber", FindMatch::prefix, 3}, // a start outside the rows starts at row 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRow(cat, ListId::v1, c.start, c.text, c.match), c.row) << c.text;
    TrackCatalogue empty;
    EXPECT_EQ(FindRow(empty, ListId::v1, 0, "a", FindMatch::prefix), -1);
}

} // namespace
} // namespace tavrin
