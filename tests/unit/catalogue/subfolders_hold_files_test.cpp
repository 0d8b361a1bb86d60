// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the subfolders of a folder that holds no MP3 file hold one: found deep down, not
// found among other files, and given up on in a folder too wide to look through.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/folder_scan.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

TEST(SubfoldersHoldFiles, FindsAFileDeepDownAndGivesUpOnAWideTree) {
    TempDir dir;
    const std::string root = dir.mkdir("root");
    const std::string deep = root + "/Artist/Album/CD1/a/b/c/d/e/f/g";
    std::filesystem::create_directories(deep);
    for (int i = 0; i < 40; ++i)
        std::filesystem::create_directories(root + "/other " + std::to_string(i));
    WriteFileText(root + "/cover.jpg", "not audio");
    WriteFileText(root + "/Artist/notes.txt", "text");
    EXPECT_FALSE(SubfoldersHoldFiles(root, ScanHooks{}));
    WriteFileText(deep + "/01 Song.MP3", "");
    EXPECT_TRUE(SubfoldersHoldFiles(root, ScanHooks{}));
    // A tree larger than the look allows (the file is ten folders down): no answer, rather
    // than a walk over the whole disk.
    EXPECT_FALSE(SubfoldersHoldFiles(root, ScanHooks{}, 5));
    // A stop ends the look too.
    const bool stop = true;
    ScanHooks hooks;
    hooks.stopRequested = &stop;
    EXPECT_FALSE(SubfoldersHoldFiles(root, hooks));
}

} // namespace
} // namespace tavrin
