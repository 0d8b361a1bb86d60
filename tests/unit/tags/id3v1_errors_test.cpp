// SPDX-License-Identifier: GPL-3.0-or-later
// Failures of the ID3v1 codec: each raises FileError with its cause and leaves the file as it
// was; names failing the .mp3 rule are never touched; writes make read-only files writable.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "id3v1_test_files.h"
#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;

// One entry point of the codec together with what the tests may expect of it. The return value is
// dropped, as these tests look at the error raised and the state of the file.
struct Operation {
    const char* name;
    std::function<void(const std::string&)> call;
    bool writer;       // changes a file (calls MakeWritable)
    bool needsTrailer; // refuses a file without a trailer
};

// The loops below run over this list, so an operation added here is covered by them once its two
// flags are right. WriteGenre gets a real number because -1 would return before the file is
// opened. The list is built once, and the returned reference stays valid until the program ends.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> ops = {
        {"ReadTag", [](auto& p) { CId3v1File::ReadTag(p); }, false, false},
        {"CreateTagIfMissing", [](auto& p) { CId3v1File::CreateTagIfMissing(p); }, true, false},
        {"WriteTitle", [](auto& p) { CId3v1File::WriteTitle(p, "t"); }, true, true},
        {"WriteArtist", [](auto& p) { CId3v1File::WriteArtist(p, "a"); }, true, true},
        {"WriteAlbum", [](auto& p) { CId3v1File::WriteAlbum(p, "b"); }, true, true},
        {"WriteYear", [](auto& p) { CId3v1File::WriteYear(p, "2000"); }, true, true},
        {"WriteComment", [](auto& p) { CId3v1File::WriteComment(p, "c"); }, true, true},
        {"WriteGenre", [](auto& p) { CId3v1File::WriteGenre(p, 17); }, true, true},
        {"WriteTrack", [](auto& p) { CId3v1File::WriteTrack(p, 3); }, true, true},
        {"RemoveTag", [](auto& p) { CId3v1File::RemoveTag(p); }, true, false},
        {"CleanTag", [](auto& p) { CId3v1File::CleanTag(p); }, true, false},
    };
    return ops;
}

// Runs `call` and returns the cause of the FileError it raised, -1 when it raised none.
int CauseOf(const std::function<void(const std::string&)>& call, const std::string& path) {
    // Only FileError is caught. An exception of another type escapes and fails the test, so it
    // cannot pass for a known cause.
    try {
        call(path);
    } catch (const FileError& e) {
        // The error has to carry the path exactly as the caller gave it.
        EXPECT_EQ(e.path(), path);
        return e.cause();
    }
    // Callers read -1 as success, which works as long as no real cause has that value.
    return -1;
}

// A trailer whose padding CleanTag would change, so every writer has something to write.
Bytes TrailerToChange() {
    // The title ends in three blanks for CleanTag to remove. The other values differ from those in
    // Operations(), such as year 1999 against 2000 and track 4 against 3, so each field writer
    // brings a real change.
    Bytes t = Id3v1Trailer({"Title   ", "Artist", "Album", "1999", "Comment", 4, 8});
    return t;
}

TEST(Id3v1Errors, MissingFileAndDirectory) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder.mp3"));
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        // Holds for CreateTagIfMissing too: it adds a trailer to an existing file but does not
        // create the file.
        EXPECT_EQ(CauseOf(op.call, dir.file("missing.mp3")), causeFileNotFound);
        // The directory's name ends in .mp3, so it passes the name rule and has to be rejected for
        // what it is.
        EXPECT_EQ(CauseOf(op.call, dir.file("folder.mp3")), causeInvalidFile);
        // Checked after each operation, so a file created by one of them is tied to its name.
        EXPECT_FALSE(std::filesystem::exists(dir.file("missing.mp3")));
    }
    // -1 for the genre returns before anything else, so a missing file is no error.
    EXPECT_EQ(CId3v1File::WriteGenre(dir.file("missing.mp3"), -1), 0);
}

TEST(Id3v1Errors, FilesWithoutTrailerAreNeverWrittenFromTheEnd) {
    TempDir dir;
    struct Shape {
        const char* name;
        Bytes content;
        int cause; // what a writer that needs a trailer raises
    };
    // With fewer than 128 bytes there is no position 128 bytes before the end, which gives
    // causeBadSeek, even when the file begins with the marker. A file of 4000 bytes can be
    // positioned but holds no marker there, which gives causeInvalidFile.
    const std::vector<Shape> shapes = {
        {"Empty", {}, causeBadSeek},
        {"Short", Audio(100), causeBadSeek},
        {"ShortStartingWithTag", Concat(Bytes{'T', 'A', 'G'}, Bytes(50, 0)), causeBadSeek},
        {"AudioOnly", Audio(4000), causeInvalidFile},
    };
    for (const Shape& shape : shapes) {
        for (const Operation& op : Operations()) {
            SCOPED_TRACE(std::string(shape.name) + " " + op.name);
            const std::string path = dir.file("a.mp3");
            // The content is written anew for each operation, because CreateTagIfMissing changes
            // the file and would hand the next one a trailer.
            WriteFileBytes(path, shape.content);
            int cause = CauseOf(op.call, path);
            if (op.needsTrailer) {
                EXPECT_EQ(cause, shape.cause);
            } else {
                // For reading, creating, removing and cleaning, a missing trailer is an ordinary
                // state and not an error.
                EXPECT_EQ(cause, -1);
            }
            // CreateTagIfMissing is left out because appending a trailer to such a file is its
            // job.
            if (std::string(op.name) != "CreateTagIfMissing") {
                EXPECT_EQ(ReadFileBytes(path), shape.content) << "the file changed";
            }
        }
    }
}

TEST(Id3v1Errors, InjectedFailuresLeaveTheFile) {
    struct Fault {
        const char* step;
        int err;
        int cause;
    };
    // Each entry makes one step fail with an errno value and names the cause it must turn into.
    // Together with 11 operations, each with and without a trailer, this gives 5 * 11 * 2 = 110
    // runs.
    const std::vector<Fault> faults = {
        {"open", EACCES, causeAccessDenied}, {"open", EBUSY, causeSharingViolation},
        {"read", EIO, causeHardIO},          {"write", ENOSPC, causeDiskFull},
        {"truncate", EIO, causeHardIO},
    };
    TempDir dir;
    for (const Fault& fault : faults) {
        for (const Operation& op : Operations()) {
            for (bool withTrailer : {true, false}) {
                SCOPED_TRACE(std::string(fault.step) + " " + op.name +
                             (withTrailer ? " with trailer" : " without trailer"));
                const std::string path = dir.file("a.mp3");
                const Bytes content =
                    withTrailer ? Concat(Audio(500), TrailerToChange()) : Audio(500);
                WriteFileBytes(path, content);
                // Not every operation gets to every step; on a file with a trailer, only RemoveTag
                // truncates. The flag separates a fault that was hit from one that never came up.
                bool stepTaken = false;
                int cause;
                {
                    // Returning 0 lets a step go ahead, and an errno value makes it fail. The
                    // enclosing block limits the hook to the call itself, so preparing the file
                    // and reading it back are not disturbed.
                    ScopedFault hook([&](std::string_view step, const std::string&) {
                        if (step != fault.step)
                            return 0;
                        stepTaken = true;
                        return fault.err;
                    });
                    cause = CauseOf(op.call, path);
                }
                if (stepTaken) {
                    // Once the fault was hit, its own cause must come out, even where the missing
                    // trailer would have raised another one later.
                    EXPECT_EQ(cause, fault.cause);
                } else if (!(op.needsTrailer && !withTrailer)) {
                    // If the step never came up, the call has to succeed. The one exception is a
                    // field writer on a file without a trailer, which fails for that reason.
                    EXPECT_EQ(cause, -1);
                }
                // Covers both kinds of failure, the injected one and the missing trailer. A call
                // that succeeded may have changed the file, so it is not compared.
                if (stepTaken || cause != -1) {
                    EXPECT_EQ(ReadFileBytes(path), content) << "a failed call changed the file";
                }
            }
        }
    }
}

TEST(Id3v1Errors, EveryStepThatWritesIsReached) {
    // The writers go through the file layer's seam: a write and the removal's truncation.
    TempDir dir;
    const std::string path = dir.file("a.mp3");
    std::vector<std::string> steps;
    // Records the names of the steps one call takes. The file is prepared before the hook is set,
    // so that preparation does not show up among them.
    auto run = [&](const std::function<void(const std::string&)>& call, Bytes content) {
        WriteFileBytes(path, content);
        steps.clear();
        ScopedFault hook([&](std::string_view step, const std::string&) {
            steps.emplace_back(step);
            return 0;
        });
        call(path);
    };
    auto has = [&](const char* step) {
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    };
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        run(op.call, Concat(Audio(500), TrailerToChange()));
        EXPECT_TRUE(has("open"));
        // The file has a trailer here, so CreateTagIfMissing finds nothing to add and RemoveTag
        // only shortens the file. The remaining writers must reach a write.
        bool writes = op.writer && std::string(op.name) != "CreateTagIfMissing" &&
                      std::string(op.name) != "RemoveTag";
        EXPECT_EQ(has("write"), writes);
        EXPECT_EQ(has("truncate"), std::string(op.name) == "RemoveTag");
    }
    // Without a trailer, CreateTagIfMissing does have to write, which the loop above could not
    // show.
    run([](auto& p) { CId3v1File::CreateTagIfMissing(p); }, Audio(500));
    EXPECT_TRUE(has("write"));
}

TEST(Id3v1Errors, AppendCutShortKeepsTheOldLength) {
    // A file-size limit in the middle of the new trailer stands for a disk that fills up
    // while it is appended: part of it is written, then the write fails.
    TempDir dir;
    const std::string path = dir.file("a.mp3");
    const Bytes content = Audio(1000);
    WriteFileBytes(path, content);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error that the codec can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // The new trailer needs 128 bytes and the limit leaves room for 64, so about half of it fits.
    // Only the soft limit is lowered, which allows it to be raised again afterwards.
    limit.rlim_cur = content.size() + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The limit applies to the whole process, so it is lifted right after this call and before
    // anything is checked.
    int cause = CauseOf([](auto& p) { CId3v1File::CreateTagIfMissing(p); }, path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // Any cause will do; the point is that the failure is reported.
    EXPECT_NE(cause, -1);
    // The part that was already appended has to be cut off again, back to 1000 bytes.
    EXPECT_EQ(ReadFileBytes(path), content);
}

TEST(Id3v1Errors, WritesMakeReadOnlyFilesWritable) {
    TempDir dir;
    for (const Operation& op : Operations()) {
        for (bool withTrailer : {true, false}) {
            // This combination raises an error, and `op.call` is used here without CauseOf to
            // catch it.
            if (op.needsTrailer && !withTrailer)
                continue;
            SCOPED_TRACE(std::string(op.name) + (withTrailer ? " with trailer" : ""));
            const std::string path = dir.file("ro.mp3");
            WriteFileBytes(path, withTrailer ? Concat(Audio(500), TrailerToChange()) : Audio(500));
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
            op.call(path);
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            // The owner gains the write bit while group and others keep theirs. This holds even
            // when there is nothing to write, as for RemoveTag on a file without a trailer or
            // CreateTagIfMissing on one that has it.
            if (op.writer)
                EXPECT_EQ(st.st_mode & 0777, 0644u);
            else
                EXPECT_EQ(st.st_mode & 0777, 0444u) << "a read changed the mode";
        }
    }
}

TEST(Id3v1Errors, NamesFailingTheMp3RuleAreNeverOpened) {
    TempDir dir;
    const Bytes content = Concat(Audio(500), TrailerToChange());
    // Near misses of the rule: a longer extension, other extensions, a name with no dot, and .mp3
    // in a place other than the end.
    for (const char* name : {"a.mp3x", "a.MPEG", "a.mp2", "mp3", "a.mp3.bak"}) {
        const std::string path = dir.file(name);
        WriteFileBytes(path, content);
        // Read-only, so that an operation making the file writable would show in the mode checked
        // below.
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        std::vector<std::string> steps;
        ScopedFault hook([&](std::string_view step, const std::string& p) {
            steps.push_back(std::string(step) + " " + p);
            return 0;
        });
        for (const Operation& op : Operations()) {
            SCOPED_TRACE(std::string(name) + " " + op.name);
            EXPECT_EQ(CauseOf(op.call, path), -1);
        }
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(steps.empty()) << steps.front();
        EXPECT_EQ(ReadFileBytes(path), content);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        // The result is the same as for an .mp3 file without a trailer, so callers need no special
        // case.
        const Id3v1Fields fields = CId3v1File::ReadTag(path);
        EXPECT_EQ(fields.noTag, 1);
        EXPECT_EQ(fields.title, "");
        EXPECT_EQ(fields.genre, "Other");
        // The writers return 1 as if they had succeeded, though the file is not opened. A genre of
        // -1 still gives 0, just as it does for an .mp3 file.
        EXPECT_EQ(CId3v1File::WriteTitle(path, "x"), 1);
        EXPECT_EQ(CId3v1File::WriteGenre(path, -1), 0);
        EXPECT_EQ(CId3v1File::WriteGenre(path, 3), 1);
    }
    // Missing files with such names are no error either: they are not looked at.
    EXPECT_EQ(CId3v1File::RemoveTag(dir.file("gone.wav")), 1);
    EXPECT_EQ(CId3v1File::ReadTag(dir.file("gone.wav")).noTag, 1);
}

} // namespace
} // namespace tavrin
