// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli undo: every changing command, then undo, gives back byte-identical files under
// their old names (folders the batch made are gone again); a file changed since the batch is
// left alone; a journal that cannot be written stops the batch before any change; the journal
// survives the program being killed in the middle of a batch.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "unit/ops/rich_file.h"
#include "support/image_fixture.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;

class CliUndo : public ::testing::Test {
  protected:
    TempDir dir;
    std::string settings, music, state;

    void SetUp() override {
        settings = dir.file("setup.ini");
        WriteFileText(settings, "[Preferences]\n");
        music = dir.mkdir("music");
        state = dir.mkdir("state");
        WriteFileBytes(dir.file("cover.png"), PngImage(8, 8));
        WriteFileBytes(music + "/Some Band - night song.mp3", RichFile("night song", "some band"));
        WriteFileBytes(music + "/b_file%20two.mp3",
                       Mp3({}, Id3v1Trailer({.title = "lower title", .artist = "an artist",
                                             .album = "an album", .track = 2})));
        WriteFileBytes(music + "/c.mp3", Mp3(Id3v2Tag(3, Text23("TIT2", "only v2"), 0)));
    }
    ProcessResult run(std::vector<std::string> args, const std::string& stateHome = {}) {
        std::vector<std::string> argv{TavrinCliPath(), "--settings", settings};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.env = {"XDG_STATE_HOME=" + (stateHome.empty() ? state : stateHome)};
        return RunProcess(argv, options);
    }
};

TEST_F(CliUndo, EveryChangingCommandIsUndoneByteForByte) {
    const std::vector<CommandCase>& cases = ChangingCommands();
    const std::map<std::string, Bytes> before = Tree(music);
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        for (std::string& a : args)
            a = a == "MUSIC" ? music : a == "COVER" ? dir.file("cover.png") : a;
        ProcessResult r = run(args);
        ASSERT_LE(r.exitStatus, 1) << r.err;
        ASSERT_NE(Tree(music), before) << "the command changed nothing: " << r.out;
        r = run({"undo"});
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
        ASSERT_EQ(Tree(music), before) << r.out;
    }
    // Each command and each undo is one batch in the history.
    ProcessResult list = run({"undo", "--list"});
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_NE(list.out.find("\tUndo #1 Mass Tagged\t3 files\n"), std::string::npos) << list.out;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), long(2 * cases.size()));
}

TEST_F(CliUndo, UndoOfTheUndoRedoesAndIdUndoesLaterBatchesFirst) {
    const std::map<std::string, Bytes> original = Tree(music);
    ASSERT_EQ(run({"write", "--list", "v2", "--title", "One", music}).exitStatus, 0); // batch 1
    const std::map<std::string, Bytes> afterOne = Tree(music);
    ASSERT_EQ(run({"clean-names", music}).exitStatus, 0);                               // batch 2
    ASSERT_EQ(run({"write", "--list", "v1", "--title", "Two", music}).exitStatus, 0);   // batch 3
    ProcessResult r = run({"undo"}); // batch 4 undoes 3
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    r = run({"undo"}); // batch 5 undoes 4: a redo of 3
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(ReadId3v2Fields(music + "/B File Two.mp3", false).title, "One");

    // Batch 2 and everything after it that touched its files, newest first.
    r = run({"undo", "--id", "2"});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(Tree(music), afterOne);
    r = run({"undo", "--id", "1"});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(Tree(music), original);

    EXPECT_EQ(run({"undo", "--id", "99"}).exitStatus, 1);
    EXPECT_EQ(run({"undo", "--id", "x"}).exitStatus, 2);
}

TEST_F(CliUndo, AFileChangedSinceTheBatchIsLeftAsItIs) {
    const std::map<std::string, Bytes> before = Tree(music);
    ASSERT_EQ(run({"write", "--list", "v2", "--artist", "Batch", music}).exitStatus, 0);
    // Another program writes the ID3v1 trailer of one file.
    const std::string changed = music + "/c.mp3";
    Bytes bytes = ReadFileBytes(changed);
    Put(bytes, Id3v1Trailer({.title = "elsewhere"}));
    WriteFileBytes(changed, bytes);

    ProcessResult r = run({"undo"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.out.find("ERROR: Changed since the batch; left as it is\t" + changed + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadFileBytes(changed), bytes);
    std::map<std::string, Bytes> now = Tree(music), expected = before;
    expected["c.mp3"] = bytes;
    EXPECT_EQ(now, expected);
}

TEST_F(CliUndo, AJournalThatCannotBeWrittenStopsTheBatchBeforeAnyChange) {
    const std::map<std::string, Bytes> before = Tree(music);
    // The state folder lies below a regular file: it can never be made.
    WriteFileText(dir.file("plain"), "a file");
    ProcessResult r = run({"write", "--list", "v2", "--title", "T", music}, dir.file("plain/st"));
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("undo journal"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir.file("plain")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("ERROR: Not a directory\t" + music + "/c.mp3"), std::string::npos)
        << r.out;
    EXPECT_EQ(Tree(music), before);

    // bJournal=0: the batch runs and records nothing.
    WriteFileText(settings, "[Preferences]\nbJournal=0\n");
    r = run({"write", "--list", "v2", "--title", "T", music}, dir.file("plain/st"));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_FALSE(fs::exists(state + "/tavrin/journal.sqlite"));
}

TEST_F(CliUndo, TheJournalKeepsTheNewestBatches) {
    WriteFileText(settings, "[Preferences]\nJournalBatches=2\n");
    for (const char* title : {"a", "b", "c"})
        ASSERT_EQ(run({"write", "--list", "v1", "--title", title, music}).exitStatus, 0);
    ProcessResult r = run({"undo", "--list"});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    EXPECT_EQ(r.out.rfind("3\t", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("\n1\t"), std::string::npos) << r.out;
    // By size: a batch that records more than JournalMaxMiB drops every older one, never
    // itself.
    WriteFileText(settings, "[Preferences]\nJournalMaxMiB=1\n");
    WriteFileBytes(dir.file("big.png"), NoisePng(256, 540)); // about 400 KiB
    ASSERT_EQ(run({"picture", "--image", dir.file("big.png"), music}).exitStatus, 0);
    const std::map<std::string, Bytes> withPictures = Tree(music);
    ASSERT_EQ(run({"remove", "--what", "pictures", music}).exitStatus, 0);
    r = run({"undo", "--list"});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find("Removed All Pictures"), std::string::npos) << r.out;
    r = run({"undo"});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(Tree(music), withPictures);
    // Journal folders are private.
    struct stat st {};
    ASSERT_EQ(::stat((state + "/tavrin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Starts tavrin-cli without waiting for it.
pid_t Spawn(const std::vector<std::string>& args, const std::string& stateHome) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_STATE_HOME=", 0) != 0)
            env.push_back(*e);
    env.push_back("XDG_STATE_HOME=" + stateHome);
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

TEST_F(CliUndo, TheJournalSurvivesAKillInTheMiddleOfABatch) {
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TempDir work;
        const std::string files = work.mkdir("files"), stateHome = work.mkdir("state");
        for (int i = 0; i < 300; ++i)
            WriteFileBytes(files + "/" + std::to_string(1000 + i) + ".mp3",
                           RichFile("title " + std::to_string(i), "artist"));
        const std::map<std::string, Bytes> before = Tree(files);
        // A tag that no longer fits its padding: every file is rewritten.
        pid_t pid = Spawn({TavrinCliPath(), "--settings", settings, "write", "--list", "v2",
                           "--comment", std::string(200, 'c'), files},
                          stateHome);
        ASSERT_GT(pid, 0);
        // Once the batch has changed its first file, a random moment later.
        const std::string first = files + "/1000.mp3";
        const auto firstSize = fs::file_size(first);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 4000 && fs::file_size(first) == firstSize; ++i) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(ended) << "the batch ended before its first change";
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);

        ProcessResult r = run({"undo"}, stateHome);
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
        // Undo tidied the folder first: a write cut short was put back, its temporary files
        // removed.
        const std::map<std::string, Bytes> now = Tree(files);
        EXPECT_EQ(now, before) << r.out << r.err;
    }
}

} // namespace
} // namespace tavrin
