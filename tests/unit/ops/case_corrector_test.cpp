// SPDX-License-Identifier: GPL-3.0-or-later
// Case correction rules and their interplay, the UTF-8 letter case, and clean filenames.
#include <gtest/gtest.h>

#include "ops/case_corrector.h"
#include "ops/clean_filenames.h"
#include "platform/utf8_case.h"

namespace tavrin {
namespace {

TEST(CaseCorrector, DefaultRules) {
    const CCaseCorrector c;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"the silver bells - hey june", "The Silver Bells - Hey June"},
        {"  red   river  ", "Red River"},
        {"tlc_live%20set", "TLC Live Set"},
        {"MCKENZIE's farm", "McKenzie's Farm"},
        {"o'malley", "O'Malley"},
        {"rock n' roll band", "Rock N' Roll Band"},
        {"dj blue feat. mc red", "DJ Blue feat. MC Red"},
        {"x vs ub40", "X vs UB40"},
        {"AND the band", "And The Band"},
        {"hip-hop", "Hip-Hop"},
        {"rock/pop", "Rock/Pop"},
        {"rock'n'roll", "Rock'n'roll"},
        {"2nd album", "2Nd Album"},
        {"3dsound", "3DSound"},
        {"track 07-intro", "Track 07-Intro"},
        {"", ""},
        {" \t\r\n ", ""},
        {"a\t  b", "A\t B"}, // white space in front of a space stays
        {"a  \t b", "A B"},  // a space swallows the white space after it
        {"(live)[remix]{x}", "(Live)[Remix]{X}"},
        {"abba vs. mltr", "ABBA vs. MLTR"},
        {"feat", "Feat"}, // a lower word first in the text is capitalised anyway
        {"__x__", "X"},
        {"100%20percent", "100 Percent"},
        {"%2", "%2"},
        {"émile zola", "Émile Zola"},
        {"ÉCOLE D'ÉTÉ", "École D'été"},
        {"москва ночью", "Москва Ночью"},
        {"σοφία", "Σοφία"},
        {"łódź", "Łódź"},
        {"\xff\xfe abc", "\xff\xfe Abc"}, // invalid UTF-8 bytes stay as they are
    };
    for (const auto& t : cases)
        EXPECT_EQ(c.CorrectCase(t.in), t.out) << t.in;
}

TEST(CaseCorrector, EditedRules) {
    const struct {
        const char* symbols;
        const char* prefixes;
        const char* uppers;
        const char* lowers;
        const char* in;
        const char* out;
    } cases[] = {
        // A word in both lists ends in upper case.
        {"", "", "feat", "feat", "x feat y", "X FEAT Y"},
        {"", "", "", "feat", "x feat y", "X feat Y"},
        // Without symbols only the space capitalises.
        {"", "zz", "", "", "a-b c", "A-b C"},
        // An empty prefix list is one empty entry: every word gets its capital.
        {"", "", "", "", "a-b c", "A-B C"},
        // Symbols are trimmed; the apostrophe can be made a symbol.
        {"  '  ", "zz", "", "", "rock'n'roll", "Rock'N'Roll"},
        // List entries: white space around them and commas at the ends do not count.
        {"", ",, mac , van,", "", "", "macdonald vanhalen", "MacDonald VanHalen"},
        // An empty entry between commas matches every word: its first letter goes up.
        {"-", "x,,y", "", "", "a-b", "A-B"},
        {"-", "", " dj ,", "", "dj-set", "DJ-Set"},
        // Prefix words compare without regard to case and need a letter after them.
        {"", "MC", "", "", "mc mcx", "Mc McX"},
        // Lower words apply after the prefix rule.
        {"", "o'", "", "o'neil", "o'neil x", "O'neil X"},
    };
    for (const auto& t : cases) {
        CCaseCorrector c(t.symbols, t.prefixes, t.uppers, t.lowers);
        EXPECT_EQ(c.CorrectCase(t.in), t.out) << t.in << " [" << t.symbols << "|" << t.prefixes
                                              << "|" << t.uppers << "|" << t.lowers << "]";
    }
}

TEST(CaseCorrector, RuleListSplitting) {
    using V = std::vector<std::string>;
    EXPECT_EQ(CCaseCorrector::SplitRuleList("and,aka,vs,feat"), (V{"and", "aka", "vs", "feat"}));
    EXPECT_EQ(CCaseCorrector::SplitRuleList(",,a , b,,"), (V{"a", "b"}));
    EXPECT_EQ(CCaseCorrector::SplitRuleList("a,,b"), (V{"a", "", "b"}));
    EXPECT_EQ(CCaseCorrector::SplitRuleList(""), (V{""}));
}

TEST(Utf8Case, LettersOfTheCoveredScriptsChangeOthersStay) {
    EXPECT_EQ(Utf8Upper("àéîõüýÿ ßµ"), "ÀÉÎÕÜÝŸ SSΜ"); // the full mappings: ß gives SS, µ a Greek Μ
    EXPECT_EQ(Utf8Lower("ÀÉÎÕÜÝŸ×÷"), "àéîõüýÿ×÷");
    EXPECT_EQ(Utf8Upper("ąčęłńőšžŀ"), "ĄČĘŁŃŐŠŽĿ");
    EXPECT_EQ(Utf8Lower("ĄČĘŁŃŐŠŽĿ"), "ąčęłńőšžŀ");
    EXPECT_EQ(Utf8Upper("αβγδς ά ώ"), "ΑΒΓΔΣ Ά Ώ");
    EXPECT_EQ(Utf8Lower("ΑΒΓΔΣ Ά Ώ"), "αβγδς ά ώ"); // a final sigma
    EXPECT_EQ(Utf8Upper("привет ёж ґ"), "ПРИВЕТ ЁЖ Ґ");
    EXPECT_EQ(Utf8Lower("ПРИВЕТ ЁЖ Ґ"), "привет ёж ґ");
    EXPECT_EQ(Utf8Upper("日本 ✓"), "日本 ✓");
    const std::string broken = "a\xc3(\xe2\x82\xf0\x28\x8c\xbc\xed\xa0\x80z";
    EXPECT_EQ(Utf8Lower(Utf8Upper(broken)), broken);
    EXPECT_EQ(Utf8Upper(broken), "A\xc3(\xe2\x82\xf0\x28\x8c\xbc\xed\xa0\x80Z");
}

TEST(CleanFileNames, CleanedNames) {
    const CCaseCorrector c;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/m/the_silver_bells-hey_june.MP3", "/m/The Silver Bells-Hey June.mp3"},
        {"/m/01%20intro.mp3", "/m/01 Intro.mp3"},
        {"/m/RED RIVER - LONG ROAD.mp3", "/m/Red River - Long Road.mp3"},
        {"/m/dj_blue_-_night_for_strings.mp3", "/m/DJ Blue - Night For Strings.mp3"},
        {"/m/odd.Mp3", "/m/Odd.mp3"},
        {"/m/x.ABCD", "/m/X.abcd"},           // the last four characters, whatever they are
        {"/m/___.mp3", "/m/___.mp3"},         // a name that cleans to nothing is kept
        {"/m/a_b/c_d.mp3", "/m/a_b/C D.mp3"}, // folders are not touched
    };
    for (const auto& t : cases)
        EXPECT_EQ(CleanedFileName(t.in, c), t.out) << t.in;
}

} // namespace
} // namespace tavrin
