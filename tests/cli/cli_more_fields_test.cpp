// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli and the added ID3v2 fields (album artist ... URL): written with `write --list v2`,
// read back by python3-mutagen, shown in exports by column name, tagged from and rendered into
// names; frames another tool wrote (TXXX, PRIV) keep their bytes through every write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "support/foreign_frames.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;

using CliMoreFields = CliTest;

TEST_F(CliMoreFields, EachFieldIsWrittenReadBackAndRemovedKeepingForeignFramesAndAudio) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    const Bytes foreign = ForeignFrames();
    const std::string a =
        put("a.mp3", Mp3(Id3v2Tag(3, Concat(Text23("TIT2", "Song"), foreign), 16)));
    const Bytes audio = AudioBytes(a);

    ProcessResult r = run({"write",
                           "--list",
                           "v2",
                           "--album-artist",
                           "Various",
                           "--disc",
                           "1/2",
                           "--composer",
                           "\xd0\xa7\xd0\xb0\xd0\xb9\xd0\xba\xd0\xbe\xd0\xb2\xd1"
                           "\x81\xd0\xba\xd0\xb8\xd0\xb9",
                           "--bpm",
                           "128",
                           "--publisher",
                           "Label",
                           "--original-artist",
                           "Orig",
                           "--copyright",
                           "2004 Label",
                           "--encoded-by",
                           "LAME",
                           "--url",
                           "http://example.org/a",
                           a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + a + "\n");
    const std::vector<std::string> written = {"PRIV",
                                              "TBPM=128|0",
                                              "TCOM=Чайковский|1",
                                              "TCOP=2004 Label|0",
                                              "TENC=LAME|0",
                                              "TIT2=Song|0",
                                              "TOPE=Orig|0",
                                              "TPE2=Various|0",
                                              "TPOS=1/2|0",
                                              "TPUB=Label|0",
                                              "TXXX",
                                              "WXXX[]=http://example.org/a"};
    EXPECT_EQ(MutagenView(a), written);
    EXPECT_TRUE(Contains(ReadFileBytes(a), foreign));
    EXPECT_EQ(AudioBytes(a), audio);

    // The list shows them, and an export by names writes them.
    r = run({"export", "--list", "v2", "--columns",
             "FileName,Album Artist,Disc,composer,BPM,Publisher,Original Artist,"
             "Copyright Message,Encoded By,URL",
             a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out,
              "\"FileName\"\t\"Album Artist\"\t\"Disc\"\t\"Composer\"\t\"BPM\"\t\"Publisher\"\t"
              "\"Original Artist\"\t\"Copyright Message\"\t\"Encoded By\"\t\"URL\"\r\n"
              "\"a.mp3\"\t\"Various\"\t\"1/2\"\t\"Чайковский\"\t\"128\"\t\"Label\"\t\"Orig\"\t"
              "\"2004 Label\"\t\"LAME\"\t\"http://example.org/a\"\r\n");

    // Writing the same texts again changes no byte.
    const Bytes before = ReadFileBytes(a);
    r = run({"write", "--list", "v2", "--disc", "1/2", "--url", "http://example.org/a", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(a), before);

    // A dry run names the field and its texts and writes nothing.
    r = run({"write", "--list", "v2", "--disc", "2/2", "--url", "", "--dry-run", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("SET\t" + a + "\tID3v2 Disc\t1/2\t2/2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SET\t" + a + "\tID3v2 URL\thttp://example.org/a\t\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(ReadFileBytes(a), before);

    // One field changed: the others keep their frames.
    r = run({"write", "--list", "v2", "--bpm", "90", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> changed = written;
    changed[1] = "TBPM=90|0";
    EXPECT_EQ(MutagenView(a), changed);

    // Empty values remove the frames.
    r = run({"write", "--list",
             "v2",    "--album-artist",
             "",      "--disc",
             "",      "--composer",
             "",      "--bpm",
             "",      "--publisher",
             "",      "--original-artist",
             "",      "--copyright",
             "",      "--encoded-by",
             "",      "--url",
             "",      a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(MutagenView(a), (std::vector<std::string>{"PRIV", "TIT2=Song|0", "TXXX"}));
    EXPECT_TRUE(Contains(ReadFileBytes(a), foreign));
    EXPECT_EQ(AudioBytes(a), audio);
}

// A tag can hold several WXXX frames told apart by their description. Setting or clearing the URL
// field must act on the one with an empty description and leave the "Shop" link alone.
TEST_F(CliMoreFields, TheUrlFieldIsTheWxxxWithoutDescription) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    // The frame body is built by hand: a zero encoding byte for Latin-1, the description, a zero
    // that ends it, then the address up to the end of the frame.
    Bytes described{0};
    Put(described, std::string("Shop"));
    described.push_back(0);
    Put(described, std::string("http://shop.example"));
    const Bytes shop = Frame23("WXXX", described);
    const std::string a = put("a.mp3", Mp3(Id3v2Tag(3, shop, 16)));
    ProcessResult r = run({"write", "--list", "v2", "--url", "http://example.org", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The new frame is added beside the described one, not put in its place.
    EXPECT_EQ(MutagenView(a), (std::vector<std::string>{"WXXX[Shop]=http://shop.example",
                                                        "WXXX[]=http://example.org"}));
    r = run({"write", "--list", "v2", "--url", "", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(MutagenView(a), std::vector<std::string>{"WXXX[Shop]=http://shop.example"});
    // The bytes are checked as well, since mutagen would show the same text for a frame that had
    // been written anew in another form.
    EXPECT_TRUE(Contains(ReadFileBytes(a), shop));
}

TEST_F(CliMoreFields, TheId3v1TagHasNoPlaceForThem) {
    // The file has an ID3v1 trailer and no ID3v2 tag, so a write that went to the wrong tag would
    // change the bytes.
    const Bytes bytes = Mp3({}, Id3v1Trailer({.title = "v1"}));
    const std::string a = put("a.mp3", bytes);
    for (const char* option : {"--album-artist", "--disc", "--url"}) {
        ProcessResult r = run({"write", "--list", "v1", option, "x", a});
        // Status 2 marks a usage error, and the message has to name the very option that does not
        // fit the list.
        EXPECT_EQ(r.exitStatus, 2) << option;
        EXPECT_NE(r.err.find(std::string(option) + " is an ID3v2 field"), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(ReadFileBytes(a), bytes);
    // The same limit holds for copy: title alone has a place in ID3v1, but composer in the field
    // list makes the whole command fail, and the message quotes it.
    ProcessResult r = run({"copy", "--to", "v1", "--fields", "title,composer", a});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("\"composer\""), std::string::npos) << r.err;
}

TEST_F(CliMoreFields, TagFromNamesAndRenameIntoAlbumArtistAndDiscFolders) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen missing";
    const std::string a = put("in/Various - 2 - Song.mp3", Mp3(Id3v2Tag(3, ForeignFrames(), 16)));
    ProcessResult r =
        run({"tag-from-name", "--list", "v2", "--format", "<Album Artist> - <Disc> - <Title>", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(MutagenView(a), (std::vector<std::string>{"PRIV", "TIT2=Song|0", "TPE2=Various|0",
                                                        "TPOS=2|0", "TXXX"}));

    r = run({"write", "--list", "v2", "--disc", "2/3", "--track", "7", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string b =
        put("in/b.mp3", Mp3(Id3v2Tag(3,
                                     Concat(Concat(Text23("TPE2", "Band"), Text23("TPOS", "1")),
                                            Concat(Text23("TRCK", "3/9"), Text23("TIT2", "Intro"))),
                                     16)));
    r = run({"rename", "--list", "v2", "--format", "<Disc>-<Track> <Title>", "--leading-zeros",
             "0,", "--dir-format", music + "/out/<Album Artist>/", "--recurse", music + "/in"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(fs::exists(music + "/out/Various/2-07 Song.mp3")) << r.out;
    EXPECT_TRUE(fs::exists(music + "/out/Band/1-03 Intro.mp3")) << r.out;
    EXPECT_TRUE(Contains(ReadFileBytes(music + "/out/Various/2-07 Song.mp3"), ForeignFrames()));
}

TEST_F(CliMoreFields, ExportColumnsByNameOrAll) {
    const std::string a = put("a.mp3", Mp3(Id3v2Tag(3, Text23("TIT2", "Song"), 16)));
    ProcessResult r = run({"export", "--list", "v2", "--columns", " FileName , title,5", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "\"FileName\"\t\"Title\"\t\"Comment\"\r\n\"a.mp3\"\t\"Song\"\t\"\"\r\n");

    r = run({"export", "--list", "v2", "--columns", "all", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string header = r.out.substr(0, r.out.find("\r\n"));
    EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 37);
    EXPECT_EQ(header.rfind("\"FileName\"\t\"Title\"", 0), 0u) << header;
    EXPECT_NE(header.find("\"Status\"\t\"Album Artist\""), std::string::npos) << header;
    const std::string last = "\"URL\"\t\"Track Gain\"\t\"Album Gain\"\t\"Stream\"\t\"AudioHash\"";
    EXPECT_EQ(header.substr(header.size() - last.size()), last) << header;

    r = run({"export", "--list", "v1", "--columns", "all", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.find("Album Artist"), std::string::npos);

    r = run({"export", "--list", "v1", "--columns", "FileName,Album Artist", a});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("\"Album Artist\" is not a column of the v1 list"), std::string::npos)
        << r.err;
    r = run({"export", "--list", "v2", "--columns", "Titel", a});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("\"Titel\" is not a column of the v2 list"), std::string::npos) << r.err;
}

} // namespace
} // namespace tavrin
