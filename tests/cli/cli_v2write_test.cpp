// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli changes only what was asked: copy from a tag that is not there, case correction
// of files without a trailer, and the artist written from file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// Checks that commands change the fields they were asked to change and nothing else. put() writes
// a file from given bytes and returns its path, which serves both as an argument and in the
// expected output. Where a command must leave a file alone, the tests compare its bytes with those
// written; where it must change one, they list the frames with Mutagen, a reader independent of
// this program. ArtistFrames() supplies the tag for both kinds of test.
class CliV2Write : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = dir.file("setup.ini");
        WriteFileText(settings, "[Preferences]\n");
        music = dir.mkdir("music");
    }
    std::string put(const std::string& name, const Bytes& bytes) {
        const std::string path = music + "/" + name;
        WriteFileBytes(path, bytes);
        return path;
    }
    ProcessResult run(std::vector<std::string> args) {
        // The settings file comes before the command, so the run uses this file and not the user's
        // own preferences.
        std::vector<std::string> argv{TavrinCliPath(), "--settings", settings};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    }
    TempDir dir;
    std::string settings, music;
};

// An ID3v2.3 tag with the artist beside three related frames that a careless write could touch.
// The values are all in lower case, so a case correction shows.
Bytes ArtistFrames() {
    Bytes frames = Text23("TIT2", "old song");
    Put(frames, Text23("TPE1", "old artist"));
    Put(frames, Text23("TPE2", "album artist"));
    Put(frames, Text23("TPE3", "conductor"));
    Put(frames, Text23("TCOM", "composer"));
    return Id3v2Tag(3, frames, 64);
}

TEST_F(CliV2Write, CopyFromAMissingTagLeavesTheFileAndFails) {
    const Bytes noTrailer = Mp3(ArtistFrames());
    const Bytes noV2 = Mp3({}, Id3v1Trailer({.title = "v1 title"}));
    const std::string a = put("a.mp3", noTrailer);
    // Copying to ID3v2 reads from the ID3v1 trailer, which this file lacks.
    ProcessResult r = run({"copy", "--to", "v2", a});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out, "ERROR: The file has no ID3v1.1 tag\t" + a + "\n");
    EXPECT_EQ(ReadFileBytes(a), noTrailer);

    // The opposite direction: only a trailer, so there is no ID3v2 tag to read from.
    const std::string b = put("b.mp3", noV2);
    r = run({"copy", "--to", "v1", b});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out, "ERROR: The file has no ID3v2.x tag\t" + b + "\n");
    EXPECT_EQ(ReadFileBytes(b), noV2);
}

TEST_F(CliV2Write, CaseOnTheId3v1ListLeavesFilesWithoutTrailerAlone) {
    const Bytes untagged = Mp3(ArtistFrames());
    const std::string a = put("a.mp3", untagged);
    const std::string b = put("b.mp3", Mp3({}));
    ProcessResult r = run({"case", "--list", "v1", music});
    // Nothing to correct counts as success here, unlike the copy above, where a missing source tag
    // is an error.
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + a + "\nOK\t" + b + "\n");
    // The lower case ID3v2 values would differ if the command had gone beyond the list it was
    // given.
    EXPECT_EQ(ReadFileBytes(a), untagged);
    EXPECT_EQ(ReadFileBytes(b), Mp3({}));
}

TEST_F(CliV2Write, ArtistWritesKeepAlbumArtistConductorAndComposer) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    const std::string a = put("new artist - new song.mp3", Mp3(ArtistFrames()));
    ProcessResult r =
        run({"tag-from-name", "--list", "v2", "--format", "<Artist> - <Title>", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> want = {"VERSION=2.3.0",   "TCOM=composer",     "TIT2=new song",
                                     "TPE1=new artist", "TPE2=album artist", "TPE3=conductor"};
    EXPECT_EQ(MutagenFrames(a), want);

    r = run({"case", "--list", "v2", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    want = {"VERSION=2.3.0",   "TCOM=composer",     "TIT2=New Song",
            "TPE1=New Artist", "TPE2=album artist", "TPE3=conductor"};
    EXPECT_EQ(MutagenFrames(a), want);

    r = run({"write", "--list", "v2", "--artist", "Someone", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    want = {"VERSION=2.3.0", "TCOM=composer",     "TIT2=New Song",
            "TPE1=Someone",  "TPE2=album artist", "TPE3=conductor"};
    EXPECT_EQ(MutagenFrames(a), want);
}

} // namespace
} // namespace tavrin
