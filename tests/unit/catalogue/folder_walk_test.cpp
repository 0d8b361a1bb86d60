// SPDX-License-Identifier: GPL-3.0-or-later
// The load's folder walk leaves nothing out in silence: a tree deeper than PATH_MAX is listed
// and read whole, every folder that cannot be read is reported with its cause (in the status
// text and to the caller), and a folder moved away while the walk is deep inside it is
// reported, not skipped.
#include "catalogue/folder_scan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "mpeg/mpeg_audio_info.h"
#include "support/fault_injection.h"
#include "support/mp3_fixture.h"
#include "support/recorders.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;

Bytes titledMp3(const std::string& title) {
    return Mp3Builder()
        .raw(Id3v2Tag(3, Id3v2TextFrame("TIT2", title), 20))
        .frames(FrameSpec{}, 3)
        .build();
}

std::set<std::string> listedPaths(const TrackCatalogue& cat) {
    std::set<std::string> out;
    for (int i = 0; i < cat.count; ++i)
        out.insert(cat.refs[size_t(i)].path);
    return out;
}

TEST(FolderWalk, ATreeDeeperThanPathMaxIsListedAndReadWhole) {
    TempDir dir;
    // 80 folders of 60 characters: about 4,900 bytes of path, and deeper than the walk keeps
    // descriptors for (it gives them back far down and finds its way up through "..").
    std::vector<std::string> names;
    for (int i = 1; i <= 80; ++i)
        names.push_back("L" + std::to_string(100 + i) + std::string(56, 'x'));
    std::set<std::string> expected = {dir.file("top.mp3")};
    WriteFileBytes(dir.file("top.mp3"), titledMp3("top"));
    std::string at = dir.path();
    const std::string deepest = MakeFolderChain(dir.path(), names, [&](int level, int fd) {
        at += "/" + names[size_t(level - 1)];
        if (level == 1 || level == 40 || level == 70 || level == 80) {
            WriteFileAt(fd, "t.mp3", titledMp3("level " + std::to_string(level)));
            expected.insert(at + "/t.mp3");
        }
        if (level == 60) {
            // A second branch: the walk comes back up from one of the two to list the other.
            ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
            const int side = ::openat(fd, "side", O_RDONLY | O_DIRECTORY);
            ASSERT_GE(side, 0);
            WriteFileAt(side, "s.mp3", titledMp3("side"));
            ::close(side);
            expected.insert(at + "/side/s.mp3");
        }
    });
    ASSERT_GT(deepest.size(), size_t(PATH_MAX));

    TrackCatalogue cat;
    RecordingProgress progress;
    const std::vector<UnreadFolder> unread = LoadFolder(cat, dir.path(), true, {}, progress);
    EXPECT_TRUE(unread.empty());
    EXPECT_EQ(listedPaths(cat), expected);
    EXPECT_EQ(progress.lastStatus(), "Status: 6 Files");
    EXPECT_EQ(CountFiles(dir.path(), true), 6);
    for (int i = 0; i < cat.count; ++i) {
        const std::string& path = cat.refs[size_t(i)].path;
        SCOPED_TRACE(path.size());
        // Read through the folders, however long the path: the tag and the audio are there.
        EXPECT_EQ(statusText(cat.states[size_t(i)]), "");
        const size_t level =
            path.find("/t.mp3") == std::string::npos ? 0 : (path.size() - dir.path().size()) / 61;
        if (level > 0) {
            EXPECT_EQ(cat.v2Tags[size_t(i)].title, "level " + std::to_string(level));
        }
        EXPECT_EQ(MpegText(cat.mpeg[size_t(i)], MpegItem::invalid), "No");
    }

    // Without subfolders only the folder's own file.
    LoadFolder(cat, dir.path(), false, {}, progress);
    EXPECT_EQ(listedPaths(cat), std::set<std::string>{dir.file("top.mp3")});
}

TEST(FolderWalk, EveryFolderThatCannotBeReadIsReportedWithItsCause) {
    TempDir dir;
    for (const char* name : {"a.mp3", "open/b.mp3", "locked/c.mp3", "open/locked/d.mp3"}) {
        fs::create_directories(fs::path(dir.file(name)).parent_path());
        WriteFileBytes(dir.file(name), titledMp3(name));
    }
    struct Case {
        const char* what;
        std::string failing; // the folders whose path contains this cannot be opened
        bool recurse;
        std::set<std::string> listed;
        std::set<std::string> unread;
        std::string status; // empty: none set
    };
    const Case cases[] = {
        {"subfolders, two of them unreadable",
         "/locked",
         true,
         {"a.mp3", "open/b.mp3"},
         {"locked", "open/locked"},
         "Status: 2 Files; 2 folders could not be read"},
        {"one unreadable subfolder",
         "/open/locked",
         true,
         {"a.mp3", "open/b.mp3", "locked/c.mp3"},
         {"open/locked"},
         "Status: 3 Files; 1 folder could not be read"},
        {"without subfolders nothing is left out",
         "/locked",
         false,
         {"a.mp3"},
         {},
         "Status: 1 Files"},
        {"the folder itself",
         dir.path(),
         true,
         {},
         {""},
         "Status: 0 Files; 1 folder could not be read"},
        {"a folder that is not there", "/never/", true, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = c.failing == "/never/" ? dir.file("missing") : dir.path();
        TrackCatalogue cat;
        RecordingProgress progress;
        std::vector<UnreadFolder> unread;
        {
            ScopedFault fault(FailStep("opendir", EACCES, 0, c.failing));
            unread = LoadFolder(cat, folder, c.recurse, {}, progress);
        }
        std::set<std::string> listed;
        for (const std::string& p : listedPaths(cat))
            listed.insert(p.substr(dir.path().size() + 1));
        EXPECT_EQ(listed, c.listed);
        std::set<std::string> unreadNames;
        for (const UnreadFolder& f : unread) {
            unreadNames.insert(f.path == dir.path() ? "" : f.path.substr(dir.path().size() + 1));
            EXPECT_EQ(f.cause, "Permission denied");
            EXPECT_EQ(UnreadFolderText(f),
                      "cannot read folder \"" + f.path + "\": Permission denied");
        }
        EXPECT_EQ(unreadNames, c.unread);
        EXPECT_EQ(progress.lastStatus(), c.status);
    }

    // Named folders (the command line, a drop) report theirs too.
    TrackCatalogue cat;
    RecordingProgress progress;
    std::vector<UnreadFolder> unread;
    {
        ScopedFault fault(FailStep("opendir", EACCES, 0, "/locked"));
        unread =
            LoadPaths(cat, SortOutPaths({dir.file("open"), dir.file("a.mp3")}), true, {}, progress);
    }
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].path, dir.file("open/locked"));
    EXPECT_EQ(cat.count, 2);
    EXPECT_EQ(progress.lastStatus(), "Status: 2 Files; 1 folder could not be read");
}

TEST(FolderWalk, AFolderMovedWhileTheWalkIsDeepInsideItIsReportedNotSkipped) {
    TempDir dir;
    WriteFileBytes(dir.file("late.mp3"), titledMp3("late"));
    // Deep enough for the walk to have given back the descriptors of the folders above it.
    std::vector<std::string> names(52, "d");
    names.back() = "leaf";
    std::vector<std::string> levels; // the path of each level, 1-based
    levels.push_back(dir.path());
    MakeFolderChain(dir.path(), names, [&](int level, int fd) {
        levels.push_back(levels.back() + "/" + names[size_t(level - 1)]);
        if (level == 52)
            WriteFileAt(fd, "x.mp3", titledMp3("x"));
    });
    // When the walk opens the leaf, level 50 (with 51 and the leaf in it) moves to the top:
    // coming back up, the walk finds itself in another folder than the one it left.
    bool moved = false;
    ScopedFault fault([&](std::string_view step, const std::string& path) {
        if (step == "opendir" && path == levels[52] && !moved) {
            fs::rename(levels[50], dir.file("moved"));
            moved = true;
        }
        return 0;
    });
    TrackCatalogue cat;
    RecordingProgress progress;
    const std::vector<UnreadFolder> unread = LoadFolder(cat, dir.path(), true, {}, progress);
    ASSERT_TRUE(moved);
    // The folder the moved one was in comes first; the folders above it whose rest could not
    // be listed either follow; each one is an ancestor of it.
    ASSERT_FALSE(unread.empty());
    EXPECT_EQ(unread[0].path, levels[49]);
    for (const UnreadFolder& f : unread) {
        EXPECT_EQ(levels[49].rfind(f.path, 0), 0u) << f.path;
        EXPECT_EQ(f.cause, "it was moved while its files were listed");
    }
    // The walk goes on above them: the folder's own file is listed.
    EXPECT_EQ(listedPaths(cat).count(dir.file("late.mp3")), 1u);
    EXPECT_NE(progress.lastStatus().find(std::to_string(unread.size()) +
                                         (unread.size() == 1 ? " folder" : " folders") +
                                         " could not be read"),
              std::string::npos);
}

} // namespace
} // namespace tavrin
