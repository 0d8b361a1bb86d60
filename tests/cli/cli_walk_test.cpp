// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli leaves nothing out in silence and changes only MP3 streams: a link named *.mp3
// to a text is refused by every changing command, a tree deeper than PATH_MAX is listed (and
// each file there that cannot be changed by name says so), a folder that cannot be read is
// named on stderr and fails the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/file_kind.h"
#include "cli_fixture.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class CliWalk : public CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        WriteFileText(settings, "[Preferences]\nbJournal=0\n");
    }
};

TEST_F(CliWalk, EveryChangingCommandLeavesAFileThatIsNoMp3AsItIs) {
    const std::string config = "key=value\nlines=2\n";
    const std::vector<Strings> commands = {
        {"write", "--list", "v1", "--title", "New"},
        {"write", "--list", "v2", "--title", "New", "--album-artist", "AA"},
        {"lyrics", "--text", "words"},
        {"tag-from-name", "--list", "v1", "--format", "<Title>"},
        {"import", "--format", "<Title>", "--file", "LINES"},
        {"replace", "--field", "Title,FileName", "--find", "a", "--with", "b"},
        {"rename", "--list", "v2", "--format", "<Title>"},
        {"copy", "--to", "v2"},
        {"sync"},
        {"remove", "--what", "v1"},
        {"remove", "--what", "v2"},
        {"remove", "--what", "non-id3"},
        {"remove", "--what", "lyrics"},
        {"remove", "--what", "pictures"},
        {"remove", "--what", "extra-v2"},
        {"fix-encoding", "--from", "CP1251", "--v1"},
        {"clean-v1"},
        {"case", "--list", "v1"},
        {"clean-names"},
        {"number", "--list", "v1"},
        {"convert", "--to", "2.4"},
    };
    WriteFileText(dir.file("lines.txt"), "One\nTwo\nThree\n");
    int round = 0;
    for (Strings args : commands) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 2 ? args[2] : ""));
        // A fresh folder each time: a link to a text outside it, a text named *.mp3 in it,
        // and one real MP3 file.
        const std::string folder = music + "/r" + std::to_string(++round);
        fs::create_directories(folder);
        WriteFileText(dir.file("config.txt"), config);
        fs::create_symlink(dir.file("config.txt"), folder + "/b link.mp3");
        WriteFileText(folder + "/c_notes.mp3", config);
        const std::string good =
            put("r" + std::to_string(round) + "/a_song.mp3", Id3v1Spec{.title = "a title"},
                Id3v2TextFrame("TIT2", "a title"));
        for (std::string& a : args)
            if (a == "LINES")
                a = dir.file("lines.txt");
        args.push_back(folder);

        // The plan says why, and the run does it.
        Strings dry = args;
        dry.insert(dry.begin() + 1, "--dry-run");
        ProcessResult plan = run(dry);
        EXPECT_EQ(plan.exitStatus, 0) << plan.err;
        for (const std::string& name : {"b link.mp3", "c_notes.mp3"})
            EXPECT_NE(plan.out.find("SKIP\t" + folder + "/" + name + "\t" + kNotAnMp3File + "\n"),
                      std::string::npos)
                << plan.out;

        ProcessResult r = run(args);
        EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
        const std::string refused = "ERROR: " + std::string(kNotAnMp3File) + "\t";
        EXPECT_NE(r.out.find(refused + folder + "/b link.mp3\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(refused + folder + "/c_notes.mp3\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(refused + good), std::string::npos) << r.out;
        EXPECT_EQ(ReadFileText(dir.file("config.txt")), config);
        EXPECT_EQ(ReadFileText(folder + "/c_notes.mp3"), config);
        EXPECT_TRUE(fs::is_symlink(folder + "/b link.mp3"));
    }
}

TEST_F(CliWalk, ATreeDeeperThanPathMaxIsListedAndItsDeepFilesAreRefusedByName) {
    std::vector<std::string> names;
    for (int i = 0; i < 80; ++i)
        names.push_back("F" + std::to_string(1000 + i) + std::string(55, 'y'));
    const Bytes deepFile =
        Mp3Builder().frames(FrameSpec{}, 4).id3v1({.title = "deep", .track = 2}).build();
    const std::string deepest = MakeFolderChain(music, names, [&](int level, int fd) {
        if (level == 80)
            WriteFileAt(fd, "deep.mp3", deepFile);
    });
    ASSERT_GT(deepest.size(), size_t(PATH_MAX));
    const std::string near = put("near.mp3", Id3v1Spec{.title = "near"});

    ProcessResult r =
        run({"export", "--list", "v1", "--recurse", "--columns", "FileName,Title,Status", music});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\"deep.mp3\"\t\"deep\"\t\"\"\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"near.mp3\"\t\"near\"\t\"\"\r\n"), std::string::npos) << r.out;

    r = run({"write", "--recurse", "--list", "v1", "--title", "New", music});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const std::string deepPath = deepest + "/deep.mp3";
    EXPECT_EQ(r.out, "ERROR: The path is too long to change the file by name (" +
                         std::to_string(deepPath.size()) + " bytes; the system takes " +
                         std::to_string(PATH_MAX - 1) + ")\t" + deepPath + "\nOK\t" + near + "\n");
    EXPECT_EQ(CId3v1File::ReadTag(near).title, "New");
    // The deep file keeps every byte (read through the folders, as it was written).
    int fd = ::open(music.c_str(), O_RDONLY | O_DIRECTORY);
    for (const std::string& name : names) {
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = sub;
        ASSERT_GE(fd, 0);
    }
    EXPECT_EQ(ReadFileAt(fd, "deep.mp3"), deepFile);
    ::close(fd);
}

TEST_F(CliWalk, AFolderTheUserCannotReadIsNamedAndFailsTheRun) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run tavrin-cli as a second user";
    // Another user's files: their folder "locked" is closed to everyone else.
    const std::string a = put("a.mp3", Id3v1Spec{.title = "a"});
    const std::string b = put("open/b.mp3", Id3v1Spec{.title = "b"});
    const std::string c = put("locked/c.mp3", Id3v1Spec{.title = "c"});
    for (const std::string& p : {dir.path(), music, music + "/open"})
        fs::permissions(p, fs::perms::all);
    for (const std::string& p : {a, b})
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read |
                               fs::perms::others_write);
    fs::permissions(music + "/locked", fs::perms::owner_all);
    auto asNobody = [&](Strings args) {
        Strings argv{"setpriv",       "--reuid=65534", "--regid=65534", "--clear-groups",
                     TavrinCliPath(), "--settings",    settings};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    };
    const std::string told =
        "tavrin-cli: cannot read folder \"" + music + "/locked\": Permission denied\n";

    ProcessResult r = asNobody({"export", "--recurse", "--columns", "FilePath", music});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, told);
    EXPECT_EQ(r.out, "\"FilePath\"\r\n\"" + a + "\"\r\n\"" + b + "\"\r\n");

    // What was reached is written; the run still fails, and says why.
    r = asNobody({"write", "--recurse", "--list", "v1", "--title", "New", music});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, told);
    EXPECT_EQ(r.out, "OK\t" + a + "\nOK\t" + b + "\n");
    EXPECT_EQ(CId3v1File::ReadTag(b).title, "New");
    EXPECT_EQ(CId3v1File::ReadTag(c).title, "c");
    r = asNobody({"write", "--dry-run", "--recurse", "--list", "v1", "--title", "Newer", music});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, told);

    // Without --recurse the folder is not entered: nothing is left out.
    r = asNobody({"export", "--columns", "FilePath", music});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "\"FilePath\"\r\n\"" + a + "\"\r\n");
}

} // namespace
} // namespace tavrin
