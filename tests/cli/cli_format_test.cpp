// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli end to end: tag-from-name, rename, case and clean-names on real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/mp3_fixture.h"
#include "support/mutagen.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;

// Each test lays out files whose names, folders or tags hold known text, runs one of the renaming
// or tagging commands, and then looks at the disk. Tags are read back with the program's own
// readers, once also with mutagen, and names are checked through the file system. Formats come
// from the command line or from the settings file, which some tests rewrite between runs. After a
// rename the old path is gone, so later checks use the new one.
class CliFormat : public CliTest {};

TEST_F(CliFormat, TagFromNameOnBothVersions) {
    std::string a = put("Band/Record/07. Song.mp3", std::nullopt);
    // The name "07. Song" gives track 07 and title Song, and the folders Band/Record give artist
    // and album, with <Current Folder> standing for music. The track keeps its leading zero.
    ProcessResult r =
        run({"tag-from-name", "--list", "v2", "--format", "<Track>. <Title>", "--dir-format",
             "<Current Folder>\\<Artist>\\<Album>\\", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "OK\t" + a + "\n");
    Id3v2Fields v2 = ReadId3v2Fields(a, false);
    EXPECT_EQ(v2.track, "07");
    EXPECT_EQ(v2.title, "Song");
    EXPECT_EQ(v2.artist, "Band");
    EXPECT_EQ(v2.album, "Record");
    // mutagen reads what was written.
    if (MutagenAvailable()) {
        ProcessResult m = RunPython("import sys\nfrom mutagen.id3 import ID3\n"
                                    "t = ID3(sys.argv[1])\n"
                                    "print(t['TIT2'].text[0], t['TPE1'].text[0], t['TRCK'].text[0],"
                                    " t['TALB'].text[0], sep='|')\n",
                                    {a});
        EXPECT_EQ(m.out, "Song|Band|07|Record\n") << m.err;
    }

    // The folder format takes forward slashes as well as backslashes. The file had no ID3v1 tag,
    // so this run has to create one.
    r = run({"tag-from-name", "--list", "v1", "--dir-format", "<Current Folder>/<Artist>/<Album>/",
             "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    Id3v1Fields v1 = CId3v1File::ReadTag(a);
    EXPECT_EQ(v1.noTag, 0);
    EXPECT_EQ(v1.artist, "Band");
    EXPECT_EQ(v1.album, "Record");
    EXPECT_EQ(v1.title, ""); // the filename format was not in use
}

TEST_F(CliFormat, FormatsComeFromTheSettingsUnlessGiven) {
    // The command uses this stored format because none is given, and it writes to ID3v1 when
    // --list is absent.
    WriteFileText(settings, "[CustomFormat]\nCFChk=1\nFilenameFormat=<Artist> - <Title>\n");
    std::string a = put("Band - Song.mp3", Id3v1Spec{});
    ProcessResult r = run({"tag-from-name", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(CId3v1File::ReadTag(a).title, "Song");

    // An invalid stored format falls back to the default, after its messages.
    WriteFileText(settings, "[CustomFormat]\nCFChk=1\nFilenameFormat=<Title><Artist>\n");
    r = run({"tag-from-name", music});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.err.find("Invalid Format"), std::string::npos) << r.err;

    r = run({"tag-from-name", "--format", "<title>", music});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.err.find("Invalid Format"), std::string::npos);
    // With no format stored and none given there is nothing to apply, which is a usage error.
    WriteFileText(settings, "");
    r = run({"tag-from-name", music});
    EXPECT_EQ(r.exitStatus, 2);
}

TEST_F(CliFormat, RenameAndMoveIntoATreeRemovingEmptiedFolders) {
    std::string a = put("Band/Rec/CD1/disc/x.mp3",
                        Id3v1Spec{.title = "Song", .artist = "Band", .album = "Rec", .track = 7});
    // The file moves up from Band/Rec/CD1/disc to Band/Rec, and track 7 becomes 07. The OK line
    // gives the new path.
    ProcessResult r = run({"rename", "--format", "<Track> - <Title>", "--leading-zeros", "0,",
                           "--dir-format", music + "/<Artist>/<Album>", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string moved = music + "/Band/Rec/07 - Song.mp3";
    EXPECT_EQ(r.out, "OK\t" + moved + "\n");
    EXPECT_TRUE(fs::exists(moved));
    // The folders the file left below its new folder are gone.
    EXPECT_EQ(ListFolder(music + "/Band/Rec"), std::vector<std::string>{"07 - Song.mp3"});
}

TEST_F(CliFormat, RenameOntoAnExistingNameFailsAndKeepsBothFiles) {
    std::string a = put("a.mp3", Id3v1Spec{.title = "Song", .artist = "Band"});
    std::string taken = music + "/Band - Song.mp3";
    // The file in the way is not an MP3 file and was not selected, yet it still blocks the rename.
    WriteFileText(taken, "not mine");
    const Bytes before = ReadFileBytes(a);
    ProcessResult r = run({"rename", "--format", "<Artist> - <Title>", a});
    EXPECT_EQ(r.exitStatus, 1);
    // The failure is reported on stdout in place of the OK line, with the old path because the
    // file did not move.
    EXPECT_EQ(r.out, "ERROR: File exists\t" + a + "\n");
    EXPECT_EQ(ReadFileBytes(a), before);
    EXPECT_EQ(ReadFileText(taken), "not mine");
}

TEST_F(CliFormat, HostileTagTextsRenderAsOneHarmlessFolder) {
    // The separators and leading dots in the tag texts are dropped, so "../../x" becomes x and
    // "a/b" becomes ab, one folder each. Here <Current Folder> is the file's own folder, in.
    std::string a = put("in/a.mp3", Id3v1Spec{.artist = "../../x", .album = "a/b"});
    ProcessResult r =
        run({"rename", "--dir-format", "<Current Folder>/<Artist>/<Album>/", "--recurse", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(fs::exists(music + "/in/x/ab/a.mp3"));
    // Taken literally, in/../../x would be a folder x beside music, so the top folder is listed to
    // show that none was made.
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"music", "setup.ini"}));
}

TEST_F(CliFormat, CaseAndCleanNames) {
    WriteFileText(settings, "[Preferences]\nupperwords=DJ\nlowerwords=of\n");
    std::string a = put("dj_night%20OF_strings.MP3",
                        Id3v1Spec{.title = "night of the dj", .artist = "AND band"},
                        Id3v2TextFrame("TIT2", "\xe9mile zola"));
    ProcessResult r = run({"case", "--list", "v2", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadId3v2Fields(a, false).title, "Émile Zola");
    r = run({"case", a});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // "of" stays small because it is in lowerwords, "the" is not listed and gets a capital, and
    // "dj" takes the spelling in upperwords.
    EXPECT_EQ(CId3v1File::ReadTag(a).title, "Night of The DJ");
    EXPECT_EQ(CId3v1File::ReadTag(a).artist, "And Band");

    r = run({"clean-names", music});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Underscores and %20 become spaces, the word lists apply as they do to tags, and the
    // extension becomes lower case.
    const std::string cleaned = music + "/DJ Night of Strings.mp3";
    EXPECT_EQ(r.out, "OK\t" + cleaned + "\n");
    EXPECT_TRUE(fs::exists(cleaned));
}

} // namespace
} // namespace tavrin
