// SPDX-License-Identifier: GPL-3.0-or-later
// The path and ASCII words every layer shares: the parts of a path at its edges, joining,
// "is inside", making folders, and ASCII letter case that leaves every other byte alone.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

TEST(PathParts, EdgeCases) {
    const struct {
        const char* path;
        const char* parentPath;
        const char* parentFolder;
        const char* folderPrefix;
        const char* baseName;
    } cases[] = {
        {"/a/b", "/a", "/a", "/a/", "b"},
        {"/a", "/", "/", "/", "a"},
        {"/", "", "/", "/", ""},
        {"a/b", "a", "a", "a/", "b"},
        {"a", "", ".", "", "a"},
        {"", "", ".", "", ""},
        {"/a/b/", "/a/b", "/a/b", "/a/b/", ""},
        {"/a b/.c.mp3", "/a b", "/a b", "/a b/", ".c.mp3"},
        {"./x", ".", ".", "./", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParentPath(c.path), c.parentPath) << c.path;
        EXPECT_EQ(ParentFolder(c.path), c.parentFolder) << c.path;
        EXPECT_EQ(FolderPrefix(c.path), c.folderPrefix) << c.path;
        EXPECT_EQ(FolderPrefixView(c.path), c.folderPrefix) << c.path;
        EXPECT_EQ(BaseName(c.path), c.baseName) << c.path;
        // The folder to open is the one std::filesystem names (the current folder for none),
        // as the file layer had it.
        const std::string fs = std::filesystem::path(c.path).parent_path().string();
        EXPECT_EQ(ParentFolder(c.path), fs.empty() ? "." : fs) << c.path;
        EXPECT_EQ(BaseName(c.path), std::filesystem::path(c.path).filename().string()) << c.path;
        // The prefix and the name put together give the path back.
        EXPECT_EQ(FolderPrefix(c.path) + BaseName(c.path), c.path) << c.path;
    }
}

TEST(PathParts, WalkingUpEndsAtTheEmptyPath) {
    for (const char* start : {"/x/y/z.mp3", "x/y/z.mp3"}) {
        int steps = 0;
        for (std::string dir = ParentPath(start); !dir.empty(); dir = ParentPath(dir))
            ASSERT_LT(++steps, 10) << start;
        EXPECT_EQ(steps, start[0] == '/' ? 3 : 2) << start; // "/x/y", "/x", "/" | "x/y", "x"
    }
}

TEST(PathParts, JoinAndInside) {
    const struct {
        const char* folder;
        const char* name;
        const char* joined;
    } joins[] = {
        {"/a", "b.mp3", "/a/b.mp3"},
        {"/a/", "b.mp3", "/a/b.mp3"},
        {"/", "b", "/b"},
        {"", "b", "b"},
        {"a", "", "a/"},
    };
    for (const auto& j : joins)
        EXPECT_EQ(JoinPath(j.folder, j.name), j.joined) << j.folder << " + " << j.name;

    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } inside[] = {
        {"/a/b", "/a", true},  {"/a", "/a", true},  {"/ab", "/a", false},
        {"/a", "/a/b", false}, {"/a", "/", true},   {"a", "/", false},
        {"a/b", "a", true},    {"/a/b", "", false}, {"", "", true},
    };
    for (const auto& i : inside)
        EXPECT_EQ(IsSameOrInside(i.path, i.folder), i.inside) << i.path << " in " << i.folder;
}

TEST(MakeFolders, MakesTheMissingFoldersWithTheModeAndNamesWhereItFailed) {
    test::TempDir dir;
    const mode_t mask = ::umask(0);
    ::umask(mask);

    const std::string deep = dir.file("a/b/c");
    std::string failedAt = "untouched";
    EXPECT_EQ(MakeFolders(deep, 0750, &failedAt), 0);
    EXPECT_EQ(failedAt, "untouched");
    for (const std::string& made : {dir.file("a"), dir.file("a/b"), deep}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
        EXPECT_EQ(st.st_mode & 0777, 0750 & ~mask) << made;
    }
    EXPECT_EQ(MakeFolders(deep, 0700), 0); // there already
    EXPECT_EQ(MakeFolders("", 0700), 0);

    test::WriteFileText(dir.file("file"), "x");
    EXPECT_EQ(MakeFolders(dir.file("file/sub/deeper"), 0700, &failedAt), ENOTDIR);
    EXPECT_EQ(failedAt, dir.file("file"));
    EXPECT_EQ(MakeFolders(dir.file("file"), 0700, &failedAt), ENOTDIR);
    EXPECT_FALSE(std::filesystem::exists(dir.file("file/sub")));
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(AsciiLowered("MiXeD.MP3"), "mixed.mp3");
    EXPECT_EQ(AsciiUppered("windows-1252"), "WINDOWS-1252");
    // UTF-8 and single-byte letters keep their bytes ("ÄÖ" in UTF-8, then 0xC4 alone).
    EXPECT_EQ(AsciiLowered("\xC3\x84\xC3\x96Z\xC4"), "\xC3\x84\xC3\x96z\xC4");
    EXPECT_EQ(AsciiUppered("\xC3\xA4q"), "\xC3\xA4Q");

    const struct {
        const char* a;
        const char* b;
        bool same;
    } pairs[] = {
        {"Genre", "gENRE", true},        {"Genre", "Genres", false},   {"", "", true},
        {"\xC3\x84", "\xC3\xA4", false}, {"[ID3v2]", "[id3V2]", true}, {"@", "`", false},
    };
    for (const auto& p : pairs)
        EXPECT_EQ(EqualsIgnoringAsciiCase(p.a, p.b), p.same) << p.a << " / " << p.b;

    EXPECT_TRUE(EndsWithIgnoringAsciiCase("Song.MP3", ".mp3"));
    EXPECT_FALSE(EndsWithIgnoringAsciiCase("mp3", ".mp3"));
    EXPECT_TRUE(IsAsciiDigits("0123456789"));
    EXPECT_FALSE(IsAsciiDigits(""));
    EXPECT_FALSE(IsAsciiDigits("12a"));
    EXPECT_FALSE(IsAsciiDigits(" 1"));
}

} // namespace
} // namespace tavrin
