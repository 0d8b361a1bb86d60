// SPDX-License-Identifier: GPL-3.0-or-later
// The format parsers: valid formats and what they parse to, invalid ones with the one message
// the user sees.
#include <gtest/gtest.h>

#include "format/format_parser.h"
#include "support/recorders.h"

namespace tavrin {
namespace {

using test::RecordingNotifier;
using Strings = std::vector<std::string>;

// Both lists are matched word for word with find(), so a change to the wording in the parser must
// be made here too.
const std::string kIllegalName =
    "a file or folder name can't contain any of the following \\/:*?<>|\"";
// Differs from kIllegalName only by the missing backslash. In a directory format a backslash
// separates folders just as "/" does, so "C:\My:Music\" is quoted back as "C:/My:Music/" and no
// backslash is left to complain about.
const std::string kIllegalFolder =
    "a file or folder name can't contain any of the following /:*?<>|\"";

// The table maps each placeholder to its code as text ("7"), while PlaceholderCodeOf gives the
// code as a number, or -1 for text that is not a key. The lookup is exact, so "<artist>" gets -1.
TEST(PlaceholderTable, HoldsThePlaceholdersCaseSensitively) {
    const auto& table = PlaceholderTable();
    EXPECT_EQ(table.size(), 16u); // <Ignore>, the seven classic fields, eight added ones
    EXPECT_EQ(PlaceholderCodeOf("<Album Artist>"), 8);
    EXPECT_EQ(PlaceholderCodeOf("<Encoded By>"), 15);
    EXPECT_EQ(PlaceholderCodeOf("<URL>"), -1);
    EXPECT_EQ(table.at("<Ignore>"), "0");
    EXPECT_EQ(table.at("<Genre>"), "7");
    EXPECT_EQ(PlaceholderCodeOf("<Track>"), phTrack);
    EXPECT_EQ(PlaceholderCodeOf("<artist>"), -1);
    // Not a table entry although directory formats accept it: it marks where a path starts and
    // stands for no tag field.
    EXPECT_EQ(PlaceholderCodeOf("<Current Folder>"), -1);
}

TEST(FormatParser, ValidFilenameFormats) {
    const struct {
        const char* text;
        // There is one separator fewer than placeholders, because each one is the text between two
        // neighbours. "[<Year>] <Album>" gives prefix "[", placeholders <Year> and <Album>, and
        // the single separator "] ".
        Strings placeholders, separators;
        const char* prefix;
        const char* suffix;
    } cases[] = {
        {"<Artist>", {"<Artist>"}, {}, "", ""},
        {"<Artist> - <Title>", {"<Artist>", "<Title>"}, {" - "}, "", ""},
        {"Track <Track> - <Title>.live", {"<Track>", "<Title>"}, {" - "}, "Track ", ".live"},
        {"[<Year>] <Album>", {"<Year>", "<Album>"}, {"] "}, "[", ""},
        {"<Genre> (<Ignore>)", {"<Genre>", "<Ignore>"}, {" ("}, "", ")"},
        {"<Track>. <Artist> - <Album> {<Comment>}",
         {"<Track>", "<Artist>", "<Album>", "<Comment>"},
         {". ", " - ", " {"},
         "",
         "}"},
    };
    for (const auto& c : cases) {
        RecordingNotifier n;
        CFormatParser p(c.text, n);
        // A fatal check: after a failed parse the comparisons below would only add noise.
        ASSERT_TRUE(p.Parse()) << c.text;
        EXPECT_EQ(p.result.placeholders, c.placeholders) << c.text;
        EXPECT_EQ(p.result.separators, c.separators) << c.text;
        EXPECT_EQ(p.result.prefix, c.prefix) << c.text;
        EXPECT_EQ(p.result.suffix, c.suffix) << c.text;
        // A format with placeholders keeps its fixed text in prefix, separators and suffix. The
        // literal is filled for a directory level without placeholders, such as "Music".
        EXPECT_TRUE(p.result.literal.empty());
        EXPECT_TRUE(n.notices.empty()) << c.text;
    }
}

// An invalid format gives one message: "Invalid Format" with the format, then the part that is
// wrong; where a placeholder is at fault it ends with how placeholders are written.
struct InvalidCase {
    const char* text;
    const char* names; // the wrong part, as the message quotes it
    // Compared in both directions, so a hint shown where it does not belong fails the case as
    // well.
    bool hint;         // the message shows how placeholders are written
};

void expectOneMessage(const InvalidCase& c, const RecordingNotifier& n) {
    // Guards the access to notices[0] below. A fatal check in a helper leaves just the helper, so
    // the calling loop still goes on to its next case.
    ASSERT_EQ(n.notices.size(), 1u) << c.text;
    const std::string& m = n.notices[0].text;
    EXPECT_EQ(n.notices[0].kind, NoticeKind::error);
    // rfind with start position 0 can match only at the very beginning, so this tests that the
    // message starts with the format exactly as the user typed it.
    EXPECT_EQ(m.rfind("Invalid Format \"" + std::string(c.text) + "\": ", 0), 0u) << m;
    EXPECT_NE(m.find(c.names), std::string::npos) << c.text << " -> " << m;
    EXPECT_EQ(m.find(kPlaceholderHint) != std::string::npos, c.hint) << m;
}

TEST(FormatParser, InvalidFilenameFormatsGiveOneMessageNamingTheWrongPart) {
    // Several texts hold more than one fault, and the expected message fixes which one is
    // reported. "Artist> <Title" has a stray ">" and an unclosed "<", and the unclosed one is
    // named. "<artist> - <title>" has two unknown names, and the first is named.
    const InvalidCase cases[] = {
        {"", "the format is empty", true},
        {"Music", "holds no placeholder", true},
        {"<Artist", "\"<Artist\" has no closing \">\"", true},
        {"Artist> <Title", "\"<Title\" has no closing \">\"", true},
        {"<artist> - <title>", "\"<artist>\" is not a placeholder; did you mean <Artist>?", true},
        {"<Current Folder>", "\"<Current Folder>\" can only start a directory format", true},
        {"<Artist><Title>", "nothing separates <Artist> and <Title>", false},
        {"<Artist> - <Title><Album>", "nothing separates <Title> and <Album>", false},
        {"<Artist> > <Title>", "the separator \" > \" holds a stray \">\"", true},
        {"<Artist>/<Title>", "the separator \"/\" holds \"/\"", false},
        {"a:b <Artist>", "the text before the first placeholder \"a:b \" holds \":\"", false},
        {"<Artist> - <Title>?", "the text after the last placeholder \"?\" holds \"?\"", false},
        {"<Artist> - <Title> <", "the text after the last placeholder \" <\" holds a stray \"<\"",
         true},
        {"<Artist> - Title>", "\" - Title>\" has a \">\" without its \"<\"", true},
        {"<Artist> - <Nope>", "\"<Nope>\" is not a placeholder.", true},
    };
    for (const auto& c : cases) {
        // A new notifier for each case, so the count of one message belongs to this format alone.
        RecordingNotifier n;
        CFormatParser p(c.text, n);
        EXPECT_FALSE(p.Parse()) << c.text;
        // A refused format must leave no half-filled result: in "<Artist> - <Nope>" the first
        // placeholder is valid, yet it must not stay in the list.
        EXPECT_TRUE(p.result.placeholders.empty()) << c.text;
        EXPECT_TRUE(p.result.separators.empty()) << c.text;
        expectOneMessage(c, n);
    }
    // The illegal-character message lists what a name can't hold.
    RecordingNotifier n;
    EXPECT_FALSE(CFormatParser("<Artist>/<Title>", n).Parse());
    // at() throws when no message was recorded, which gtest reports as a failure instead of
    // reading past the end.
    EXPECT_NE(n.texts().at(0).find(kIllegalName), std::string::npos);
}

TEST(FormatParser, CheckSeparatorAndIsPlaceholder) {
    RecordingNotifier n;
    // Parse() is not called here: both checks work on the text passed to them, not on the format
    // given to the constructor.
    CFormatParser p("<Artist>", n);
    EXPECT_TRUE(p.CheckSeparator(" - "));
    EXPECT_FALSE(p.CheckSeparator(""));
    EXPECT_FALSE(p.CheckSeparator("a\\b"));
    // Two messages for three calls: each refusal reports once and the accepted " - " reports
    // nothing. The count must hold before the two entries are read.
    ASSERT_EQ(n.texts().size(), 2u);
    EXPECT_NE(n.texts()[0].find("the separator is empty"), std::string::npos);
    // After C++ escapes the separator is a\b, so the message quotes a single backslash and then
    // gives the full list of forbidden characters.
    EXPECT_NE(n.texts()[1].find("the separator \"a\\b\" holds \"\\\": " + kIllegalName),
              std::string::npos)
        << n.texts()[1];
    EXPECT_TRUE(p.IsPlaceholder("<Comment>"));
    // Without the closing ">" the text is no placeholder, even though the name inside is a known
    // one.
    EXPECT_FALSE(p.IsPlaceholder("<Comment"));
}

// What one folder level should parse to. In the cases below it is either a literal with everything
// else empty, or placeholders with an empty literal.
struct Level {
    const char* literal;
    Strings placeholders;
    Strings separators;
    const char* prefix;
    const char* suffix;
};

TEST(DirectoryFormatParser, ValidDirectoryFormats) {
    // The root is the fixed path before the first placeholder level, written with "/" and ending
    // in one. A relative format gets "<Current Folder>/" as root and its fixed folders become
    // levels, so "Music\<Artist>\" has two levels, but "D:\Sorted\" has none. Doubled slashes make
    // no empty level, and a <Current Folder> after an absolute path is dropped.
    const struct {
        const char* text;
        const char* root;
        std::vector<Level> levels;
    } cases[] = {
        {"<Current Folder>/<Artist>/<Album>/",
         "<Current Folder>/",
         {{"", {"<Artist>"}, {}, "", ""}, {"", {"<Album>"}, {}, "", ""}}},
        {"<Current Folder>\\<Artist>\\<Album>\\",
         "<Current Folder>/",
         {{"", {"<Artist>"}, {}, "", ""}, {"", {"<Album>"}, {}, "", ""}}},
        {"/sorted/<Artist>/[<Year>] <Album>",
         "/sorted/",
         {{"", {"<Artist>"}, {}, "", ""}, {"", {"<Year>", "<Album>"}, {"] "}, "[", ""}}},
        {"D:\\Sorted\\<Artist>\\[<Year>] <Album>",
         "D:/Sorted/",
         {{"", {"<Artist>"}, {}, "", ""}, {"", {"<Year>", "<Album>"}, {"] "}, "[", ""}}},
        {"Music\\<Artist>\\",
         "<Current Folder>/",
         {{"Music", {}, {}, "", ""}, {"", {"<Artist>"}, {}, "", ""}}},
        {"D:\\Sorted\\", "D:/Sorted/", {}},
        {"/music/sorted///", "/music/sorted/", {}},
        {"", "<Current Folder>/", {}},
        {"C:\\Music\\<Current Folder>\\<Artist>\\", "C:/Music/", {{"", {"<Artist>"}, {}, "", ""}}},
        {"/m/<Genre>//Collection/<Artist> (<Year>)",
         "/m/",
         {{"", {"<Genre>"}, {}, "", ""},
          {"Collection", {}, {}, "", ""},
          {"", {"<Artist>", "<Year>"}, {" ("}, "", ")"}}},
        {"/<Artist>/", "/", {{"", {"<Artist>"}, {}, "", ""}}},
        {"/music\\mixed/<Album>", "/music/mixed/", {{"", {"<Album>"}, {}, "", ""}}},
    };
    for (const auto& c : cases) {
        RecordingNotifier n;
        CDirectoryFormatParser p(c.text, n);
        ASSERT_TRUE(p.Parse()) << c.text;
        EXPECT_TRUE(n.notices.empty()) << c.text;
        EXPECT_EQ(p.result.root, c.root) << c.text;
        // Must be fatal: the loop below indexes both lists with the same i.
        ASSERT_EQ(p.result.levels.size(), c.levels.size()) << c.text;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            const CFormatPattern& got = p.result.levels[i];
            EXPECT_EQ(got.literal, c.levels[i].literal) << c.text << " level " << i;
            EXPECT_EQ(got.placeholders, c.levels[i].placeholders) << c.text << " level " << i;
            EXPECT_EQ(got.separators, c.levels[i].separators) << c.text << " level " << i;
            EXPECT_EQ(got.prefix, c.levels[i].prefix) << c.text << " level " << i;
            EXPECT_EQ(got.suffix, c.levels[i].suffix) << c.text << " level " << i;
        }
    }
}

TEST(DirectoryFormatParser, InvalidDirectoryFormatsGiveOneMessageNamingTheWrongPart) {
    // The message opens with the format as typed but quotes the folder with its slashes converted.
    // For "C:\My:Music\<Artist>" the colon after the drive letter is accepted and the second one
    // is the fault.
    const InvalidCase cases[] = {
        {"C:\\My:Music\\<Artist>", "the folder \"C:/My:Music/\" holds \":\"", false},
        {"/music/a*b/<Artist>/", "the folder \"/music/a*b/\" holds \"*\"", false},
        {"/music/\"x\"/<Artist>/", "holds \"\"\"", false},
        {"/music/<Artist><Album>/",
         "in the folder level \"<Artist><Album>\", nothing separates <Artist> and <Album>", false},
        {"<Current Folder>/<artist>/", "\"<artist>\" is not a placeholder; did you mean <Artist>?",
         true},
        {"/m/<Artist>/<Album>:<Year>/", "the separator \":\" holds \":\"", false},
        {"/m/<Artist>/x<Album/", "\"<Album\" has no closing \">\"", true},
    };
    for (const auto& c : cases) {
        RecordingNotifier n;
        CDirectoryFormatParser p(c.text, n);
        EXPECT_FALSE(p.Parse()) << c.text;
        // Levels parsed before the faulty one are dropped too: in "/m/<Artist>/x<Album/" the level
        // <Artist> is valid, but the list must be empty.
        EXPECT_TRUE(p.result.levels.empty()) << c.text;
        expectOneMessage(c, n);
    }
}

TEST(DirectoryFormatParser, CheckLeadingPath) {
    RecordingNotifier n;
    // The empty format is a placeholder value, since CheckLeadingPath looks at its argument.
    CDirectoryFormatParser p("", n);
    EXPECT_TRUE(p.CheckLeadingPath(""));
    // A colon is allowed as part of a drive at the start. The same character inside "/a:b/" is
    // refused below.
    EXPECT_TRUE(p.CheckLeadingPath("C:/Music/"));
    EXPECT_TRUE(p.CheckLeadingPath("/music/"));
    EXPECT_FALSE(p.CheckLeadingPath("/a:b/"));
    EXPECT_FALSE(p.CheckLeadingPath("x|y"));
    // The three accepted paths, the empty one included, must add no message, so just the two
    // refusals are counted.
    ASSERT_EQ(n.texts().size(), 2u);
    EXPECT_NE(n.texts()[0].find("the folder \"/a:b/\" holds \":\": " + kIllegalFolder),
              std::string::npos);
    EXPECT_NE(n.texts()[1].find("the folder \"x|y\" holds \"|\""), std::string::npos);
}

} // namespace
} // namespace tavrin
