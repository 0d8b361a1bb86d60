// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli on relative PATH arguments (made absolute before anything else) and a refused
// move of rename --dir-format.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class CliPaths : public CliTest {};

TEST_F(CliPaths, RelativePathsWorkAsAbsoluteOnes) {
    // Tagging from the folders of ".".
    const std::string a = put("Band/Record/a.mp3", Id3v1Spec{});
    ProcessResult r =
        run({"tag-from-name", "--dir-format", "<Current Folder>/<Artist>/<Album>/", "."},
            music + "/Band/Record");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + a + "\n");
    EXPECT_EQ(CId3v1File::ReadTag(a).artist, "Band");
    EXPECT_EQ(CId3v1File::ReadTag(a).album, "Record");

    // Export prints absolute FilePaths: "x/../", "./" and a trailing '/' are resolved, a
    // symbolic link given as PATH stays the link.
    fs::create_symlink(a, music + "/link.mp3");
    r = run({"export", "--columns", "8", "Band/../link.mp3", "./Band/Record/"}, music);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FilePath\"\r\n\"" + a + "\"\r\n\"" + music + "/link.mp3\"\r\n");

    // A move from a relative folder removes the folders it emptied.
    const std::string b = put("Band/Old/Older/b.mp3", Id3v1Spec{.artist = "Band"});
    r = run({"rename", "--dir-format", music + "/<Artist>/", "Older"}, music + "/Band/Old");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + music + "/Band/b.mp3\n");
    EXPECT_EQ(ListFolder(music + "/Band"), (Strings{"Record", "b.mp3"}));
}

TEST_F(CliPaths, RefusedMoveIsTheFilesStatusAndExitCode) {
    const std::string a = put("in/a.mp3", Id3v1Spec{.artist = "Band"});
    const std::string taken = put("Band/a.mp3", std::nullopt);
    const Bytes before = ReadFileBytes(a);
    ProcessResult r = run({"rename", "--dir-format", music + "/<Artist>/", music + "/in"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "ERROR: File exists\t" + a + "\n");
    EXPECT_EQ(ReadFileBytes(a), before);
    EXPECT_TRUE(fs::exists(taken));
}

} // namespace
} // namespace tavrin
