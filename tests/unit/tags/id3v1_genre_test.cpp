// SPDX-License-Identifier: GPL-3.0-or-later
// The genre table and the conversions between genre numbers and names.
#include <gtest/gtest.h>
#include <set>

#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

TEST(Id3v1Genres, TableHas148NamesAndAnEndMarker) {
    // Counts up to the null pointer that ends the table, which is how code without the length has
    // to walk it.
    int n = 0;
    while (CId3v1File::kGenreTable[n] != nullptr)
        ++n;
    EXPECT_EQ(n, 148);
    // An assertion, because the loop below indexes the list up to 147.
    ASSERT_EQ(CId3v1File::GenreNames().size(), 148u);
    for (int i = 0; i < 148; ++i)
        EXPECT_EQ(CId3v1File::GenreNames()[i], CId3v1File::kGenreTable[i]);
    // With a repeated name, GenreNumber could return only one of its numbers and the other would
    // not survive a round trip.
    std::set<std::string> unique(CId3v1File::GenreNames().begin(), CId3v1File::GenreNames().end());
    EXPECT_EQ(unique.size(), 148u);
}

TEST(Id3v1Genres, Spellings) {
    // Lookups compare exact text, so changing a spelling here changes which names are recognised.
    // Each pair is checked in both directions.
    const std::pair<int, const char*> names[] = {
        {0, "Blues"},
        {12, "Other"},
        {14, "R&B"},
        {29, "Jazz+Funk"},
        {40, "Alt. Rock"},
        {62, "Pop/Funk"},
        {78, "Rock & Roll"},
        {79, "Hard Rock"},
        {80, "Folk"},
        {85, "Bebob"},
        {90, "Avantgarde"},
        {123, "A Cappella"},
        {127, "Drum & Bass"},
        {132, "BritPop"},
        {133, "Negerpunk"},
        {136, "Christian Gangsta Rap"},
        {140, "Contemporary Christian"},
        {146, "JPop"},
        {147, "Synthpop"},
    };
    for (auto [number, name] : names) {
        EXPECT_EQ(CId3v1File::GenreName(number), name);
        EXPECT_EQ(CId3v1File::GenreNumber(name), number);
    }
}

TEST(Id3v1Genres, OutOfRangeAndUnknown) {
    // 256 must not wrap round to 0, "Blues". WriteGenre differs: it stores the low byte of its
    // number.
    for (int n : {-1, -200, 148, 255, 256, 100000})
        EXPECT_EQ(CId3v1File::GenreName(n), "Other") << n;
    // Matching respects case and blanks, and numbers in text form are not accepted.
    for (const char* name : {"", "rock", "ROCK", "(17)", "17", "Rock ", " Rock", "Unknown"})
        EXPECT_EQ(CId3v1File::GenreNumber(name), -1) << name;
    // Every name maps back to its own number.
    for (int i = 0; i < CId3v1File::kGenreCount; ++i)
        EXPECT_EQ(CId3v1File::GenreNumber(CId3v1File::GenreName(i)), i);
}

TEST(Id3v1Genres, Id3v2GenreTextAsShown) {
    const std::pair<const char*, const char*> cases[] = {
        {"(13)", "Pop"},
        {"13", "Pop"},
        {"0", "Blues"},
        {"(0)", "Blues"},
        {"(147)", "Synthpop"},
        {"(17)Rock", "Rock"},
        {"(13)Britpop", "Britpop"}, // the refinement is what the tag means
        {"(RX)", "Remix"},
        {"(CR)", "Cover"},
        {"(RX)Dub Mix", "Dub Mix"},
        {"((Live)", "(Live)"}, // "((" stands for one "("
        {" (13) ", "Pop"},
        {"Rock", "Rock"},
        {"", ""},
        {"(255)", "(255)"}, // outside the table: as stored
        {"255", "255"},
        {"148", "148"},
        {"1000", "1000"},
        {"(13", "(13"}, // unclosed
        {"()", "()"},
        {"(rx)", "(rx)"},
        {"(17)(13)", "(17)(13)"}, // more than one reference: as stored
        {"13 Pop", "13 Pop"},
        {"-1", "-1"},
    };
    for (auto [stored, shown] : cases)
        EXPECT_EQ(CId3v1File::GenreShownText(stored), shown) << stored;
}

} // namespace
} // namespace tavrin
