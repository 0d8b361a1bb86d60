// The format parsers: valid formats and what they parse to, invalid ones with the exact
// sequence of messages the user sees.
#include <gtest/gtest.h>

#include "format/format_parser.h"
#include "support/recorders.h"

namespace tavrin {
namespace {

using test::RecordingNotifier;
using Strings = std::vector<std::string>;

const std::string kIllegalName =
    "a file or folder name can't contain any of the following \\/:*?<>|\"";
const std::string kIllegalFolder =
    "a file or folder name can't contain any of the following /:*?<>|\"";

TEST(PlaceholderTable, HoldsTheEightPlaceholdersCaseSensitively) {
    const auto& table = PlaceholderTable();
    EXPECT_EQ(table.size(), 8u);
    EXPECT_EQ(table.at("<Ignore>"), "0");
    EXPECT_EQ(table.at("<Genre>"), "7");
    EXPECT_EQ(PlaceholderCodeOf("<Track>"), phTrack);
    EXPECT_EQ(PlaceholderCodeOf("<artist>"), -1);
    EXPECT_EQ(PlaceholderCodeOf("<Current Folder>"), -1);
}

TEST(FormatParser, ValidFilenameFormats) {
    const struct {
        const char* text;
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
        ASSERT_TRUE(p.Parse()) << c.text;
        EXPECT_EQ(p.result.placeholders, c.placeholders) << c.text;
        EXPECT_EQ(p.result.separators, c.separators) << c.text;
        EXPECT_EQ(p.result.prefix, c.prefix) << c.text;
        EXPECT_EQ(p.result.suffix, c.suffix) << c.text;
        EXPECT_TRUE(p.result.literal.empty());
        EXPECT_TRUE(n.notices.empty()) << c.text;
    }
}

TEST(FormatParser, InvalidFilenameFormatsWithTheirMessages) {
    const struct {
        const char* text;
        Strings messages;
    } cases[] = {
        {"", {"Invalid Format"}},
        {"Music", {"Invalid Format"}},
        {"<Artist", {"Invalid Format"}},
        {"Artist> <Title", {"Invalid Format"}},
        {"<artist> - <title>", {"Invalid Format"}},
        {"<Current Folder>", {"Invalid Format"}},
        {"<Artist><Title>", {"A Null(empty) Separator has been used", "Invalid Format"}},
        {"<Artist> > <Title>", {kIllegalName, "Invalid Format"}},
        {"<Artist>/<Title>", {kIllegalName, "Invalid Format"}},
        {"a:b <Artist>", {kIllegalName, "Invalid Format"}},
        {"<Artist> - <Title>?", {kIllegalName, "Invalid Format"}},
        {"<Artist> - <Title> <", {kIllegalName, "Invalid Format"}},
        {"<Artist> - Title>", {"Invalid Format"}},
        {"<Artist> - <Nope>", {"Invalid Format"}},
    };
    for (const auto& c : cases) {
        RecordingNotifier n;
        CFormatParser p(c.text, n);
        EXPECT_FALSE(p.Parse()) << c.text;
        EXPECT_TRUE(p.result.placeholders.empty()) << c.text;
        EXPECT_TRUE(p.result.separators.empty()) << c.text;
        EXPECT_EQ(n.texts(), c.messages) << c.text;
        for (const auto& notice : n.notices)
            EXPECT_EQ(notice.kind, NoticeKind::error);
    }
}

TEST(FormatParser, CheckSeparatorAndIsPlaceholder) {
    RecordingNotifier n;
    CFormatParser p("", n);
    EXPECT_TRUE(p.CheckSeparator(" - "));
    EXPECT_FALSE(p.CheckSeparator(""));
    EXPECT_FALSE(p.CheckSeparator("a\\b"));
    EXPECT_EQ(n.texts(), (Strings{"A Null(empty) Separator has been used", kIllegalName}));
    EXPECT_TRUE(p.IsPlaceholder("<Comment>"));
    EXPECT_FALSE(p.IsPlaceholder("<Comment"));
}

struct Level {
    const char* literal;
    Strings placeholders;
    Strings separators;
    const char* prefix;
    const char* suffix;
};

TEST(DirectoryFormatParser, ValidDirectoryFormats) {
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

TEST(DirectoryFormatParser, InvalidDirectoryFormatsWithTheirMessages) {
    const struct {
        const char* text;
        Strings messages;
    } cases[] = {
        {"C:\\My:Music\\<Artist>", {kIllegalFolder}},
        {"/music/a*b/<Artist>/", {kIllegalFolder}},
        {"/music/\"x\"/<Artist>/", {kIllegalFolder}},
        {"/music/<Artist><Album>/", {"A Null(empty) Separator has been used", "Invalid Format"}},
        {"<Current Folder>/<artist>/", {"Invalid Format"}},
        {"/m/<Artist>/<Album>:<Year>/", {kIllegalName, "Invalid Format"}},
        {"/m/<Artist>/x<Album/", {"Invalid Format"}},
    };
    for (const auto& c : cases) {
        RecordingNotifier n;
        CDirectoryFormatParser p(c.text, n);
        EXPECT_FALSE(p.Parse()) << c.text;
        EXPECT_TRUE(p.result.levels.empty()) << c.text;
        EXPECT_EQ(n.texts(), c.messages) << c.text;
    }
}

TEST(DirectoryFormatParser, CheckLeadingPath) {
    RecordingNotifier n;
    CDirectoryFormatParser p("", n);
    EXPECT_TRUE(p.CheckLeadingPath(""));
    EXPECT_TRUE(p.CheckLeadingPath("C:/Music/"));
    EXPECT_TRUE(p.CheckLeadingPath("/music/"));
    EXPECT_FALSE(p.CheckLeadingPath("/a:b/"));
    EXPECT_FALSE(p.CheckLeadingPath("x|y"));
    EXPECT_EQ(n.texts(), (Strings{kIllegalFolder, kIllegalFolder}));
}

} // namespace
} // namespace tavrin
