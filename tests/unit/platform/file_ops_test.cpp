// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using test::Bytes;
using test::FailStep;
using test::ListFolder;
using test::ReadFileBytes;
using test::ReadFileText;
using test::ScopedFault;
using test::StepLog;
using test::TempDir;
using test::ToBytes;
using test::WriteFileText;

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so the result compares directly with a number such as 0644.
    return st.st_mode & 07777;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

void setTimes(const std::string& path, timespec atime, timespec mtime) {
    // utimensat takes the access time first and the modification time second.
    timespec ts[2] = {atime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// Expects `f` to throw a FileError with this cause (and errno, when given).
template <typename F> FileError expectFileError(F f, int cause, int err = -1) {
    try {
        f();
    } catch (const FileError& e) {
        EXPECT_EQ(e.cause(), cause) << e.what();
        if (err >= 0) {
            EXPECT_EQ(e.osErrno(), err) << e.what();
        }
        return e;
    }
    ADD_FAILURE() << "no FileError thrown";
    // Reached when nothing was thrown. The failure is already recorded, and this placeholder lets
    // the rest of the test run.
    return FileError(0, 0, "");
}

// Every test leaves the seam empty, whatever it did.
class FileOps : public ::testing::Test {
  protected:
    void TearDown() override { SetFaultHook(nullptr); }
    TempDir dir;
};

// ---------------------------------------------------------------------------------------------

TEST(HasMp3Extension, AcceptsEveryLetterCaseOfDotMp3Only) {
    struct Case {
        const char* path;
        bool ok;
    };
    const Case cases[] = {
        {"/music/a.mp3", true},
        {"/music/a.Mp3", true},
        {"/music/a.mP3", true},
        {"/music/a.MP3", true},
        {".mp3", true},
        {"mp3", false},
        {"", false},
        {"/music/a.mp3x", false},
        {"/music/a.MPEG", false},
        {"/music/a.mp4", false},
        {"/music/amp3", false},
        {"/music/a.mp3 ", false},
        {"/music/a_mp3", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasMp3Extension(c.path), c.ok) << c.path;
}

// A mode of 0444 becomes 0644: only the owner's write bit is added. A mode of 0640 has that bit
// already, so no chmod may happen, and the step log shows this where the mode alone could not.
TEST_F(FileOps, MakeWritableAddsOwnerWriteOnlyWhenMissing) {
    std::string f = dir.file("ro.mp3");
    WriteFileText(f, "x");
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    MakeWritable(f);
    EXPECT_EQ(modeOf(f), 0644u); // u+w, nothing else

    ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
    StepLog log;
    {
        ScopedFault fault(log.hook());
        MakeWritable(f);
    }
    EXPECT_EQ(modeOf(f), 0640u);
    EXPECT_FALSE(log.has("chmod")) << "a writable file is left alone";
}

TEST_F(FileOps, MakeWritableFailuresRaiseFileErrors) {
    expectFileError([&] { MakeWritable(dir.file("missing.mp3")); }, causeFileNotFound, ENOENT);

    std::string f = dir.file("ro.mp3");
    WriteFileText(f, "x");
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    ScopedFault fault(FailStep("chmod", EPERM));
    expectFileError([&] { MakeWritable(f); }, causeAccessDenied, EPERM);
    // The injected error stands in for the chmod, so the file must still be read-only.
    EXPECT_EQ(modeOf(f), 0444u);
}

TEST_F(FileOps, FileTimesArePutBackToTheNanosecond) {
    std::string f = dir.file("t.mp3");
    WriteFileText(f, "before");
    const timespec atime{1000000000, 111111111};
    const timespec mtime{1234567890, 123456789};
    setTimes(f, atime, mtime);

    FileTimes saved = GetFileTimes(f);
    EXPECT_EQ(saved.modified.tv_sec, mtime.tv_sec);
    EXPECT_EQ(saved.modified.tv_nsec, mtime.tv_nsec);

    // Gives the file a new modification time, which the next line confirms. Without that
    // difference the restore below would prove nothing.
    WriteFileText(f, "after, longer");
    ASSERT_NE(statOf(f).st_mtim.tv_sec, mtime.tv_sec);
    setTimes(f, atime, statOf(f).st_mtim); // so that the access time is known again
    SetFileTimes(f, saved);

    struct stat st = statOf(f);
    EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec);
    EXPECT_EQ(st.st_atim.tv_sec, atime.tv_sec) << "the access time is not touched";
    EXPECT_EQ(st.st_atim.tv_nsec, atime.tv_nsec);

    expectFileError([&] { GetFileTimes(dir.file("missing.mp3")); }, causeFileNotFound);
    // The times were saved from a file that exists; only the target is missing, so the error comes
    // from setting them.
    expectFileError([&] { SetFileTimes(dir.file("missing.mp3"), saved); }, causeFileNotFound);
}

// ---------------------------------------------------------------------------------------------

TEST_F(FileOps, OpenRefusesWhatIsNotARegularFile) {
    std::string fifo = dir.file("pipe.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Must fail at once: opening a FIFO without a writer would otherwise block.
    expectFileError([&] { UniqueFd::openRead(fifo); }, causeInvalidFile);
    expectFileError([&] { UniqueFd::openReadWrite(fifo); }, causeInvalidFile);

    std::string folder = dir.mkdir("folder.mp3");
    expectFileError([&] { UniqueFd::openRead(folder); }, causeInvalidFile, EISDIR);
    expectFileError([&] { UniqueFd::openReadWrite(folder); }, causeInvalidFile, EISDIR);

    expectFileError([&] { UniqueFd::openRead("/dev/null"); }, causeInvalidFile);
    expectFileError([&] { UniqueFd::openRead(dir.file("missing.mp3")); }, causeFileNotFound,
                    ENOENT);
    expectFileError([&] { UniqueFd::openRead(dir.file("missing/x.mp3")); }, causeFileNotFound);
    WriteFileText(dir.file("file"), "x");
    // Here a regular file stands where a folder should be, which is a bad path. With a missing
    // folder, as above, the cause is file not found.
    expectFileError([&] { UniqueFd::openRead(dir.file("file/x.mp3")); }, causeBadPath, ENOTDIR);
}

TEST_F(FileOps, OpenGivesABlockingCloseOnExecDescriptor) {
    std::string f = dir.file("a.mp3");
    WriteFileText(f, "0123456789");
    UniqueFd fd = UniqueFd::openReadWrite(f);
    ASSERT_TRUE(fd);
    // Later reads and writes expect a blocking descriptor, and close-on-exec keeps it from being
    // inherited by a program that is started.
    EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0);

    // Moving hands over ownership: the old object is empty afterwards, so the descriptor is closed
    // once.
    UniqueFd moved = std::move(fd);
    EXPECT_FALSE(fd);
    EXPECT_TRUE(moved);
}

TEST_F(FileOps, ReadAtAndWriteAllAt) {
    std::string f = dir.file("a.mp3");
    WriteFileText(f, "0123456789");
    UniqueFd fd = UniqueFd::openReadWrite(f);

    char buf[16] = {};
    // Four bytes from position 3 of "0123456789" are "3456". From position 7 only three bytes are
    // left, and from position 100 none, which is a count of 0 and not an error.
    EXPECT_EQ(ReadAt(fd.get(), buf, 4, 3, f), 4u);
    EXPECT_EQ(std::string(buf, 4), "3456");
    EXPECT_EQ(ReadAt(fd.get(), buf, 16, 7, f), 3u) << "short only at the end of the file";
    EXPECT_EQ(ReadAt(fd.get(), buf, 16, 100, f), 0u);

    WriteAllAt(fd.get(), "AB", 2, 8, f);
    WriteAllAt(fd.get(), "Z", 1, 12, f); // beyond the end: the gap is zeros
    // The length is given because the text contains zero bytes: ten characters, two zeros for
    // positions 10 and 11, then the Z at 12, 13 in all.
    EXPECT_EQ(ReadFileText(f), std::string("01234567AB\0\0Z", 13));

    // A negative position (a file shorter than what is looked for) is a bad seek.
    expectFileError([&] { ReadAt(fd.get(), buf, 3, -128, f); }, causeBadSeek);
    expectFileError([&] { WriteAllAt(fd.get(), "x", 1, -1, f); }, causeBadSeek);

    ScopedFault fault(FailStep("write", ENOSPC));
    FileError e = expectFileError([&] { WriteAllAt(fd.get(), "x", 1, 0, f); }, causeDiskFull);
    // The error names the path passed in, since a descriptor alone doesn't tell which file it
    // belongs to.
    EXPECT_EQ(e.path(), f);
}

TEST_F(FileOps, FaultSeamIsQuietWithoutAHook) {
    SetFaultHook(nullptr);
    EXPECT_EQ(InjectedFault("write", "/x"), 0);
    {
        // Set to fail the second write to a path with b.mp3. The write to a.mp3 and the read don't
        // count, the first matching write passes, the second fails, and the third passes again.
        ScopedFault fault(FailStep("write", EIO, 2, "b.mp3"));
        EXPECT_EQ(InjectedFault("write", "/a.mp3"), 0);
        EXPECT_EQ(InjectedFault("read", "/b.mp3"), 0);
        EXPECT_EQ(InjectedFault("write", "/b.mp3"), 0);
        EXPECT_EQ(InjectedFault("write", "/b.mp3"), EIO);
        EXPECT_EQ(InjectedFault("write", "/b.mp3"), 0);
    }
    EXPECT_EQ(InjectedFault("write", "/b.mp3"), 0);
}

// ---------------------------------------------------------------------------------------------

TEST_F(FileOps, MoveRenamesAndNeverReplaces) {
    std::string a = dir.file("a.mp3"), b = dir.file("b.mp3"), c = dir.file("c.mp3");
    WriteFileText(a, "A");
    WriteFileText(b, "B");

    FileError e = expectFileError([&] { MoveFileNoReplace(a, b); }, causeGeneric, EEXIST);
    // The error names the target, because that is the name already taken.
    EXPECT_EQ(e.path(), b);
    EXPECT_EQ(ReadFileText(a), "A");
    EXPECT_EQ(ReadFileText(b), "B") << "the existing target is untouched";

    MoveFileNoReplace(a, c);
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(ReadFileText(c), "A");

    // The first file was moved away above, so now the source is what is missing. In the next call
    // the source exists and the target's folder doesn't.
    expectFileError([&] { MoveFileNoReplace(a, dir.file("d.mp3")); }, causeFileNotFound);
    expectFileError([&] { MoveFileNoReplace(c, dir.file("no/such/folder.mp3")); },
                    causeFileNotFound);
    EXPECT_EQ(ReadFileText(c), "A");
}

TEST_F(FileOps, MoveToANameDifferingOnlyInLetterCase) {
    std::string lower = dir.file("song.mp3"), upper = dir.file("SONG.mp3");
    WriteFileText(lower, "S");
    // The target name may already lead to the source itself on a file system that ignores case,
    // and that must not count as an existing target.
    MoveFileNoReplace(lower, upper);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"SONG.mp3"});
    EXPECT_EQ(ReadFileText(upper), "S");

    // Two different files whose names differ in case: still no replacement.
    WriteFileText(lower, "other");
    // Needs a file system that tells the two names apart, where they are separate files.
    expectFileError([&] { MoveFileNoReplace(lower, upper); }, causeGeneric, EEXIST);
    EXPECT_EQ(ReadFileText(upper), "S");
    EXPECT_EQ(ReadFileText(lower), "other");
}

// Two folders on different file systems, or none.
struct CrossDevice {
    // Stays null when /dev/shm can't be written to; the tests then skip before using it.
    std::unique_ptr<TempDir> other;
    bool available = false;
    explicit CrossDevice(const TempDir& here) {
        if (::access("/dev/shm", W_OK) != 0)
            return;
        other = std::make_unique<TempDir>("/dev/shm");
        // A different device number means that a plain rename between the two folders can't work,
        // so the move has to copy.
        available = statOf(other->path()).st_dev != statOf(here.path()).st_dev;
    }
};

TEST_F(FileOps, MoveAcrossFileSystemsKeepsContentModeAndTimes) {
    CrossDevice cross(dir);
    if (!cross.available)
        GTEST_SKIP() << "/dev/shm is on the same file system as " << dir.path();
    std::string from = cross.other->file("a.mp3");
    std::string to = dir.file("moved.mp3");
    Bytes content(300000);
    // The bytes change from one to the next, so a shifted or zeroed stretch in the copy would
    // show.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7);
    test::WriteFileBytes(from, content);
    ASSERT_EQ(::chmod(from.c_str(), 0640), 0);
    // Full nanoseconds, to show that the copy's time isn't rounded to seconds.
    const timespec mtime{1300000000, 987654321};
    setTimes(from, mtime, mtime);

    MoveFileNoReplace(from, to);
    EXPECT_FALSE(exists(from));
    EXPECT_EQ(ReadFileBytes(to), content);
    EXPECT_EQ(modeOf(to), 0640u);
    EXPECT_EQ(statOf(to).st_mtim.tv_sec, mtime.tv_sec);
    EXPECT_EQ(statOf(to).st_mtim.tv_nsec, mtime.tv_nsec);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"moved.mp3"});
}

TEST_F(FileOps, MoveAcrossFileSystemsFailsWholly) {
    CrossDevice cross(dir);
    if (!cross.available)
        GTEST_SKIP() << "/dev/shm is on the same file system as " << dir.path();
    std::string from = cross.other->file("a.mp3");
    std::string to = dir.file("a.mp3");
    WriteFileText(from, "audio");

    // An existing target is refused, and no temporary file is left beside it.
    WriteFileText(to, "mine");
    // The rename across devices can't be relied on to notice the target, so the refusal has to
    // hold on the copying path too.
    expectFileError([&] { MoveFileNoReplace(from, to); }, causeGeneric, EEXIST);
    EXPECT_EQ(ReadFileText(to), "mine");
    EXPECT_EQ(ReadFileText(from), "audio");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.mp3"});
    ASSERT_EQ(::unlink(to.c_str()), 0);

    // A failure at any step leaves the source where it was and nothing at the target.
    const char* steps[] = {"mkstemp", "copy", "read", "write", "chmod", "utimens", "fsync"};
    // The loop reuses one source file: each failed move must leave it in place, or the next pass
    // would have nothing to move.
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        {
            ScopedFault fault(FailStep(step, EIO));
            EXPECT_THROW(MoveFileNoReplace(from, to), FileError);
        }
        EXPECT_EQ(ReadFileText(from), "audio");
        EXPECT_TRUE(ListFolder(dir.path()).empty());
    }
    // The second rename is the one into the target folder.
    {
        // The first rename is the direct attempt, which fails between file systems anyway. The
        // second puts the finished copy under its final name.
        ScopedFault fault(FailStep("rename", EIO, 2));
        EXPECT_THROW(MoveFileNoReplace(from, to), FileError);
    }
    EXPECT_EQ(ReadFileText(from), "audio");
    EXPECT_TRUE(ListFolder(dir.path()).empty());

    // When the source cannot be removed, the copy goes again: the file exists exactly once.
    {
        ScopedFault fault(FailStep("unlink", EACCES));
        expectFileError([&] { MoveFileNoReplace(from, to); }, causeAccessDenied, EACCES);
    }
    EXPECT_EQ(ReadFileText(from), "audio");
    EXPECT_TRUE(ListFolder(dir.path()).empty());

    // With the faults gone the same move succeeds, so the failed attempts left nothing in its way.
    MoveFileNoReplace(from, to);
    EXPECT_EQ(ReadFileText(to), "audio");
    EXPECT_FALSE(exists(from));
}

// ---------------------------------------------------------------------------------------------

// Fills a temporary file; errors name `path`, as a writer names the file it replaces.
void writeText(int fd, const std::string& text, const std::string& path = "temp") {
    WriteAllAt(fd, text.data(), text.size(), 0, path);
}

TEST_F(FileOps, AtomicReplaceReplacesAndKeepsTheMode) {
    std::string f = dir.file("a.mp3");
    WriteFileText(f, "old content");
    ASSERT_EQ(::chmod(f.c_str(), 0640), 0);

    StepLog log;
    {
        ScopedFault fault(log.hook());
        // The callback only fills a descriptor. AtomicReplace makes the temporary file, gives it
        // the old mode, syncs it and renames it over the target.
        AtomicReplace(f, [](int fd) { writeText(fd, "new"); });
    }
    EXPECT_EQ(ReadFileText(f), "new");
    EXPECT_EQ(modeOf(f), 0640u);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.mp3"});
    for (const char* step : {"mkstemp", "write", "chmod", "fsync", "rename"})
        EXPECT_TRUE(log.has(step)) << step;
}

TEST_F(FileOps, AtomicReplaceFailureLeavesTheTargetAsItWas) {
    std::string f = dir.file("a.mp3");
    // The length of 13 keeps the zero byte inside the text; without it the string would end after
    // "old ".
    Bytes old = ToBytes(std::string("old \0 content", 13));
    test::WriteFileBytes(f, old);
    ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
    // The odd 5 nanoseconds serve as a mark: a target written again, even with the same bytes,
    // would lose them.
    const timespec mtime{1200000000, 5};
    setTimes(f, mtime, mtime);

    struct Case {
        const char* step;
        int err;
        int cause;
    };
    const Case cases[] = {
        {"mkstemp", EACCES, causeAccessDenied},
        {"write", ENOSPC, causeDiskFull},
        {"chmod", EIO, causeHardIO},
        {"fsync", EIO, causeHardIO},
        {"rename", EBUSY, causeSharingViolation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        {
            ScopedFault fault(FailStep(c.step, c.err));
            // The callback passes the target's path, so a failed write names the file the user
            // knows and not the temporary one.
            FileError e = expectFileError(
                [&] { AtomicReplace(f, [&](int fd) { writeText(fd, "new content", f); }); },
                c.cause, c.err);
            EXPECT_EQ(e.path(), f);
        }
        EXPECT_EQ(ReadFileBytes(f), old);
        EXPECT_EQ(modeOf(f), 0600u);
        EXPECT_EQ(statOf(f).st_mtim.tv_nsec, 5);
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.mp3"}) << "temp left";
    }

    // The writer itself failing half-way.
    EXPECT_THROW(AtomicReplace(f,
                               [&](int fd) {
                                   // Some bytes are already in the temporary file when the
                                   // callback throws. The exception has to reach the caller, and
                                   // the temporary file has to go.
                                   writeText(fd, "half");
                                   throw FileError::endOfFile(f);
                               }),
                 FileError);
    EXPECT_EQ(ReadFileBytes(f), old);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.mp3"});
}

TEST_F(FileOps, AtomicReplaceOnAFileSystemWithoutModes) {
    // FAT refuses a change of mode with EPERM: the replacement still happens.
    std::string f = dir.file("a.mp3");
    WriteFileText(f, "old");
    for (int err : {EPERM, EOPNOTSUPP}) {
        ScopedFault fault(FailStep("chmod", err));
        // The errno is part of the text, so the second pass can't succeed on what the first one
        // left.
        AtomicReplace(f, [&](int fd) { writeText(fd, "new " + std::to_string(err), f); });
        EXPECT_EQ(ReadFileText(f), "new " + std::to_string(err));
    }
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.mp3"});
}

TEST_F(FileOps, AtomicReplaceCreatesAMissingFileAndFollowsSymlinks) {
    std::string f = dir.file("new.ini");
    // Fixes the mask so that the mode of a new file is known: 0666 without 022 is 0644. The old
    // mask is put back right after the call because it belongs to the whole process.
    mode_t mask = ::umask(022);
    AtomicReplace(f, [](int fd) { writeText(fd, "[x]"); });
    ::umask(mask);
    EXPECT_EQ(ReadFileText(f), "[x]");
    EXPECT_EQ(modeOf(f), 0644u);

    std::string real = dir.file("real.mp3"), link = dir.file("link.mp3");
    WriteFileText(real, "real");
    // The link's target is relative, so it has to be resolved from the link's folder and not from
    // the current one.
    ASSERT_EQ(::symlink("real.mp3", link.c_str()), 0);
    AtomicReplace(link, [](int fd) { writeText(fd, "changed"); });
    struct stat lst {};
    // lstat looks at the link itself. A plain stat would follow it and couldn't tell whether it
    // had been replaced by a file.
    ASSERT_EQ(::lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode)) << "the link stays a link";
    EXPECT_EQ(ReadFileText(real), "changed");

    // A folder can't be replaced, and a missing parent folder isn't created.
    expectFileError([&] { AtomicReplace(dir.path(), [](int) {}); }, causeInvalidFile);
    expectFileError([&] { AtomicReplace(dir.file("no/such.mp3"), [](int) {}); }, causeFileNotFound);
}

} // namespace
} // namespace tavrin
