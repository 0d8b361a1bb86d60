// SPDX-License-Identifier: GPL-3.0-or-later
// Files and folders named together are loaded into one list (tavrin-cli's PATH arguments, a
// drop onto the window): the order named, each file once, the skipped names, the errors
// before anything changes, and the stop flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/folder_scan.h"
#include "support/mp3_fixture.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

class LoadPathsTest : public ::testing::Test {
  protected:
    TempDir dir;
    TrackCatalogue cat;
    RecordingProgress progress;

    void SetUp() override {
        for (const char* name : {"one/a.mp3", "one/deep/b.mp3", "two/c.mp3", "loose.mp3"}) {
            std::filesystem::create_directories(
                std::filesystem::path(dir.file(name)).parent_path());
            Mp3Builder().frames(FrameSpec{}, 3).writeTo(dir.file(name));
        }
        WriteFileText(dir.file("notes.txt"), "not music");
    }
    std::vector<std::string> loaded() const {
        std::vector<std::string> out;
        for (int row : cat.rows(ListId::v1))
            out.push_back(cat.refs[size_t(row)].path.substr(dir.path().size() + 1));
        return out;
    }
    std::vector<std::string> paths(const std::vector<std::string>& names) const {
        std::vector<std::string> out;
        for (const std::string& n : names)
            out.push_back(dir.file(n));
        return out;
    }
};

TEST_F(LoadPathsTest, NamedFilesAndFoldersMakeOneList) {
    struct Case {
        const char* what;
        std::vector<std::string> named;
        bool recurse;
        std::vector<std::string> loaded; // in the order read (the rows are not sorted)
        std::vector<std::string> skipped;
    };
    const Case cases[] = {
        {"a folder", {"one"}, false, {"one/a.mp3"}, {}},
        {"a folder with subfolders", {"one"}, true, {"one/a.mp3", "one/deep/b.mp3"}, {}},
        {"in the order named",
         {"loose.mp3", "two", "one"},
         false,
         {"loose.mp3", "two/c.mp3", "one/a.mp3"},
         {}},
        {"a file inside a named folder, a folder named twice: each file once",
         {"two/c.mp3", "two", "two"},
         false,
         {"two/c.mp3"},
         {}},
        {"a file that is not an MP3 is skipped",
         {"notes.txt", "loose.mp3"},
         false,
         {"loose.mp3"},
         {"notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NamedPaths named = SortOutPaths(paths(c.named));
        EXPECT_EQ(named.skipped, paths(c.skipped));
        LoadPaths(cat, named, c.recurse, ScanHooks{}, progress);
        std::vector<std::string> got = loaded();
        if (c.recurse) // a folder's files and subfolders come in the order the folder lists them
            std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.loaded);
        EXPECT_EQ(cat.count, static_cast<int>(c.loaded.size()));
        EXPECT_EQ(cat.rowCount(ListId::v2), cat.count);
        EXPECT_EQ(progress.statusTexts.back(),
                  "Status: " + std::to_string(c.loaded.size()) + " Files");
        for (int row = 0; row < cat.count; ++row) // found by path: the index follows the list
            EXPECT_EQ(FindRowByPath(cat, ListId::v1, cat.refOfRow(ListId::v1, row).path), row);
    }
}

TEST_F(LoadPathsTest, APathThatCannotBeReadIsNamedBeforeAnythingChanges) {
    LoadPaths(cat, SortOutPaths(paths({"two"})), false, ScanHooks{}, progress);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {dir.file("missing.mp3"),
         "cannot read \"" + dir.file("missing.mp3") + "\": No such file or directory"},
        {dir.file("missing"),
         "cannot read \"" + dir.file("missing") + "\": No such file or directory"},
    };
    for (const Case& c : cases) {
        try {
            SortOutPaths({dir.file("one"), c.path});
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const UnreadablePath& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(loaded(), (std::vector<std::string>{"two/c.mp3"}));
}

TEST_F(LoadPathsTest, TheStopFlagEndsTheLoad) {
    bool stop = false;
    ScanHooks hooks;
    hooks.stopRequested = &stop;
    hooks.perEntry = [&] { stop = cat.count >= 1; }; // once the first file named is read
    LoadPaths(cat, SortOutPaths(paths({"loose.mp3", "two", "one"})), false, hooks, progress);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"loose.mp3"}));
}

} // namespace
} // namespace tavrin
