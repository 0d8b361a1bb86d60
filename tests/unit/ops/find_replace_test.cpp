// SPDX-License-Identifier: GPL-3.0-or-later
// Find and replace: the text rules (letter case of any script, regular expressions over
// characters, capture groups), the tag operation (v2 titles with a capture group, v1 fields
// that must stay valid) and the names (a rename never replaces a file).
#include <gtest/gtest.h>

#include <optional>

#include "ops/find_replace.h"
#include "platform/utf8_case.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// An empty mode means plain text with letter case ignored, so "the" also matches THE. In a regular
// expression both \1 and $1 insert a group, and a doubled backslash or dollar stands for the
// character itself. In the source the backslashes are doubled once more by C++: "\\\\" is two
// characters and gives one.
TEST(TextReplacer, PlainAndRegularExpressions) {
    const struct {
        const char* find;
        const char* with;
        ReplaceMode mode;
        const char* text;
        const char* result;
    } cases[] = {
        {"the", "The", {}, "the end of THE world", "The end of The world"},
        {"the", "The", {.caseSensitive = true}, "the end of THE world", "The end of THE world"},
        {"ÉTÉ", "hiver", {}, "Un été", "Un hiver"},
        {"a.b", "x", {}, "a.b aXb", "x aXb"}, // plain text: '.' is a dot
        {"^(\\w+) - (\\w+)$", "\\2 - \\1", {.regex = true}, "Artist - Title", "Title - Artist"},
        {"(\\d+)", "[$1]", {.regex = true}, "Track 7 of 12", "Track [7] of [12]"},
        {"^.", "X", {.regex = true}, "über", "Xber"}, // one character, not one byte
        {"ü", "ue", {.regex = true}, "ÜBER über", "ueBER ueber"},
        {"ü", "ue", {.regex = true, .caseSensitive = true}, "ÜBER über", "ÜBER ueber"},
        {"x", "\\\\", {.regex = true}, "axb", "a\\b"},
        {"x", "$$", {.regex = true}, "axb", "a$b"},
        {"nothing", "y", {.regex = true}, "text", "text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextReplacer(c.find, c.with, c.mode).apply(c.text), c.result) << c.find;
    // An empty search text is refused on construction, before apply() could run.
    EXPECT_THROW(TextReplacer("", "x", {}), ReplaceError);
    // A try block is used in place of EXPECT_THROW because the message is checked too: it must
    // quote the bad expression. ADD_FAILURE is reached only if nothing was thrown.
    try {
        TextReplacer("(unclosed", "x", {.regex = true});
        ADD_FAILURE() << "a bad expression was accepted";
    } catch (const ReplaceError& e) {
        EXPECT_NE(std::string(e.what()).find("not a valid regular expression: \"(unclosed\""),
                  std::string::npos);
    }
}

// The engine's own rules over the syntax users write: \w for the letters of every script,
// the replacement's forms, empty matches, anchors, letter case of every script.
TEST(TextReplacer, RegularExpressionRules) {
    const struct {
        const char* find;
        const char* with;
        ReplaceMode mode;
        const char* text;
        const char* result;
    } cases[] = {
        {"(\\w+)$", "<\\1>", {.regex = true}, "Déjà vu", "Déjà <vu>"},
        {"^(\\w+)", "<$1>", {.regex = true}, "Ærøskøbing Ẫrtist", "<Ærøskøbing> Ẫrtist"},
        {"[\\w]+", "w", {.regex = true}, "ấn độ, ok", "w w, w"},
        {"\\W+", "_", {.regex = true}, "ấn độ, ok", "ấn_độ_ok"},
        {"o", "[$&|$`|$']", {.regex = true}, "xoy", "x[o|$`|$']y"}, // $` and $' as written
        {"(b)", "\\0\\1$0$1", {.regex = true}, "abc", "abbbbc"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "$10$1", {.regex = true}, "abcdefghij", "ja"},
        {"(a)", "$10", {.regex = true}, "a", "a0"},        // no group 10: $1, then 0
        {"a", "\\n$x\\", {.regex = true}, "a", "\\n$x\\"}, // other escapes stay
        {"a*", "-", {.regex = true}, "baaac", "-b--c-"},   // empty matches too
        {"x*", "-", {.regex = true}, "äö", "-ä-ö-"},       // a character at a time
        {"^a", "-", {.regex = true}, "aaa", "-aa"},        // ^ only at the start
        {"a$", "-", {.regex = true}, "aaa", "aa-"},
        {"ẫrtist", "X", {.regex = true}, "Ẫrtist ẫrtist", "X X"},
        {"ẫrtist", "X", {.regex = true, .caseSensitive = true}, "Ẫrtist ẫrtist", "Ẫrtist X"},
        {"(?i)ΣΟΣ", "x", {.regex = true, .caseSensitive = true}, "σος", "x"},
        {"ΣΟΣ", "x", {}, "σος ΣΟΣ", "x x"}, // the plain find folds the same way
        {"ǆ", "x", {}, "Ǆ ǅ ǆ", "x x x"},
        {"\\Q.*\\E", "x", {.regex = true}, "a.*b", "axb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextReplacer(c.find, c.with, c.mode).apply(c.text), c.result)
            << c.find << " / " << c.with;
}

// What the engine does not run is refused when the replacer is made, naming the pattern and
// the reason, before any text is touched.
TEST(TextReplacer, RefusedPatternsNameThePatternAndTheReason) {
    const struct {
        const char* find;
        const char* with;
        const char* message;
    } cases[] = {
        {"(a)\\1", "x",
         "not a supported regular expression: \"(a)\\1\" (invalid escape sequence: \\1; a pattern "
         "cannot refer back to a group"},
        {"a(?=b)", "x", "not a supported regular expression: \"a(?=b)\" ("},
        {"(?<=a)b", "x", "lookahead and lookbehind are not supported"},
        {"(?!a)", "x", "lookahead and lookbehind are not supported"},
        {"a{1001}", "x", "a count of repeats is at most 1000"},
        {"a{2147483648}", "x",
         "not a supported regular expression: \"a{2147483648}\" (bad repetition operator: "
         "{2147483648}; a count of repeats is at most 1000)"},
        {"((a{100}){100}){100}", "x", "a count of repeats is at most 1000"},
        {"a**b", "x", "not a valid regular expression: \"a**b\" (bad repetition operator: **)"},
        {"(unclosed", "x", "not a valid regular expression: \"(unclosed\" (missing ): (unclosed)"},
        {"\\C", "x", "\\C matches a part of a character"},
        {"[\\p{Greek}\\w]{1000}[\\pL]{1000}", "x", "the expression is too large to run"},
        {"(a)", "$2", "the replacement names the group $2 but the expression has 1 group"},
        {"a", "\\1", "the replacement names the group \\1 but the expression has no groups"},
    };
    for (const auto& c : cases) {
        try {
            TextReplacer(c.find, c.with, {.regex = true});
            ADD_FAILURE() << c.find << " was accepted";
        } catch (const ReplaceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.find << ": " << e.what();
        }
    }
    EXPECT_THROW(TextReplacer("", "x", {.regex = true}), ReplaceError);
}

// A comment of 200,000 characters under the patterns that overflowed the stack or never
// ended: each gives a result (the engine's time is linear in the text) or is refused.
TEST(TextReplacer, LongTextsAndNestedQuantifiersEnd) {
    std::string comment;
    for (int i = 0; i < 50000; ++i)
        comment += "aä\xC3\xA4 "; // 4 characters
    ASSERT_EQ(DecodeUtf8(comment).size(), 200000u);
    const std::string as(200000, 'a');
    const struct {
        const char* find;
        const std::string* text;
        const char* with;
        size_t resultSize; // 0: refused
    } cases[] = {
        {"(a+)+$", &as, "x", 1},
        {"(a+)+$", &comment, "x", comment.size()}, // no match: the text as it was
        {"(a|aa)+b", &as, "x", as.size()},
        {"(.)*", &comment, "x", 2}, // the whole text, then the empty match at its end
        {"(\\w+) ", &comment, "$1", comment.size() - 50000},
        {"a**b", &as, "x", 0},
        {"a{2147483648}", &as, "x", 0},
        {"a{1000}", &as, "b", 200}, // the largest count
    };
    for (const auto& c : cases) {
        std::optional<TextReplacer> replacer;
        try {
            replacer.emplace(c.find, c.with, ReplaceMode{.regex = true});
        } catch (const ReplaceError& e) {
            EXPECT_EQ(c.resultSize, 0u) << c.find << " refused: " << e.what();
            continue;
        }
        EXPECT_NE(c.resultSize, 0u) << c.find << " was accepted";
        EXPECT_EQ(replacer->apply(*c.text).size(), c.resultSize) << c.find;
    }
}

class Replace : public OpsTest {};

TEST_F(Replace, CaptureGroupOnTitlesKeepsEveryOtherFrame) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not installed";
    for (const char* title : {"01 - Intro", "02 - Outro", "Hidden"}) {
        Bytes frames = Text23("TIT2", title);
        // The artist "01 - Band" matches the same pattern, so it would change too if the operation
        // went beyond the title field.
        Put(frames, Text23("TPE1", "01 - Band"));
        Put(frames, Apic23(3, "image/png", "", Bytes(20, 1)));
        put(std::string(title) + ".mp3",
            Mp3(Id3v2Tag(3, frames, 16), Id3v1Trailer({.title = title})));
    }
    const std::string first = dir.file("01 - Intro.mp3");
    // Frames, audio and the file that does not match are recorded before the run, to compare with
    // afterwards.
    const std::vector<std::string> before = MutagenFrames(first);
    const Bytes audio = AudioBytes(first);
    const Bytes untouched = ReadFileBytes(dir.file("Hidden.mp3"));
    load();
    // "01 - Intro" splits into the groups "01" and "Intro" and becomes "Intro (01)". "Hidden" has
    // no number, does not match and stays as it is.
    const TextReplacer replacer("^(\\d+) - (.*)$", "\\2 (\\1)", {.regex = true});
    const TagOperation op = ReplaceOperation(ListId::v2, FieldSet::Of(TagField::title), replacer);
    const std::vector<FilePlan> plans = PlanTagOperation(cat, op, allRows(ListId::v2));
    ASSERT_EQ(plans.size(), 3u);
    // The change is read by index next, so the test stops here if there is not exactly one.
    ASSERT_EQ(plans[0].changes.size(), 1u);
    EXPECT_EQ(plans[0].changes[0].newValue, "Intro (01)");
    EXPECT_TRUE(plans[2].unchanged());
    RunTagOperation(ctx, op, allRows(ListId::v2));
    // The expected frames are the old ones with only the TIT2 line exchanged, so a lost artist or
    // picture would fail here.
    EXPECT_EQ(MutagenFrames(first), Edited(before, {"TIT2="}, {"TIT2=Intro (01)"}));
    EXPECT_EQ(cell(ListId::v2, "02 - Outro.mp3", colTitle), "Outro (02)");
    EXPECT_EQ(cell(ListId::v1, "01 - Intro.mp3", colTitle), "01 - Intro") << "the other tag stays";
    EXPECT_EQ(AudioBytes(first), audio);
    // A file with no change must keep every byte.
    EXPECT_EQ(ReadFileBytes(dir.file("Hidden.mp3")), untouched);
}

TEST_F(Replace, Id3v1FieldsMustStayValid) {
    put("a.mp3", Mp3({}, Id3v1Trailer({.title = "x", .track = 7, .genre = 17})));
    put("b.mp3", Mp3({}, Id3v1Trailer({.title = "y", .track = 9, .genre = 17})));
    put("c.mp3", Mp3({}));
    load();
    const Bytes b = ReadFileBytes(dir.file("b.mp3"));
    ASSERT_EQ(ReadFileBytes(dir.file("c.mp3")), Mp3({}));
    const FieldSet fields = FieldSet::Of(TagField::genre).with(TagField::track);
    // The search runs over the texts of the fields. The genre is matched as "Rock" and not as its
    // number 17, where 7 to 8 would have made another genre. Only the track of a.mp3 contains a 7.
    RunTagOperation(ctx, ReplaceOperation(ListId::v1, fields, TextReplacer("7", "8", {})),
                    allRows(ListId::v1));
    EXPECT_EQ(cell(ListId::v1, "a.mp3", colTrack), "8");
    EXPECT_EQ(cell(ListId::v1, "a.mp3", colGenre), "Rock");
    RunTagOperation(ctx, ReplaceOperation(ListId::v1, fields, TextReplacer("Rock", "Rocky", {})),
                    allRows(ListId::v1));
    // ID3v1 stores a genre as a number from a fixed list, so a name outside the list cannot be
    // written. The file is refused and keeps its bytes.
    EXPECT_EQ(status(ListId::v1, "b.mp3"), "ERROR: \"Rocky\" is not an ID3v1.1 genre");
    EXPECT_EQ(ReadFileBytes(dir.file("b.mp3")), b);
    EXPECT_EQ(ReadFileBytes(dir.file("c.mp3")), Mp3({})) << "no ID3v1.1 tag is made";
    // The track of b.mp3 is still 9, as the refused run wrote nothing. 999 does not fit the one
    // byte for the track and must give an error, not a shortened number.
    RunTagOperation(ctx, ReplaceOperation(ListId::v1, fields, TextReplacer("9", "999", {})),
                    allRows(ListId::v1));
    EXPECT_EQ(status(ListId::v1, "b.mp3"), "ERROR: \"999\" is not an ID3v1.1 track (0..255)");
}

TEST_F(Replace, NamesByACaptureGroupNeverReplaceAFile) {
    put("take_1.mp3", Mp3({}));
    put("take_2.mp3", Mp3({}));
    put("song 2.mp3", Mp3({}));
    const Bytes kept = ReadFileBytes(dir.file("song 2.mp3"));
    load();
    // The pattern ends in $ right after the digit and still matches take_1.mp3, so the replacement
    // sees the name without its extension, which is added back afterwards.
    const TextReplacer replacer("^take_(\\d)$", "song \\1", {.regex = true});
    const std::vector<FilePlan> plans =
        PlanReplaceInNames(cat, ListId::v1, allRows(ListId::v1), replacer);
    // The plans follow the rows, sorted by name: song 2, take_1, take_2.
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_TRUE(plans[0].unchanged()); // "song 2" itself
    EXPECT_EQ(plans[1].newPath, dir.file("song 1.mp3"));
    // The plan already finds that take_2 would land on an existing file and stores the reason in
    // place of a rename.
    EXPECT_EQ(plans[2].skipReason, std::string(kTargetExists) + dir.file("song 2.mp3"));
    // The plan applied as a whole: the skipped entry fails with its reason, untouched.
    ApplyReplaceNamesPlan(ctx, ListId::v1, plans);
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{"song 1.mp3", "song 2.mp3", "take_2.mp3"}));
    EXPECT_EQ(ReadFileBytes(dir.file("song 2.mp3")), kept);
    EXPECT_EQ(status(ListId::v1, "take_2.mp3"),
              "ERROR: " + std::string(kTargetExists) + dir.file("song 2.mp3"));
    // The row is found under the new name, so the list has followed the rename.
    EXPECT_EQ(status(ListId::v1, "song 1.mp3"), "OK");
    // A name with a character no file name may hold is refused.
    const std::vector<FilePlan> bad =
        PlanReplaceInNames(cat, ListId::v1, allRows(ListId::v1), TextReplacer(" ", "/", {}));
    // Row 0 is one of the "song" names, and its space becomes a slash. "song/2" would point into a
    // folder called song, so the plan refuses it.
    EXPECT_NE(bad[0].skipReason.find("holds a character no file name may hold"), std::string::npos);
}

} // namespace
} // namespace tavrin
