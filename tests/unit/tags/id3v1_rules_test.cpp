// SPDX-License-Identifier: GPL-3.0-or-later
// The ID3v1.1 track and genre rules every route shares (the tag box, Write Tags, imports,
// replaces and tavrin-cli write).
#include <gtest/gtest.h>

#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

TEST(Id3v1Rules, TypedTrack) {
    const struct {
        const char* text;
        std::optional<int> track;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"0012", 12},
        {"255", 255},
        {"256", std::nullopt},
        {"999", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"7/12", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"+7", std::nullopt},
        {"-1", std::nullopt},
        {"x", std::nullopt},
        {"\xD9\xA3", std::nullopt}, // an Arabic-Indic digit is no ASCII digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(CId3v1File::TrackOfTypedText(c.text), c.track) << '"' << c.text << '"';
}

TEST(Id3v1Rules, TypedGenreName) {
    const struct {
        const char* name;
        int exact;
        int ignoringCase;
    } cases[] = {
        {"Rock", 17, 17},  {"rock", -1, 17}, {"ROCK", -1, 17},  {"R&B", 14, 14},   {"r&b", -1, 14},
        {"Rockk", -1, -1}, {"", -1, -1},     {" Rock", -1, -1}, {"Other", 12, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CId3v1File::GenreNumber(c.name), c.exact) << c.name;
        EXPECT_EQ(CId3v1File::GenreNumberIgnoringCase(c.name), c.ignoringCase) << c.name;
    }
}

} // namespace
} // namespace tavrin
