// SPDX-License-Identifier: GPL-3.0-or-later
// What a rewrite keeps: owner, extended attributes and ACL through the atomic replace; hard
// links and refused owners through the in-place rewrite under a recovery copy; old-or-new
// after a failure or a crash at every step; the folder tidy that puts recovery copies back
// and removes stale temporary files.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/recovery.h"
#include "platform/temp_file.h"
#include "support/crash_injection.h"
#include "support/fault_injection.h"
#include "support/interrupted_write.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace tavrin::test {
namespace {

// A failed stat is reported but does not stop the test, because gtest's ASSERT macros need a
// function returning void. The caller then gets the zero-initialised struct.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// A rewrite as the tag writers do it: the new content comes from the old file.
void Rewrite(const std::string& path, const std::string& prefix) {
    // The old bytes are read before the replace starts: when the file is rewritten in place, the
    // descriptor handed to the callback writes over these very bytes.
    const Bytes old = ReadFileBytes(path);
    AtomicReplace(path, [&](int fd) {
        Bytes now = ToBytes(prefix);
        now.insert(now.end(), old.begin(), old.end());
        WriteAllAt(fd, now.data(), now.size(), 0, path);
    });
}

// "name=value" lines of the attributes a tool shows, or "" when it is not installed.
std::string Tool(const std::string& command) {
    // In a pipeline the status is that of the last command, so a missing getfattr before `tail`
    // still gives status 0, but with empty output. Both ways of being absent therefore end as "".
    ProcessResult r = RunProcess({"/bin/sh", "-c", command});
    return r.exitStatus == 0 ? r.out : std::string();
}

class Rewrites : public ::testing::Test {
  protected:
    // Runs even when a failed ASSERT leaves the test body early, so no fault hook carries over
    // into the next test.
    void TearDown() override { SetFaultHook(nullptr); }
    TempDir dir;
};

TEST_F(Rewrites, TheAtomicReplaceKeepsAttributesAclAndOwner) {
    const std::string f = dir.file("a.mp3");
    WriteFileText(f, "old content");
    ASSERT_EQ(::setxattr(f.c_str(), "user.rating", "5", 1, 0), 0)
        << "user xattrs on " << dir.path();
    ASSERT_EQ(::setxattr(f.c_str(), "user.comment", "loud", 4, 0), 0);
    // An ACL granting user 12345 rw (version 2; user::rw-, user:12345:rw-, group::r--,
    // mask::rw-, other::r--).
    const Bytes acl = {2,    0,    0,    0,    1,    0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2,    0, 6, 0,
                       0x39, 0x30, 0,    0,    4,    0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0, 6, 0,
                       0xFF, 0xFF, 0xFF, 0xFF, 0x20, 0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(::setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(f.c_str(), 12345, 12346), 0);
    }
    const std::string attrs = Tool("getfattr -d -m - --absolute-names " + f + " | tail -n +2");
    const std::string facl = Tool("getfacl -c " + f);
    const ino_t before = statOf(f).st_ino;

    Rewrite(f, "new ");
    EXPECT_EQ(ReadFileText(f), "new old content");
    EXPECT_NE(statOf(f).st_ino, before) << "written through a new file";
    char value[16] = {};
    EXPECT_EQ(::getxattr(f.c_str(), "user.rating", value, sizeof value), 1);
    EXPECT_EQ(std::string(value, 1), "5");
    Bytes aclNow(64);
    ssize_t n = ::getxattr(f.c_str(), "system.posix_acl_access", aclNow.data(), aclNow.size());
    ASSERT_GT(n, 0);
    aclNow.resize(static_cast<size_t>(n));
    EXPECT_EQ(aclNow, acl);
    EXPECT_EQ(statOf(f).st_mode & 0777, 0664u) << "the group bits are the ACL's mask";
    if (!attrs.empty()) {
        EXPECT_EQ(Tool("getfattr -d -m - --absolute-names " + f + " | tail -n +2"), attrs);
        EXPECT_EQ(Tool("getfacl -c " + f), facl);
    }
    if (root) {
        EXPECT_EQ(statOf(f).st_uid, 12345u);
        EXPECT_EQ(statOf(f).st_gid, 12346u);
    }
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.mp3"});
}

TEST_F(Rewrites, AFileWithHardLinksOrAnOwnerThatCannotBeKeptIsRewrittenInPlace) {
    const std::string f = dir.file("a.mp3"), link = dir.file("b.mp3");
    WriteFileText(f, "old");
    ASSERT_EQ(::link(f.c_str(), link.c_str()), 0);
    const ino_t inode = statOf(f).st_ino;
    Rewrite(f, "new ");
    EXPECT_EQ(ReadFileText(f), "new old");
    // Replacing the name "a.mp3" with a new file would have left "b.mp3" on the old inode with the
    // old content.
    EXPECT_EQ(ReadFileText(link), "new old") << "both names show the new content";
    EXPECT_EQ(statOf(f).st_ino, inode);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));

    // Shrinking in place cuts the file.
    AtomicReplace(f, [&](int fd) { WriteAllAt(fd, "x", 1, 0, f); });
    // Seven bytes ("new old") became one. Without the cut the file would read "xew old".
    EXPECT_EQ(ReadFileText(link), "x");

    // An owner the user may not give (refused chown): the same file, changed in place.
    const std::string g = dir.file("c.mp3");
    WriteFileText(g, "old");
    const ino_t gInode = statOf(g).st_ino;
    {
        // The fault covers the rewrite's own "chown" step. The direct ::chown below is a plain
        // system call and still has to succeed when run as root.
        ScopedFault refuse(FailStep("chown", EPERM));
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(g.c_str(), 12345, 12345), 0);
        }
        Rewrite(g, "new ");
    }
    EXPECT_EQ(ReadFileText(g), "new old");
    EXPECT_EQ(statOf(g).st_ino, gInode);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
}

TEST_F(Rewrites, AnotherUsersFileEditedInASharedFolderKeepsItsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    // Both permissions matter: the open folder lets user 12345 create files next to the song, and
    // mode 0666 further down lets that user write to a file owned by 12346.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string f = dir.file("shared.mp3");
    WriteFileText(f, "old");
    ASSERT_EQ(::chown(f.c_str(), 12346, 12346), 0);
    ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
    ASSERT_EQ(::setxattr(f.c_str(), "user.rating", "3", 1, 0), 0);
    const ino_t inode = statOf(f).st_ino;
    // User 12345 edits the file of user 12346: a new file would be 12345's.
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        // The group goes first, because after setuid the process is no longer root and may not
        // change its group.
        if (::setgid(12345) == 0 && ::setuid(12345) == 0) {
            try {
                Rewrite(f, "new ");
                code = 0;
            } catch (const FileError&) {
                // The exit code tells the parent what happened: 0 for a finished rewrite, 1 when
                // the user could not be switched, 2 for a FileError. The child leaves through
                // _exit, so it neither runs the destructor of `dir` nor continues with the
                // remaining tests.
                code = 2;
            }
        }
        ::_exit(code);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so this is checked before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileText(f), "new old");
    EXPECT_EQ(statOf(f).st_uid, 12346u);
    EXPECT_EQ(statOf(f).st_gid, 12346u);
    EXPECT_EQ(statOf(f).st_ino, inode) << "rewritten in place";
    char value[4] = {};
    EXPECT_EQ(::getxattr(f.c_str(), "user.rating", value, sizeof value), 1);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"shared.mp3"});
}

// The two ways a file is rewritten, each with a file set up for it.
struct Way {
    const char* name;
    // A second name for the file is what forces the in-place rewrite.
    bool hardLink;
};
const Way kWays[] = {{"atomic replace", false}, {"in place", true}};

TEST_F(Rewrites, AFailureAtAnyStepLeavesTheOldFile) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        // Each way gets its own folder, so the exact listing compared below holds nothing from the
        // previous one.
        TempDir d;
        const std::string f = d.file("a.mp3"), link = d.file("b.mp3");
        const std::string old(5000, 'o');
        std::vector<std::string> names = {"a.mp3"};
        WriteFileText(f, old);
        if (way.hardLink) {
            ASSERT_EQ(::link(f.c_str(), link.c_str()), 0);
            names.push_back("b.mp3");
        }
        // A first rewrite without faults records the steps in order; the loop then repeats the
        // rewrite once per recorded step and fails a different one each time. New steps in the
        // rewrite are thus covered without changing this test.
        StepLog log;
        {
            ScopedFault record(log.hook());
            Rewrite(f, "n");
        }
        // Steps are numbered from 1 for FailNthStep, but the log is indexed from 0, hence k - 1 in
        // the trace.
        for (size_t k = 1; k <= log.steps->size(); ++k) {
            SCOPED_TRACE("failing step " + (*log.steps)[k - 1].first);
            WriteFileText(f, old); // in place: the hard link stays
            {
                ScopedFault fault(FailNthStep(static_cast<int>(k), EIO));
                // Each recorded step must both raise an error and leave the old content, so a step
                // whose failure is ignored, or that comes too late to undo the change, fails the
                // test.
                EXPECT_THROW(Rewrite(f, "n"), FileError);
            }
            EXPECT_EQ(ReadFileText(f), old);
            EXPECT_EQ(ListFolder(d.path()), names);
        }
    }
}

TEST_F(Rewrites, ACrashAtAnyStepLeavesTheOldOrTheNewFileOnceTheFolderIsTidied) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        TempDir d;
        const std::string f = d.file("a.mp3"), link = d.file("b.mp3");
        const std::string old(300000, 'o');
        // One byte longer than the old content, so the size printed on a failure (300000 or
        // 300001) points to which version was nearly there.
        const std::string now = "n" + old;
        std::vector<std::string> names = {"a.mp3"};
        if (way.hardLink)
            names.push_back("b.mp3");
        int n = 1;
        // The step count is not known beforehand: n grows until a round gets through without a
        // crash. The increment also runs after that last round, so n ends one above its number.
        for (bool crashed = true; crashed; ++n) {
            SCOPED_TRACE("crash at step " + std::to_string(n));
            // Every round starts from an empty folder, so the file and its link are made afresh
            // and no leftover of an earlier crash can help or hinder.
            for (const std::string& name : ListFolder(d.path()))
                ASSERT_EQ(::unlink(d.file(name).c_str()), 0);
            WriteFileText(f, old);
            if (way.hardLink) {
                ASSERT_EQ(::link(f.c_str(), link.c_str()), 0);
            }
            crashed = CrashAtStep(n, [&] { Rewrite(f, "n"); });
            // The checks come after the tidy because a crash during an in-place rewrite may leave
            // the file half changed until its recovery copy is put back.
            TidyReport report = TidyFolder(d.path()); // the next load
            EXPECT_TRUE(report.failed.empty());
            const std::string content = ReadFileText(f);
            EXPECT_TRUE(content == old || content == now) << content.size() << " bytes";
            if (way.hardLink) {
                EXPECT_EQ(ReadFileText(link), content);
            }
            EXPECT_EQ(ListFolder(d.path()), names) << "nothing of the write is left";
        }
        // At least five steps must really have crashed: n = 7 means round 6 completed after
        // crashes in rounds 1 to 5. Without this, a hook that never fires would let the test pass.
        EXPECT_GT(n, 6);
        // The last round ran to its end, so here only the new content is right.
        EXPECT_EQ(ReadFileText(f), now);
    }
}

TEST_F(Rewrites, ACopyThatCouldNotBePutBackAtOnceIsPutBackByTheNextTidy) {
    const std::string f = dir.file("a.mp3");
    const std::string old = std::string(6000, 'o') + " old tail";
    WriteFileText(f, old);
    // One piece of the new content written, then every write fails: the change and the
    // putting back alike. The file is torn, its copy beside it.
    ASSERT_TRUE(InterruptRewrite(f, ToBytes(std::string(9000, 'n')), 1));
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{".a.mp3.tavrin-recovery", "a.mp3"}));
    EXPECT_NE(ReadFileText(f), old);
    TidyReport report = TidyFolder(dir.path());
    EXPECT_EQ(report.restored, std::vector<std::string>{f});
    EXPECT_EQ(ReadFileText(f), old);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.mp3"});
    ASSERT_EQ(TidyNotices(report).size(), 1u);
    EXPECT_NE(TidyNotices(report)[0].find(f), std::string::npos);
}

TEST_F(Rewrites, TheTidyTouchesOnlyTavrinsOwnUnlockedRegularFiles) {
    const std::string sub = dir.mkdir("sub");
    WriteFileText(dir.file(".a.mp3.tavrin-tmp-Ab12Cd"), "stale");
    WriteFileText(dir.file(".tavrin-x1Y2z3"), "stale, earlier name");
    WriteFileText(dir.file(".a.mp3.tavrin-tmp-Ab12"), "not the pattern");
    WriteFileText(dir.file("a.mp3.tavrin-tmp-Ab12Cd"), "not hidden");
    WriteFileText(dir.file(".tavrin-toolong"), "not the pattern");
    WriteFileText(sub + "/.b.mp3.tavrin-tmp-Ab12Cd", "in a subfolder: not this folder's");
    ASSERT_EQ(::symlink((sub + "/.b.mp3.tavrin-tmp-Ab12Cd").c_str(),
                        dir.file(".c.mp3.tavrin-tmp-Ab12Cd").c_str()),
              0);
    ASSERT_EQ(::mkdir(dir.file(".d.mp3.tavrin-tmp-Ab12Cd").c_str(), 0755), 0);
    // A temporary file a running write holds.
    const std::string busy = dir.file(".e.mp3.tavrin-tmp-Ab12Cd");
    WriteFileText(busy, "in use");
    UniqueFd held(::open(busy.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    // A recovery copy that is not one of ours, and one whose file is gone.
    WriteFileText(dir.file(".f.mp3.tavrin-recovery"), "not a recovery copy");
    const std::string gone = dir.file("g.mp3");
    WriteFileText(gone, "g");
    ASSERT_TRUE(InterruptRewrite(gone, ToBytes("x"), 0));
    ASSERT_EQ(::unlink(gone.c_str()), 0);

    TidyReport report = TidyFolder(dir.path());
    EXPECT_EQ(report.removedTemporaryFiles, 2);
    EXPECT_TRUE(report.restored.empty());
    EXPECT_EQ(report.failed.size(), 2u);
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{".a.mp3.tavrin-tmp-Ab12", ".c.mp3.tavrin-tmp-Ab12Cd",
                                        ".d.mp3.tavrin-tmp-Ab12Cd", ".e.mp3.tavrin-tmp-Ab12Cd",
                                        ".f.mp3.tavrin-recovery", ".g.mp3.tavrin-recovery",
                                        ".tavrin-toolong", "a.mp3.tavrin-tmp-Ab12Cd", "sub"}));
    EXPECT_EQ(ReadFileText(sub + "/.b.mp3.tavrin-tmp-Ab12Cd"), "in a subfolder: not this folder's");
}

TEST(TavrinNames, AreRecognisableAndFitTheFileSystem) {
    EXPECT_EQ(RecoveryName("song.mp3"), ".song.mp3.tavrin-recovery");
    EXPECT_TRUE(IsRecoveryFileName(".song.mp3.tavrin-recovery"));
    EXPECT_FALSE(IsRecoveryFileName("song.mp3.tavrin-recovery"));
    EXPECT_FALSE(IsRecoveryFileName(".tavrin-recovery"));
    EXPECT_TRUE(IsTempFileName(".song.mp3.tavrin-tmp-a1B2c3"));
    EXPECT_FALSE(IsTempFileName(".song.mp3.tavrin-tmp-a1B2c"));
    EXPECT_FALSE(IsTempFileName(".song.mp3.tavrin-tmp-a1B2c3.mp3"));

    // The longest names a file system allows still get a recovery copy and temporary files,
    // and two of them that differ only at the end get different ones.
    TempDir dir;
    const std::string a = std::string(250, 'a') + "1.mp3", b = std::string(250, 'a') + "2.mp3";
    EXPECT_NE(RecoveryName(a), RecoveryName(b));
    EXPECT_LE(RecoveryName(a).size(), 255u);
    const std::string f = dir.file(a);
    WriteFileText(f, "old");
    RewriteWith(f, ToBytes("new"));
    Rewrite(f, "newer ");
    EXPECT_EQ(ReadFileText(f), "newer new");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{a});
}

} // namespace
} // namespace tavrin::test
