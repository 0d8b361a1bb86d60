// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-cli undo: every changing command, then undo, gives back byte-identical files under
// their old names (folders the batch made are gone again); a file changed since the batch is
// left alone; a journal that cannot be written stops the batch before any change, and each
// file's Status names the journal; the journal survives the program being killed in the middle
// of a batch (a rename batch too); its files are the user's alone; listing it only reads it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_error.h"
#include "support/image_fixture.h"
#include "support/mutagen.h"
#include "unit/ops/rich_file.h"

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
        WriteFileBytes(music + "/b_file%20two.mp3", Mp3({}, Id3v1Trailer({.title = "lower title",
                                                                          .artist = "an artist",
                                                                          .album = "an album",
                                                                          .track = 2})));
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
        // The shared command table cannot know this test's folders, so the words MUSIC and COVER
        // are replaced by real paths here; other arguments pass unchanged.
        for (std::string& a : args)
            a = a == "MUSIC" ? music : a == "COVER" ? dir.file("cover.png") : a;
        ProcessResult r = run(args);
        // Status 1 is let through, since a command may fail on some files and still change others.
        // A usage error, 2, is not.
        ASSERT_LE(r.exitStatus, 1) << r.err;
        // Without a change the comparison after undo would prove nothing.
        ASSERT_NE(Tree(music), before) << "the command changed nothing: " << r.out;
        r = run({"undo"});
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
        // Fatal, because the next command starts from the folder this undo leaves.
        ASSERT_EQ(Tree(music), before) << r.out;
    }
    // Each command and each undo is one batch in the history.
    ProcessResult list = run({"undo", "--list"});
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_NE(list.out.find("\tUndo #1 Mass Tagged\t3 files\n"), std::string::npos) << list.out;
    // One line for each batch, and an undo is a batch too: five commands would give ten lines. The
    // cast matches the signed type that std::count returns.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), long(2 * cases.size()));
}

TEST_F(CliUndo, RedoAppliesTheUndoneBatchAgainAndIdUndoesLaterBatchesFirst) {
    const std::map<std::string, Bytes> original = Tree(music);
    ASSERT_EQ(run({"write", "--list", "v2", "--title", "One", music}).exitStatus, 0); // batch 1
    const std::map<std::string, Bytes> afterOne = Tree(music);
    ASSERT_EQ(run({"clean-names", music}).exitStatus, 0);                             // batch 2
    ASSERT_EQ(run({"write", "--list", "v1", "--title", "Two", music}).exitStatus, 0); // batch 3
    ProcessResult r = run({"undo"}); // batch 4 undoes 3
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    r = run({"redo"}); // batch 5 undoes 4: a redo of 3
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

TEST_F(CliUndo, UndoWalksBackOneBatchAtATimeAndRedoForward) {
    // The tree before each of three batches, and after the last.
    std::vector<std::map<std::string, Bytes>> states{Tree(music)};
    for (const char* title : {"One", "Two", "Three"}) {
        ASSERT_EQ(run({"write", "--list", "v2", "--title", title, music}).exitStatus, 0);
        states.push_back(Tree(music));
    }
    for (int i = 3; i > 0; --i) {
        ProcessResult r = run({"undo"});
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(Tree(music), states[size_t(i - 1)]) << "undo " << 4 - i;
    }
    ProcessResult r = run({"undo"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("Nothing to undo"), std::string::npos) << r.err;
    EXPECT_EQ(Tree(music), states[0]);
    // The list marks the batches undone (the records of the undos are not).
    r = run({"undo", "--list"});
    EXPECT_NE(r.out.find("\tMass Tagged (undone)\t3 files\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tUndo #3 Mass Tagged\t3 files\n"), std::string::npos) << r.out;

    for (int i = 1; i <= 3; ++i) {
        r = run({"redo"});
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        EXPECT_EQ(Tree(music), states[size_t(i)]) << "redo " << i;
    }
    r = run({"redo"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("Nothing to redo"), std::string::npos) << r.err;
    EXPECT_EQ(Tree(music), states[3]);

    // A new batch after an undo ends what can be redone; undo takes the new batch first.
    ASSERT_EQ(run({"undo"}).exitStatus, 0);
    ASSERT_EQ(run({"write", "--list", "v1", "--title", "Other", music}).exitStatus, 0);
    const std::map<std::string, Bytes> other = Tree(music);
    EXPECT_EQ(run({"redo"}).exitStatus, 1);
    EXPECT_EQ(Tree(music), other);
    ASSERT_EQ(run({"undo"}).exitStatus, 0);
    EXPECT_EQ(Tree(music), states[2]);
    // An undone batch named by --id is refused, with the way back.
    ASSERT_EQ(run({"undo"}).exitStatus, 0);
    EXPECT_EQ(Tree(music), states[1]);
    r = run({"undo", "--id", "2"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("batch 2 is undone already"), std::string::npos) << r.err;
    EXPECT_EQ(Tree(music), states[1]);
}

TEST_F(CliUndo, AFileChangedSinceTheBatchIsLeftAsItIs) {
    const std::map<std::string, Bytes> before = Tree(music);
    ASSERT_EQ(run({"write", "--list", "v2", "--artist", "Batch", music}).exitStatus, 0);
    // Another program writes the ID3v1 trailer of one file.
    const std::string changed = music + "/c.mp3";
    Bytes bytes = ReadFileBytes(changed);
    // c.mp3 had no trailer and the batch wrote only ID3v2, so the appended bytes become its
    // trailer.
    Put(bytes, Id3v1Trailer({.title = "elsewhere"}));
    WriteFileBytes(changed, bytes);

    ProcessResult r = run({"undo"});
    // One file left alone is enough for status 1, even though the others are restored.
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.out.find("ERROR: Changed since the batch; left as it is\t" + changed + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadFileBytes(changed), bytes);
    // The expected folder is the original with one entry exchanged: the other two files must be
    // undone, while c.mp3 keeps both the batch's artist and the foreign trailer.
    std::map<std::string, Bytes> now = Tree(music), expected = before;
    expected["c.mp3"] = bytes;
    EXPECT_EQ(now, expected);
}

// A read-only view of a folder (a bind mount), or a small file system in memory, at `at`;
// removed at the end. Not mounted (ok() false) where this process may not mount.
class Mount {
  public:
    static std::unique_ptr<Mount> ReadOnly(const std::string& folder, const std::string& at) {
        return std::unique_ptr<Mount>(
            new Mount("mount --bind -o ro '" + folder + "' '" + at + "'", at, true));
    }
    static std::unique_ptr<Mount> SmallMemory(const std::string& at) {
        return std::unique_ptr<Mount>(
            new Mount("mount -t tmpfs -o size=512k tmpfs '" + at + "'", at, false));
    }
    ~Mount() {
        if (mounted_)
            std::system(("umount '" + at_ + "'").c_str());
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool ok() const { return ok_; }

  private:
    Mount(const std::string& command, std::string at, bool readOnly) : at_(std::move(at)) {
        fs::create_directories(at_);
        mounted_ = ::geteuid() == 0 && std::system((command + " 2>/dev/null").c_str()) == 0;
        // An old mount(8) binds without -o ro: that view is no use.
        ok_ = mounted_ && (!readOnly || (::access(at_.c_str(), W_OK) != 0 && errno == EROFS));
    }
    std::string at_;
    bool mounted_ = false, ok_ = false;
};

TEST_F(CliUndo, AJournalThatCannotBeWrittenStopsTheBatchBeforeAnyChange) {
    const std::map<std::string, Bytes> before = Tree(music);
    // Each way the journal can fail; every file's Status names it and the cause.
    struct Case {
        const char* name;
        std::function<bool(const std::string& stateHome)> make; // false: not possible here
        std::string cause;
    };
    std::vector<std::unique_ptr<Mount>> mounts;
    const std::vector<Case> cases = {
        {"the state folder lies below a regular file",
         [&](const std::string& stateHome) {
             WriteFileText(stateHome, "a file");
             return true;
         },
         "the folder STATE cannot be made: " + OsErrorText(ENOTDIR)},
        {"the journal is not a database",
         [&](const std::string& stateHome) {
             fs::create_directories(stateHome + "/tavrin");
             WriteFileText(stateHome + "/tavrin/journal.sqlite", std::string(4096, 'x'));
             return true;
         },
         "file is not a database"},
        {"the journal is on a read-only file system",
         [&](const std::string& stateHome) {
             const std::string real = dir.mkdir("ro-state-real/tavrin");
             mounts.push_back(Mount::ReadOnly(real, stateHome + "/tavrin"));
             return mounts.back()->ok();
         },
         OsErrorText(EROFS)},
        {"the journal is immutable",
         [&](const std::string& stateHome) {
             fs::create_directories(stateHome + "/tavrin");
             const std::string db = stateHome + "/tavrin/journal.sqlite";
             WriteFileText(db, "");
             return std::system(("chattr +i '" + db + "' 2>/dev/null").c_str()) == 0;
         },
         OsErrorText(EPERM)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stateHome = dir.file("bad-state-" + std::to_string(n++));
        if (!c.make(stateHome)) {
            std::printf("not tried here: %s\n", c.name);
            continue;
        }
        std::string cause = c.cause;
        if (size_t at = cause.find("STATE"); at != std::string::npos)
            cause.replace(at, 5, stateHome);
        ProcessResult r = run({"write", "--list", "v2", "--title", "T", music}, stateHome);
        std::system(("chattr -i '" + stateHome + "/tavrin/journal.sqlite' 2>/dev/null").c_str());
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_NE(r.err.find("undo journal"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(cause), std::string::npos) << r.err;
        const std::string status = "ERROR: The undo journal cannot be written (" + stateHome +
                                   "/tavrin/journal.sqlite): " + cause + "\t";
        for (const char* name : {"/Some Band - night song.mp3", "/b_file%20two.mp3", "/c.mp3"})
            EXPECT_NE(r.out.find(status + music + name + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(OsErrorText(EIO)), std::string::npos) << r.out;
        EXPECT_EQ(Tree(music), before);
    }

    // bJournal=0: the batch runs and records nothing.
    WriteFileText(settings, "[Preferences]\nbJournal=0\n");
    ProcessResult r =
        run({"write", "--list", "v2", "--title", "T", music}, dir.file("bad-state-0/st"));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_FALSE(fs::exists(state + "/tavrin/journal.sqlite"));
}

TEST_F(CliUndo, TheJournalAndItsLogAreTheUsersAlone) {
    // A state folder made by someone else, open to all, and an open umask.
    const std::string folder = state + "/tavrin";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const mode_t umask = ::umask(0);
    ProcessResult r = run({"write", "--list", "v1", "--title", "T", music});
    ::umask(umask);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    };
    const std::vector<std::string> files = {
        folder + "/journal.sqlite", folder + "/journal.sqlite-wal", folder + "/journal.sqlite-shm"};
    for (const std::string& f : files)
        EXPECT_EQ(modeOf(f), 0600u) << f;
    // Those an older version left readable become private at the next batch.
    for (const std::string& f : files)
        ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
    ASSERT_EQ(run({"write", "--list", "v1", "--title", "U", music}).exitStatus, 0);
    for (const std::string& f : files)
        EXPECT_EQ(modeOf(f), 0600u) << f;
}

TEST_F(CliUndo, ListingTheBatchesOnlyReads) {
    ASSERT_EQ(run({"write", "--list", "v1", "--title", "T", music}).exitStatus, 0);
    const std::string folder = state + "/tavrin", db = folder + "/journal.sqlite";
    const std::string expected = "\tMass Tagged\t3 files\n";
    // On a disk that can be written, the database and its log stay as they are.
    const Bytes dbBytes = ReadFileBytes(db), walBytes = ReadFileBytes(db + "-wal");
    ProcessResult r = run({"undo", "--list"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    EXPECT_EQ(ReadFileBytes(db), dbBytes);
    EXPECT_EQ(ReadFileBytes(db + "-wal"), walBytes);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<Mount>(const std::string& at)> mount;
        bool withoutLog; // the log and its index removed (another program closed the journal)
    };
    const std::vector<Case> cases = {
        {"read-only disk", [&](const std::string& at) { return Mount::ReadOnly(folder, at); },
         false},
        {"read-only disk, no log",
         [&](const std::string& at) {
             const std::string copy = dir.mkdir("closed");
             fs::copy_file(db, copy + "/journal.sqlite");
             fs::copy_file(db + "-wal", copy + "/journal.sqlite-wal");
             // Another program reads it and closes it: the log goes into the database.
             ProcessResult p = RunPython("import sqlite3, sys\n"
                                         "c = sqlite3.connect(sys.argv[1])\n"
                                         "c.execute('SELECT count(*) FROM batch').fetchall()\n"
                                         "c.close()\n",
                                         {copy + "/journal.sqlite"});
             EXPECT_EQ(p.exitStatus, 0) << p.err;
             EXPECT_FALSE(fs::exists(copy + "/journal.sqlite-wal"));
             return Mount::ReadOnly(copy, at);
         },
         true},
        {"full disk",
         [&](const std::string& at) {
             std::unique_ptr<Mount> m = Mount::SmallMemory(at);
             if (m->ok()) {
                 for (const char* f : {"", "-wal", "-shm"})
                     fs::copy_file(db + f, at + "/journal.sqlite" + f);
                 // At most 1 MiB, whatever the mount: the 512 KiB file system is then full.
                 std::system(
                     ("dd if=/dev/zero of='" + at + "/filler' bs=4096 count=256 2>/dev/null")
                         .c_str());
             }
             return m;
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = dir.file("view-" + std::to_string(n++));
        std::unique_ptr<Mount> m = c.mount(home + "/tavrin");
        if (!m->ok()) {
            std::printf("not tried here: %s\n", c.name);
            continue;
        }
        r = run({"undo", "--list"}, home);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out << r.err;
    }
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
    // Copies the environment without any inherited XDG_STATE_HOME, so the variable occurs once,
    // with the test's value, and the real journal of the user is not touched.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_STATE_HOME=", 0) != 0)
            env.push_back(*e);
    env.push_back("XDG_STATE_HOME=" + stateHome);
    // These hold pointers into the strings of args and env. env must be complete before the
    // pointers are taken, as a growing vector moves its strings, and both must live until
    // posix_spawn returns.
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of each array by its null pointer.
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The output is not read here, and a pipe that nobody empties could fill and stall the child.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Failure comes back as an error number, not through errno, and the caller then gets -1. On
    // success the caller has to wait for the child itself.
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

TEST_F(CliUndo, TheJournalSurvivesAKillInTheMiddleOfABatch) {
    // A new seed for each run, so that the kill lands at different moments of the batch.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round has its own files and its own journal, so undo finds only the batch of that
        // round.
        TempDir work;
        const std::string files = work.mkdir("files"), stateHome = work.mkdir("state");
        // The names run from 1000 to 1299, all with four digits, so text order and number order
        // agree and 1000.mp3 sorts first.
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
        // At most 4000 waits of 5 ms, about 20 seconds, for the size of the first file to change.
        for (int i = 0; i < 4000 && fs::file_size(first) == firstSize; ++i) {
            // With WNOHANG the call returns 0 while the child runs and its pid once it has ended
            // and been collected.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A collected child's pid may be given to another process, so the test must stop before
        // the kill below.
        ASSERT_FALSE(ended) << "the batch ended before its first change";
        // Between 0 and 300 ms. Should the batch finish in that time, the pid stays reserved until
        // waitpid collects it, and undo must still restore everything.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);

        // The same state folder as the killed process, so this run opens the journal it left
        // behind.
        ProcessResult r = run({"undo"}, stateHome);
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
        // Undo tidied the folder first: a write cut short was put back, its temporary files
        // removed.
        const std::map<std::string, Bytes> now = Tree(files);
        EXPECT_EQ(now, before) << r.out << r.err;
    }
}

TEST_F(CliUndo, ARenameBatchKilledInTheMiddleIsUndoneToTheOldNames) {
    // Killed (SIGKILL) once the batch has moved its first file: undo finds every file at its
    // new place or its old one, puts it back and removes the folders the batch made.
    int cutInTheMiddle = 0;
    for (int round = 0; round < 5 && cutInTheMiddle < 2; ++round) {
        SCOPED_TRACE(round);
        TempDir work;
        const std::string files = work.mkdir("files"), stateHome = work.mkdir("state");
        const int count = 200;
        for (int i = 0; i < count; ++i)
            WriteFileBytes(
                files + "/" + std::to_string(1000 + i) + ".mp3",
                RichFile("title " + std::to_string(i), "artist " + std::to_string(i % 7)));
        const std::map<std::string, Bytes> before = Tree(files);
        pid_t pid =
            Spawn({TavrinCliPath(), "--settings", settings, "rename", "--list", "v2", "--format",
                   "<Title>", "--dir-format", "<Current Folder>/<Artist>/<Album>/", files},
                  stateHome);
        ASSERT_GT(pid, 0);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 20000 && fs::exists(files + "/1000.mp3"); ++i) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_FALSE(ended) << "the batch ended before its first move";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        int left = 0;
        for (int i = 0; i < count; ++i)
            left += fs::exists(files + "/" + std::to_string(1000 + i) + ".mp3") ? 1 : 0;
        if (left > 0 && left < count)
            ++cutInTheMiddle;

        ProcessResult r = run({"undo"}, stateHome);
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        for (const std::string& line : OutputLines(r.out))
            EXPECT_EQ(line.rfind("OK\t", 0), 0u) << line;
        EXPECT_EQ(Tree(files), before) << r.out << r.err;
    }
    EXPECT_GT(cutInTheMiddle, 0) << "no kill came in the middle of the batch";
}

} // namespace
} // namespace tavrin
