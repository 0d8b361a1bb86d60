// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery copies a run may trust: a crash at every step of an in-place rewrite, then a run by
// the same user, by another user, or after another program changed the file, leaves the old,
// the new or the other program's file; a copy another user made, one that names another file
// or a link, one of an earlier version or one over a file changed since is left and reported;
// a run that only looks changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_ops.h"
#include "platform/recovery.h"
#include "platform/temp_file.h"
#include "support/crash_injection.h"
#include "support/fault_injection.h"
#include "support/interrupted_write.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin::test {
namespace {

constexpr uid_t kNobody = 65534;

Bytes Song(const std::string& title, int frames = 12) {
    Bytes b = Id3v2Tag(3, Text23("TIT2", title));
    Put(b, FixtureAudio(frames));
    return b;
}

// A tag editor's write: the new content replaces the old (in place for a hard-linked file).
void Replace(const std::string& path, const Bytes& content) {
    AtomicReplace(path, [&](int fd) { WriteAllAt(fd, content.data(), content.size(), 0, path); });
}

// Another program rewrites the file in place (the same inode).
void RewriteByAnotherProgram(const std::string& path, const Bytes& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ::close(fd);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// What TidyFolder did when user 65534 ran it (in a child process).
struct OtherRun {
    int restored = -1;
    int failed = -1;
};
OtherRun TidyAsAnotherUser(const std::string& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(255);
        const TidyReport r = TidyFolder(folder);
        ::_exit(static_cast<int>(std::min<size_t>(r.restored.size(), 9) * 10 +
                                 std::min<size_t>(r.failed.size(), 9)));
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 255)
        return {};
    return {WEXITSTATUS(status) / 10, WEXITSTATUS(status) % 10};
}

enum class After { sameUser, anotherUser, anotherProgram, fileOwner };
struct AfterCase {
    const char* name;
    After after;
};
const AfterCase kAfter[] = {
    {"then a run by the same user", After::sameUser},
    {"then a run by another user, then the owner's", After::anotherUser},
    {"then another program rewrites the file, then a run", After::anotherProgram},
    {"of another user's file by root, then that user's run", After::fileOwner},
};

TEST(RecoveryTrust, ACrashAtAnyStepThenARunLeavesTheOldTheNewOrTheOtherProgramsFile) {
    const Bytes old = Song("Old"), now = Song(std::string(3000, 'N')),
                other = Song("Other program", 11);
    for (const AfterCase& c : kAfter) {
        SCOPED_TRACE(c.name);
        const bool twoUsers = c.after == After::anotherUser || c.after == After::fileOwner;
        if (twoUsers && ::geteuid() != 0) {
            std::printf("skipped without root: %s\n", c.name);
            continue;
        }
        TempDir d;
        ASSERT_EQ(::chmod(d.path().c_str(), 0755), 0); // another user may look
        const std::string f = d.file("a.mp3"), link = d.file("b.mp3");
        const std::string copyPath = d.file(RecoveryName("a.mp3"));
        int n = 1;
        bool sawTorn = false, sawRestored = false;
        for (bool crashed = true; crashed; ++n) {
            SCOPED_TRACE("crash at step " + std::to_string(n));
            for (const std::string& name : ListFolder(d.path()))
                ASSERT_EQ(::unlink(d.file(name).c_str()), 0);
            WriteFileBytes(f, old);
            ASSERT_EQ(::link(f.c_str(), link.c_str()), 0); // rewritten in place
            if (c.after == After::fileOwner) {
                ASSERT_EQ(::chown(f.c_str(), kNobody, kNobody), 0);
                ASSERT_EQ(::chown(d.path().c_str(), kNobody, kNobody), 0);
            }
            crashed = CrashAtStep(n, [&] { Replace(f, now); });
            const Bytes left = ReadFileBytes(f);
            const bool copy = Exists(copyPath);
            if (left != old && left != now) {
                sawTorn = true;
                EXPECT_TRUE(copy) << "a torn file has its recovery copy";
            }
            switch (c.after) {
            case After::sameUser:
                break;
            case After::anotherUser: {
                const OtherRun other = TidyAsAnotherUser(d.path());
                EXPECT_EQ(other.restored, 0);
                EXPECT_EQ(other.failed, copy ? 1 : 0);
                EXPECT_EQ(ReadFileBytes(f), left) << "another user's run changes nothing";
                EXPECT_EQ(Exists(copyPath), copy);
                break;
            }
            case After::fileOwner: {
                if (copy) {
                    // Root's own run leaves the copy it gave the file's owner.
                    const TidyReport root = TidyFolder(d.path(), TidyMode::look);
                    ASSERT_EQ(root.failed.size(), 1u);
                    EXPECT_NE(root.failed[0].find("the copy belongs to another user"),
                              std::string::npos);
                }
                const OtherRun owner = TidyAsAnotherUser(d.path());
                EXPECT_EQ(owner.restored, copy ? 1 : 0);
                EXPECT_EQ(owner.failed, 0);
                EXPECT_FALSE(Exists(copyPath));
                break;
            }
            case After::anotherProgram:
                RewriteByAnotherProgram(f, other);
                break;
            }
            const TidyReport r = TidyFolder(d.path());
            const Bytes content = ReadFileBytes(f);
            if (c.after == After::fileOwner) {
                EXPECT_TRUE(r.empty()) << Lines(TidyNotices(r));
                EXPECT_TRUE(content == old || content == now) << content.size() << " bytes";
            } else if (c.after == After::anotherProgram) {
                EXPECT_EQ(content, other) << "the other program's file stays";
                EXPECT_TRUE(r.restored.empty());
                if (copy) {
                    ASSERT_EQ(r.failed.size(), 1u);
                    EXPECT_EQ(r.failed[0], "A recovery copy for " + f +
                                               " does not match the file and was left as it is: "
                                               "the file was changed since the interrupted write");
                    EXPECT_TRUE(Exists(copyPath));
                }
            } else {
                EXPECT_TRUE(r.failed.empty()) << Lines(r.failed);
                EXPECT_TRUE(content == old || content == now) << content.size() << " bytes";
                EXPECT_FALSE(Exists(copyPath));
                if (!r.restored.empty() && !sawRestored) {
                    sawRestored = true;
                    EXPECT_EQ(MutagenFrames(f),
                              (std::vector<std::string>{"VERSION=2.3.0", "TIT2=Old"}));
                    EXPECT_EQ(AudioBytes(f), FixtureAudio(12));
                }
            }
            EXPECT_EQ(ReadFileBytes(link), content) << "both names show one file";
        }
        EXPECT_TRUE(sawTorn);
        EXPECT_GT(n, 10);
    }
}

TEST(RecoveryTrust, ACrashWhileACopyIsPutBackLeavesItForTheNextRun) {
    const Bytes old = Song("Old", 20);
    // The write stopped after this many pieces of the new content (-1: whole, the file cut to
    // its new length, just before the copy went).
    const struct {
        const char* name;
        Bytes now;
        int pieces;
    } writes[] = {{"a longer file, two pieces written", Song(std::string(5000, 'N'), 20), 2},
                  {"a shorter file, one piece written", Song("S", 14), 1},
                  {"a shorter file, all written and cut", Song("S", 14), -1}};
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        TempDir d;
        const std::string f = d.file("a.mp3");
        int n = 1;
        for (bool crashed = true; crashed; ++n) {
            SCOPED_TRACE("crash at step " + std::to_string(n) + " of the putting back");
            for (const std::string& name : ListFolder(d.path()))
                ASSERT_EQ(::unlink(d.file(name).c_str()), 0);
            if (w.pieces < 0) {
                ASSERT_FALSE(LeaveCopy(f, old, w.now).empty());
            } else {
                WriteFileBytes(f, old);
                ASSERT_TRUE(InterruptRewrite(f, w.now, w.pieces));
            }
            crashed = CrashAtStep(n, [&] { TidyFolder(d.path()); });
            const TidyReport r = TidyFolder(d.path());
            EXPECT_TRUE(r.failed.empty()) << Lines(r.failed);
            EXPECT_EQ(ReadFileBytes(f), old);
            EXPECT_EQ(ListFolder(d.path()), std::vector<std::string>{"a.mp3"});
        }
        EXPECT_GT(n, 4);
    }
}

// ---- Copies that are left as they are -----------------------------------------------------------

// Overwrites the first `from` in the file with `to` (as long).
void Patch(const std::string& path, const std::string& from, const std::string& to) {
    Bytes b = ReadFileBytes(path);
    const std::string text = ToString(b);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(from.size(), to.size());
    std::memcpy(b.data() + at, to.data(), to.size());
    RewriteByAnotherProgram(path, b);
}

struct LeftCase {
    const char* name;
    const char* file; // the file the copy is made for
    bool needsRoot;
    std::function<void(const TempDir& d, const std::string& file, const std::string& copy)> tamper;
    const char* reason;
};

TEST(RecoveryTrust, ACopyThatCannotProveItsFileIsLeftAndReported) {
    const Bytes old = Song("Old"), now = Song("New title");
    const std::vector<LeftCase> cases = {
        {"another user's copy", "abcd.mp3", true,
         [](const TempDir&, const std::string&, const std::string& copy) {
             ASSERT_EQ(::chown(copy.c_str(), kNobody, kNobody), 0);
         },
         "the copy belongs to another user"},
        {"a copy others may write", "abcd.mp3", false,
         [](const TempDir&, const std::string&, const std::string& copy) {
             ASSERT_EQ(::chmod(copy.c_str(), 0664), 0);
         },
         "the copy is writable by other users"},
        {"a copy that is a link", "abcd.mp3", false,
         [](const TempDir& d, const std::string&, const std::string& copy) {
             const std::string moved = d.mkdir("elsewhere") + "/copy";
             ASSERT_EQ(::rename(copy.c_str(), moved.c_str()), 0);
             ASSERT_EQ(::symlink(moved.c_str(), copy.c_str()), 0);
         },
         "the copy is a symbolic link"},
        {"a copy naming a file in another folder", "abcd.mp3", false,
         [](const TempDir&, const std::string&, const std::string& copy) {
             Patch(copy, "abcd.mp3", "../d.mp3");
         },
         "it names a file in another folder"},
        {"a copy naming another file", "abcd.mp3", false,
         [old](const TempDir& d, const std::string&, const std::string& copy) {
             WriteFileBytes(d.file("abce.mp3"), old);
             Patch(copy, "abcd.mp3", "abce.mp3");
         },
         "it names another file"},
        {"a copy for a file that is not an MP3 file", "abcd.txt", false, nullptr,
         "it names a file that is not an MP3 file"},
        {"a copy for a file now a link", "abcd.mp3", false,
         [old](const TempDir& d, const std::string& file, const std::string&) {
             const std::string target = d.mkdir("other") + "/victim.mp3";
             WriteFileBytes(target, old);
             ASSERT_EQ(::unlink(file.c_str()), 0);
             ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
         },
         "the file is a symbolic link"},
        {"a copy for a file replaced since", "abcd.mp3", false,
         [now](const TempDir& d, const std::string& file, const std::string&) {
             const std::string fresh = d.file("fresh");
             WriteFileBytes(fresh, now);
             ASSERT_EQ(::rename(fresh.c_str(), file.c_str()), 0);
         },
         "the file was replaced since the interrupted write"},
        {"a file changed since, same length, old time put back", "abcd.mp3", false,
         [now](const TempDir&, const std::string& file, const std::string&) {
             const timespec t = Mtime(file);
             Bytes changed = now;
             changed[changed.size() - 1] ^= 0xFF;
             RewriteByAnotherProgram(file, changed);
             FileTimes times;
             times.modified = t;
             SetFileTimes(file, times);
         },
         "the file was changed since the interrupted write"},
        {"a file changed since, with a time from before the write", "abcd.mp3", false,
         [](const TempDir&, const std::string& file, const std::string&) {
             SetMtime(file, 1000000000);
         },
         "the file was changed since the interrupted write"},
        {"a copy of an earlier version", "abcd.mp3", false,
         [](const TempDir&, const std::string&, const std::string& copy) {
             Patch(copy, "TAVRIN-RECOVERY2", "TAVRIN-RECOVERY1");
         },
         "it was made by an earlier version of Tavrin and records nothing that shows the file "
         "is still as the interrupted write left it"},
        {"a copy cut short", "abcd.mp3", false,
         [](const TempDir&, const std::string&, const std::string& copy) {
             struct stat st {};
             ASSERT_EQ(::stat(copy.c_str(), &st), 0);
             ASSERT_EQ(::truncate(copy.c_str(), st.st_size - 1), 0);
         },
         "it is incomplete or damaged"},
        {"a copy that is not one", "abcd.mp3", false,
         [](const TempDir&, const std::string&, const std::string& copy) {
             Patch(copy, "TAVRIN-RECOVERY2", "something else!!");
         },
         "it is not a recovery copy this version of Tavrin can read"},
    };
    for (const LeftCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::printf("skipped without root: %s\n", c.name);
            continue;
        }
        TempDir d;
        const std::string file = d.file(c.file), copy = d.file(RecoveryName(c.file));
        ASSERT_EQ(LeaveCopy(file, old, now), copy);
        if (c.tamper)
            c.tamper(d, file, copy);
        const Bytes before = ReadFileBytes(file);
        const std::vector<std::string> names = ListFolder(d.path());
        for (TidyMode mode : {TidyMode::look, TidyMode::apply}) {
            const TidyReport r = TidyFolder(d.path(), mode);
            EXPECT_TRUE(r.restored.empty());
            EXPECT_TRUE(r.waiting.empty());
            EXPECT_EQ(r.failed, std::vector<std::string>{"A recovery copy for " + file +
                                                         " does not match the file and was "
                                                         "left as it is: " +
                                                         c.reason});
            EXPECT_EQ(ReadFileBytes(file), before);
            EXPECT_EQ(ListFolder(d.path()), names) << "the copy stays";
        }
    }
}

TEST(RecoveryTrust, ARunThatOnlyLooksReportsAWaitingCopyAndChangesNothing) {
    TempDir d;
    const std::string f = d.file("a.mp3");
    const Bytes old = Song("Old"), now = Song(std::string(2000, 'N'));
    WriteFileBytes(f, old);
    ASSERT_TRUE(InterruptRewrite(f, now, 1));
    const Bytes torn = ReadFileBytes(f);
    ASSERT_NE(torn, old);
    const timespec mtime = Mtime(f);
    const std::vector<std::string> names = ListFolder(d.path());
    const TidyReport look = TidyFolder(d.path(), TidyMode::look);
    EXPECT_EQ(look.waiting,
              std::vector<std::string>{"A write to " + f +
                                       " was interrupted: its recovery copy waits to be put back "
                                       "by a command that changes files (this one only reads)"});
    EXPECT_TRUE(look.failed.empty() && look.restored.empty());
    EXPECT_EQ(TidyNotices(look), look.waiting);
    EXPECT_EQ(ReadFileBytes(f), torn);
    EXPECT_EQ(Mtime(f).tv_nsec, mtime.tv_nsec);
    EXPECT_EQ(ListFolder(d.path()), names);

    const TidyReport apply = TidyFolder(d.path());
    EXPECT_EQ(apply.restored, std::vector<std::string>{f});
    EXPECT_EQ(ReadFileBytes(f), old);
    EXPECT_EQ(MutagenFrames(f), (std::vector<std::string>{"VERSION=2.3.0", "TIT2=Old"}));
    EXPECT_EQ(ListFolder(d.path()), std::vector<std::string>{"a.mp3"});
}

} // namespace
} // namespace tavrin::test
