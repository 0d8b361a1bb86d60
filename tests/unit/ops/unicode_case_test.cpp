// SPDX-License-Identifier: GPL-3.0-or-later
// Letter case pairs of many scripts through every user of utf8_case: the case rules, the
// filter (a column's text and the expression fold alike), the sort (the pair compares equal)
// and find and replace (plain and regular expression find the same).
#include <gtest/gtest.h>

#include "catalogue/row_filter.h"
#include "catalogue/row_sort.h"
#include "ops/case_corrector.h"
#include "ops/find_replace.h"
#include "platform/utf8_case.h"

namespace tavrin {
namespace {

struct CasePair {
    const char* what;
    const char* lower;
    const char* upper;
    const char* corrected;    // the case rules over `upper`
    bool sameFold;            // the two compare equal without regard to letter case
    const char* lowerOfUpper; // Utf8Lower(upper), when not `lower`
    const char* upperOfLower; // Utf8Upper(lower), when not `upper`
};

const CasePair kPairs[] = {
    {"Latin-1", "été à paris", "ÉTÉ À PARIS", "Été À Paris", true, nullptr, nullptr},
    {"Latin Extended-A", "łódź", "ŁÓDŹ", "Łódź", true, nullptr, nullptr},
    {"Vietnamese", "ấn độ", "ẤN ĐỘ", "Ấn Độ", true, nullptr, nullptr},
    {"Vietnamese", "ẫrtist", "ẪRTIST", "Ẫrtist", true, nullptr, nullptr},
    {"Greek, tonos and a final sigma", "οδός", "ΟΔΌΣ", "Οδός", true, nullptr, nullptr},
    {"Greek, sigmas first and last", "σος τις", "ΣΟΣ ΤΙΣ", "Σος Τις", true, nullptr, nullptr},
    {"Cyrillic", "щёлк ґанок", "ЩЁЛК ҐАНОК", "Щёлк Ґанок", true, nullptr, nullptr},
    {"Armenian", "երգ", "ԵՐԳ", "Երգ", true, nullptr, nullptr},
    // Mkhedruli upper-cases to Mtavruli and has no title case: a capitalised letter stays.
    {"Georgian", "სიმღერა", "ᲡᲘᲛᲦᲔᲠᲐ", "სიმღერა", true, nullptr, nullptr},
    // One letter for two: ß upper-cases to SS, which lowers to ss; the pair folds apart (one
    // letter for one, as the regular expressions fold), the capital ẞ folds to ß.
    {"German ß", "straße", "STRASSE", "Strasse", false, "strasse", nullptr},
    {"German capital ẞ", "straße", "STRAẞE", "Straße", true, nullptr, "STRASSE"},
    // The root locale: İ lowers to i with a combining dot (capitalised again, İ), ı
    // upper-cases to I, neither folds to the other i.
    {"Turkish dotted İ", "i\xCC\x87stanbul", "İSTANBUL", "İstanbul", false, nullptr,
     "I\xCC\x87STANBUL"},
    {"Turkish dotless ı", "ılık", "ILIK", "Ilik", false, "ilik", nullptr},
    // The digraph's title case is a letter of its own.
    {"ǅ digraph", "ǆungla", "ǄUNGLA", "ǅungla", true, nullptr, nullptr},
};

TEST(UnicodeCase, PairsThroughMappingsCaseRulesFilterSortAndReplace) {
    const CCaseCorrector rules;
    TrackCatalogue cat;
    cat.resize(int(std::size(kPairs)));
    for (size_t i = 0; i < std::size(kPairs); ++i) {
        Id3v2Fields v2;
        v2.version = 3;
        v2.artist = kPairs[i].upper;
        cat.setEntry(int(i),
                     FileRef{std::to_string(i) + ".mp3", "/m/" + std::to_string(i) + ".mp3"},
                     FileState{}, Id3v1Fields{}, v2, MpegFields{});
    }
    cat.count = int(std::size(kPairs));
    cat.link();
    FilterTexts texts;
    texts.build(cat, ListId::v2);

    for (size_t i = 0; i < std::size(kPairs); ++i) {
        const CasePair& p = kPairs[i];
        SCOPED_TRACE(std::string(p.what) + ": " + p.lower + " / " + p.upper);
        EXPECT_EQ(Utf8Lower(p.upper), p.lowerOfUpper ? p.lowerOfUpper : p.lower);
        EXPECT_EQ(Utf8Upper(p.lower), p.upperOfLower ? p.upperOfLower : p.upper);
        EXPECT_EQ(rules.CorrectCase(p.upper), p.corrected);
        EXPECT_EQ(rules.CorrectCase(Utf8Lower(p.upper)), p.corrected);

        EXPECT_EQ(FilterFold(p.lower) == FilterFold(p.upper), p.sameFold);
        EXPECT_EQ(CompareTextNoCase(p.lower, p.upper) == 0, p.sameFold);
        const RowFilter filter =
            RowFilter::Parse("Artist:\"" + std::string(p.lower) + "\"", cat, ListId::v2);
        const int row = cat.rowOfIndex(ListId::v2, int(i));
        EXPECT_EQ(filter.matches(cat, ListId::v2, row), p.sameFold);
        EXPECT_EQ(filter.matches(cat, ListId::v2, row, &texts), p.sameFold);

        const std::string replaced = p.sameFold ? "<>" : p.upper;
        EXPECT_EQ(TextReplacer(p.lower, "<>", {}).apply(p.upper), replaced);
        EXPECT_EQ(TextReplacer(p.lower, "<>", {.regex = true}).apply(p.upper), replaced);
        EXPECT_EQ(TextReplacer(p.lower, "<>", {.caseSensitive = true}).apply(p.upper), p.upper);
    }
}

// The case rules keep their words and separators; only the letters' mapping is Unicode's.
TEST(UnicodeCase, CaseRulesKeepTheirWordsWithEveryScript) {
    const CCaseCorrector rules("-", "mc", "ддт, ǆ, İZMİR", "и, και");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ддт и аквариум", "ДДТ и Аквариум"}, // an upper word and a lower word, Cyrillic
        {"ΜΟΥΣΙΚΗ ΚΑΙ ΧΟΡΟΣ", "Μουσικη και Χορος"},
        {"mcđorđević", "McĐorđević"},         // a prefix word, then a letter beyond ASCII
        {"ǆ ǆungla", "Ǆ ǅungla"},             // an upper word upper-cases, the others title-case
        {"ßo-ǆa", "Sso-ǅa"},                  // a capitalised ß is Ss
        {"İZMİR İSTANBUL", "İZMİR İstanbul"}, // İ stays one letter, also in an upper word
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules.CorrectCase(c.in), c.out) << c.in;
}

// A code page that cannot hold the other letter case keeps the letter as it is (an ID3v1 or
// ISO-8859-1 text), also when one letter would become two.
TEST(UnicodeCase, GuardedLettersStay) {
    const CCaseCorrector rules;
    EXPECT_EQ(rules.CorrectCase("ÿes ßo", Id3v1CaseChange), "ÿes Sso");
    EXPECT_EQ(rules.CorrectCase("ĳssel", [](char32_t, char32_t to) { return to <= 0xFF; }),
              "ĳssel");
    EXPECT_EQ(rules.CorrectCase("ĳssel"), "Ĳssel");
}

} // namespace
} // namespace tavrin
