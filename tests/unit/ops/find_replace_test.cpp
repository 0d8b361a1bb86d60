// SPDX-License-Identifier: GPL-3.0-or-later
// Find and replace: the text rules (letter case of any script, regular expressions over
// characters, capture groups), the tag operation (v2 titles with a capture group, v1 fields
// that must stay valid) and the names (a rename never replaces a file).
#include <gtest/gtest.h>

#include "ops/find_replace.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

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
    EXPECT_THROW(TextReplacer("", "x", {}), ReplaceError);
    try {
        TextReplacer("(unclosed", "x", {.regex = true});
        ADD_FAILURE() << "a bad expression was accepted";
    } catch (const ReplaceError& e) {
        EXPECT_NE(std::string(e.what()).find("not a valid regular expression: \"(unclosed\""),
                  std::string::npos);
    }
}

class Replace : public OpsTest {};

TEST_F(Replace, CaptureGroupOnTitlesKeepsEveryOtherFrame) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not installed";
    for (const char* title : {"01 - Intro", "02 - Outro", "Hidden"}) {
        Bytes frames = Text23("TIT2", title);
        Put(frames, Text23("TPE1", "01 - Band"));
        Put(frames, Apic23(3, "image/png", "", Bytes(20, 1)));
        put(std::string(title) + ".mp3",
            Mp3(Id3v2Tag(3, frames, 16), Id3v1Trailer({.title = title})));
    }
    const std::string first = dir.file("01 - Intro.mp3");
    const std::vector<std::string> before = MutagenFrames(first);
    const Bytes audio = AudioBytes(first);
    const Bytes untouched = ReadFileBytes(dir.file("Hidden.mp3"));
    load();
    const TextReplacer replacer("^(\\d+) - (.*)$", "\\2 (\\1)", {.regex = true});
    const TagOperation op = ReplaceOperation(ListId::v2, FieldSet::Of(TagField::title), replacer);
    const std::vector<FilePlan> plans = PlanTagOperation(cat, op, allRows(ListId::v2));
    ASSERT_EQ(plans.size(), 3u);
    ASSERT_EQ(plans[0].changes.size(), 1u);
    EXPECT_EQ(plans[0].changes[0].newValue, "Intro (01)");
    EXPECT_TRUE(plans[2].unchanged());
    RunTagOperation(ctx, op, allRows(ListId::v2));
    EXPECT_EQ(MutagenFrames(first), Edited(before, {"TIT2="}, {"TIT2=Intro (01)"}));
    EXPECT_EQ(cell(ListId::v2, "02 - Outro.mp3", colTitle), "Outro (02)");
    EXPECT_EQ(cell(ListId::v1, "01 - Intro.mp3", colTitle), "01 - Intro") << "the other tag stays";
    EXPECT_EQ(AudioBytes(first), audio);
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
    RunTagOperation(ctx, ReplaceOperation(ListId::v1, fields, TextReplacer("7", "8", {})),
                    allRows(ListId::v1));
    EXPECT_EQ(cell(ListId::v1, "a.mp3", colTrack), "8");
    EXPECT_EQ(cell(ListId::v1, "a.mp3", colGenre), "Rock");
    RunTagOperation(ctx, ReplaceOperation(ListId::v1, fields, TextReplacer("Rock", "Rocky", {})),
                    allRows(ListId::v1));
    EXPECT_EQ(status(ListId::v1, "b.mp3"), "ERROR: \"Rocky\" is not an ID3v1.1 genre");
    EXPECT_EQ(ReadFileBytes(dir.file("b.mp3")), b);
    EXPECT_EQ(ReadFileBytes(dir.file("c.mp3")), Mp3({})) << "no ID3v1.1 tag is made";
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
    const TextReplacer replacer("^take_(\\d)$", "song \\1", {.regex = true});
    const std::vector<FilePlan> plans =
        PlanReplaceInNames(cat, ListId::v1, allRows(ListId::v1), replacer);
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_TRUE(plans[0].unchanged()); // "song 2" itself
    EXPECT_EQ(plans[1].newPath, dir.file("song 1.mp3"));
    EXPECT_EQ(plans[2].skipReason, std::string(kTargetExists) + dir.file("song 2.mp3"));
    // The plan applied as a whole: the skipped entry fails with its reason, untouched.
    ApplyReplaceNamesPlan(ctx, ListId::v1, plans);
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{"song 1.mp3", "song 2.mp3", "take_2.mp3"}));
    EXPECT_EQ(ReadFileBytes(dir.file("song 2.mp3")), kept);
    EXPECT_EQ(status(ListId::v1, "take_2.mp3"),
              "ERROR: " + std::string(kTargetExists) + dir.file("song 2.mp3"));
    EXPECT_EQ(status(ListId::v1, "song 1.mp3"), "OK");
    // A name with a character no file name may hold is refused.
    const std::vector<FilePlan> bad =
        PlanReplaceInNames(cat, ListId::v1, allRows(ListId::v1), TextReplacer(" ", "/", {}));
    EXPECT_NE(bad[0].skipReason.find("holds a character no file name may hold"), std::string::npos);
}

} // namespace
} // namespace tavrin
