// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli number and playlist: tracks numbered per folder with totals and padding (read back
// by mutagen, the other frames and the audio unchanged), the ID3v1.1 byte limit refused before
// anything is written, the dry run; the exact bytes of a playlist, absolute and relative.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "cli/cli_fixture.h"
#include "support/mutagen.h"
#include "tags/id3v1_file.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

// Checks track numbering and playlists on files spread over several folders. The helper writes
// each file with an ID3v2 tag, an ID3v1 tag and generated audio frames, and returns its path for
// the expected output. The numbering tests compare both tags and the audio after each run, and the
// second one builds on the numbers left by its earlier commands. The playlist test compares the
// whole text of the written list.
class CliNumber : public CliTest {
  protected:
    std::string put2(const std::string& name, const std::string& title, int frames = 4,
                     std::optional<uint32_t> xingFrames = std::nullopt,
                     const std::string& artist = "Band") {
        const std::string path = music + "/" + name;
        // Names such as "a/b/two.mp3" contain folders, which must exist before the file can be
        // written.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Bytes tagFrames = Text23("TIT2", title);
        // An empty artist leaves TPE1 out altogether; the playlist test needs such files to see
        // how an entry without an artist is written.
        if (!artist.empty())
            Put(tagFrames, Text23("TPE1", artist));
        // Both tags start at track 9, so a number that was replaced, or rightly left alone, can be
        // recognised.
        Put(tagFrames, Text23("TRCK", "9"));
        // Numbering has no reason to touch a comment, so finding it later shows that other frames
        // were kept.
        Put(tagFrames, LangText23("COMM", "eng", "", "keep me"));
        Mp3Builder b;
        b.raw(Id3v2Tag(3, tagFrames, 64));
        if (xingFrames)
            b.frames(FrameSpec{}, frames, XingSpec{.frames = *xingFrames, .bytes = 0, .flags = 1});
        else
            b.frames(FrameSpec{}, frames);
        b.id3v1({.title = title, .track = 9});
        b.writeTo(path);
        return path;
    }
};

TEST_F(CliNumber, PerFolderWithTotalAndWidthRestartsInEachFolder) {
    std::vector<std::string> one, two;
    for (const char* n : {"e", "a", "c", "b", "d"}) // file name order, not creation order
        one.push_back(put2(std::string("one/") + n + ".mp3", n));
    for (const char* n : {"z", "y", "x"})
        two.push_back(put2(std::string("two/") + n + ".mp3", n));
    std::vector<Bytes> audio;
    const std::vector<std::string> all = {
        music + "/one/a.mp3", music + "/one/b.mp3", music + "/one/c.mp3", music + "/one/d.mp3",
        music + "/one/e.mp3", music + "/two/x.mp3", music + "/two/y.mp3", music + "/two/z.mp3"};
    for (const std::string& p : all)
        audio.push_back(AudioBytes(p));

    ProcessResult r =
        run({"number", "--per-folder", "--total", "--width", "2", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::string expectedOut;
    for (const std::string& p : all)
        expectedOut += "OK\t" + p + "\n";
    EXPECT_EQ(r.out, expectedOut);
    for (size_t k = 0; k < all.size(); ++k)
        EXPECT_EQ(AudioBytes(all[k]), audio[k]) << all[k];

    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen is not installed";
    ProcessResult m = RunPython("import sys\nfrom mutagen.id3 import ID3\n"
                                "for p in sys.argv[1:]:\n"
                                "    t = ID3(p)\n"
                                "    print(t['TRCK'].text[0], t['TIT2'].text[0],"
                                " t['TPE1'].text[0], t.getall('COMM')[0].text[0],"
                                " len(t.getall('TRCK')), sep='|')\n",
                                all);
    EXPECT_EQ(m.out, "01/05|a|Band|keep me|1\n02/05|b|Band|keep me|1\n03/05|c|Band|keep me|1\n"
                     "04/05|d|Band|keep me|1\n05/05|e|Band|keep me|1\n"
                     "01/03|x|Band|keep me|1\n02/03|y|Band|keep me|1\n03/03|z|Band|keep me|1\n")
        << m.err;
}

TEST_F(CliNumber, OneSequenceAcrossFoldersAndTheId3v1Byte) {
    const std::string a = put2("one/a.mp3", "a");
    const std::string b = put2("one/b.mp3", "b");
    const std::string c = put2("two/c.mp3", "c");

    // Without --per-folder one count runs on through the folders: a gets 7, b gets 8 and c, in the
    // next folder, gets 9.
    ProcessResult r = run({"number", "--start", "7", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadId3v2Fields(a, false).track, "7");
    EXPECT_EQ(ReadId3v2Fields(c, false).track, "9");

    r = run({"number", "--list", "v1", "--start", "254", "--total", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 2) << r.err; // 254, 255, 256: the last does not fit a byte
    EXPECT_NE(r.err.find("track 256 does not fit"), std::string::npos) << r.err;
    // 254 would have fitted this first file, yet it still has its old 9: the whole range is
    // checked before the first write.
    EXPECT_EQ(CId3v1File::ReadTag(a).track, "9");

    // One lower is the highest start that works for three files: 253, 254 and 255. The total has
    // no place in the ID3v1 byte, so the tracks read back as plain numbers.
    r = run({"number", "--list", "v1", "--start", "253", "--total", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(CId3v1File::ReadTag(a).track, "253");
    EXPECT_EQ(CId3v1File::ReadTag(c).track, "255");
    EXPECT_EQ(ReadId3v2Fields(b, false).track, "8"); // the other tag keeps its track

    // With no --list the ID3v2 tag is meant. The old values are the 7, 8 and 9 from the first
    // command, and the new ones carry the total of all three files.
    r = run({"number", "--dry-run", "--total", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "SET\t" + a + "\tID3v2 Track\t7\t1/3\n" + "SET\t" + b +
                         "\tID3v2 Track\t8\t2/3\n" + "SET\t" + c + "\tID3v2 Track\t9\t3/3\n");

    r = run({"number", "--width", "12", music});
    EXPECT_EQ(r.exitStatus, 2);
}

TEST_F(CliNumber, PlaylistBytesAbsoluteAndRelative) {
    // 2400 and 1200 frames of 417 bytes at 128 kbps: 62.5 and 31.3 seconds; 4 frames: 0.
    const std::string a = put2("a/one.mp3", "Song One", 2400);
    const std::string b = put2("a/b/two.mp3", "Song Two", 1200, std::nullopt, "");
    const std::string c = put2("c/Ünïcode three.mp3", "", 4, std::nullopt, "");
    const std::string list = music + "/a/list.m3u8";

    ProcessResult r = run({"playlist", "--output", list, "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFileText(list), "#EXTM3U\n"
                                  "#EXTINF:62,Band - Song One\n" +
                                      a +
                                      "\n"
                                      "#EXTINF:31,Song Two\n" +
                                      b +
                                      "\n"
                                      "#EXTINF:0,Ünïcode three\n" +
                                      c + "\n");

    // Relative to the playlist's folder, given as a relative path from another folder.
    r = run({"playlist", "--relative", "--output", "a/list.m3u8", "--recurse", "."}, music);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFileText(list), "#EXTM3U\n"
                                  "#EXTINF:62,Band - Song One\none.mp3\n"
                                  "#EXTINF:31,Song Two\nb/two.mp3\n"
                                  "#EXTINF:0,Ünïcode three\n../c/Ünïcode three.mp3\n");

    // --filter, and a symbolic link at the output is refused, never written through.
    const std::string target = dir.file("target.m3u8");
    WriteFileText(target, "mine");
    ASSERT_EQ(::symlink(target.c_str(), (music + "/link.m3u8").c_str()), 0);
    r = run({"playlist", "--output", music + "/link.m3u8", "--filter", "has:v2", music + "/a"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileText(target), "mine");
    r = run({"playlist", "--output", list, "--filter", "Title:one", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFileText(list), "#EXTM3U\n#EXTINF:62,Band - Song One\n" + a + "\n");

    r = run({"playlist", music});
    EXPECT_EQ(r.exitStatus, 2);
}

} // namespace
} // namespace tavrin
