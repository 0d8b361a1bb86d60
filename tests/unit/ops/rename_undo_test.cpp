// SPDX-License-Identifier: GPL-3.0-or-later
// Undo after a rename or move batch the program did not live to finish: the batch is cut off
// at each step the file layer takes (the process ends there, as after kill -9), then undone.
// Every file is back under its old name in its old folder with its old bytes, the folders the
// batch made are gone, every status is OK. Undo finds a moved file by its identity, never a
// file that merely took its new name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "format/custom_format.h"
#include "journal/undo.h"
#include "ops/case_corrector.h"
#include "ops/clean_filenames.h"
#include "ops/custom_format_ops.h"
#include "ops/file_commands.h"
#include "platform/file_error.h"
#include "support/crash_injection.h"
#include "unit/ops/rich_file.h"

namespace tavrin {
namespace {

using namespace test;
namespace fs = std::filesystem;

FormatUse renameUse(bool name, bool dir, const std::string& nameText, const std::string& dirText) {
    RecordingNotifier n;
    FormatUse use;
    use.useFilenameFormat = name;
    use.useDirectoryFormat = dir;
    CFormatParser p(nameText, n);
    EXPECT_TRUE(p.Parse()) << nameText;
    use.nameFormat = p.result;
    if (dir) {
        CDirectoryFormatParser d(dirText, n);
        EXPECT_TRUE(d.Parse()) << dirText;
        use.dirFormat = d.result;
    }
    return use;
}

// A temporary folder in memory when there is one (the journal's syncs then cost nothing), else
// an ordinary one.
std::string MemoryFolder() {
    struct stat st {};
    return ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0
               ? "/dev/shm"
               : "";
}

// A folder of songs loaded into a catalogue, the journal in a folder of its own.
struct Songs {
    TempDir dir;
    TempDir state = MemoryFolder().empty() ? TempDir() : TempDir(MemoryFolder());
    std::string music = dir.mkdir("music");
    std::string journalPath = state.file("tavrin/journal.sqlite");
    TrackCatalogue cat;
    RecordingNotifier notifier;
    RecordingProgress progress;
    bool ready = true;

    Songs() {
        struct Song {
            const char* name;
            const char* title;
            const char* artist;
            const char* album;
        };
        for (const Song& s : {Song{"some_band_-_first.mp3", "First", "Band", "One"},
                              Song{"some_band_-_second.mp3", "Second", "Band", "One"},
                              Song{"other%20one_-_third.mp3", "Third", "Other", "Two"},
                              Song{"other%20one_-_fourth.mp3", "Fourth", "Other", "Three"},
                              Song{"a_last_one.mp3", "Last", "Band", "Two"}}) {
            Bytes frames = Text23("TIT2", s.title);
            Put(frames, Text23("TPE1", s.artist));
            Put(frames, Text23("TALB", s.album));
            WriteFileBytes(
                music + "/" + s.name,
                Mp3(Id3v2Tag(3, frames, 8),
                    Id3v1Trailer({.title = s.title, .artist = s.artist, .album = s.album})));
        }
        NullProgress quiet;
        LoadFolder(cat, music, false, ScanHooks{}, quiet);
        SortRows(cat, ListId::v1, colFileName, true);
        SortRows(cat, ListId::v2, colFileName, true);
    }
    std::vector<int> rows() const {
        std::vector<int> r(size_t(cat.rowCount(ListId::v1)));
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = int(i);
        return r;
    }
    // Runs `op` as a batch with the journal.
    void run(const std::function<void(BatchContext&)>& op) {
        Journal journal(JournalOptions{journalPath});
        BatchContext ctx{cat, notifier, progress, &ready, false};
        ctx.journal = &journal;
        op(ctx);
    }
    // Undoes the newest batch (or batch `id` and those after it); every file's status.
    std::vector<std::string> undo(int64_t id = 0) {
        Journal journal(JournalOptions{journalPath});
        std::vector<std::string> lines;
        try {
            UndoBatches(journal, true, id, [&](const std::string& status, const std::string& path) {
                lines.push_back(status + "\t" + path);
            });
        } catch (const std::invalid_argument&) {
            // nothing recorded yet
        }
        return lines;
    }
};

// Whether the files of `music` differ from `before` only by names: some file was moved.
bool SomeFileMoved(const std::map<std::string, Bytes>& before, const std::string& music) {
    for (const auto& [name, bytes] : before)
        if (!bytes.empty() && !fs::exists(music + "/" + name))
            return true;
    return false;
}

struct BatchCase {
    const char* name;
    std::function<void(BatchContext&, Songs&)> op;
};

const std::vector<BatchCase>& RenameBatches() {
    static const std::vector<BatchCase> cases = {
        {"rename by the filename format",
         [](BatchContext& ctx, Songs& s) {
             RenameFromFormats(ctx, ListId::v2, s.rows(),
                               renameUse(true, false, "<Artist> - <Title>", ""));
         }},
        {"move into folders the directory format makes",
         [](BatchContext& ctx, Songs& s) {
             RenameFromFormats(
                 ctx, ListId::v2, s.rows(),
                 renameUse(true, true, "<Title>", "<Current Folder>/<Artist>/<Album>/"));
         }},
        {"clean names",
         [](BatchContext& ctx, Songs& s) {
             CleanFileNames(ctx, ListId::v1, s.rows(), CCaseCorrector());
         }},
        {"typed name",
         [](BatchContext& ctx, Songs& s) {
             RenameInList(s.cat, ListId::v1, 2, "typed.mp3", ctx.journal);
         }},
    };
    return cases;
}

TEST(UndoAfterACutShortRename, EveryFileComesBackWhereverTheBatchStopped) {
    for (const BatchCase& c : RenameBatches()) {
        SCOPED_TRACE(c.name);
        int cutAfterAMove = 0;
        bool ended = false;
        for (int step = 1; step < 400 && !ended; ++step) {
            SCOPED_TRACE(step);
            Songs s;
            const std::map<std::string, Bytes> before = Tree(s.music);
            ended = !CrashAtStep(step, [&] { s.run([&](BatchContext& ctx) { c.op(ctx, s); }); });
            if (ended) // the batch ran to its end: undone as a whole
                ASSERT_TRUE(SomeFileMoved(before, s.music)) << "the batch moved nothing";
            else if (SomeFileMoved(before, s.music))
                ++cutAfterAMove;
            const std::vector<std::string> lines = s.undo();
            for (const std::string& line : lines)
                EXPECT_EQ(line.rfind("OK\t", 0), 0u) << line;
            ASSERT_EQ(Tree(s.music), before) << ::testing::PrintToString(lines);
        }
        EXPECT_TRUE(ended);
        EXPECT_GT(cutAfterAMove, 0) << "no cut came after a move";
    }
}

TEST(UndoAfterACutShortRename, AMoveOntoAnotherFileSystemComesBackToo) {
    TempDir probe;
    struct stat here {
    }, shm{};
    if (::stat(probe.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    bool ended = false;
    int cutAfterAMove = 0;
    for (int step = 1; step < 400 && !ended; ++step) {
        SCOPED_TRACE(step);
        TempDir other("/dev/shm");
        Songs s;
        const std::map<std::string, Bytes> before = Tree(s.music);
        ended = !CrashAtStep(step, [&] {
            s.run([&](BatchContext& ctx) {
                RenameFromFormats(ctx, ListId::v2, s.rows(),
                                  renameUse(false, true, "<Title>", other.path() + "/<Artist>/"));
            });
        });
        if (!ended && SomeFileMoved(before, s.music))
            ++cutAfterAMove;
        const std::vector<std::string> lines = s.undo();
        for (const std::string& line : lines)
            EXPECT_EQ(line.rfind("OK\t", 0), 0u) << line;
        ASSERT_EQ(Tree(s.music), before) << ::testing::PrintToString(lines);
    }
    EXPECT_TRUE(ended);
    EXPECT_GT(cutAfterAMove, 0);
}

// Cuts the rename batch right after its first move; returns the first file's old and new path.
std::pair<std::string, std::string> CutAfterTheFirstMove(Songs& s) {
    const std::string old = s.music + "/a_last_one.mp3", moved = s.music + "/Band - Last.mp3";
    for (int step = 1; step < 100; ++step) {
        Songs probe; // the same songs in a folder of their own, to find the step
        const bool cut = CrashAtStep(step, [&] {
            probe.run([&](BatchContext& ctx) { RenameBatches()[0].op(ctx, probe); });
        });
        if (!cut)
            break;
        if (!fs::exists(probe.music + "/a_last_one.mp3")) {
            EXPECT_TRUE(CrashAtStep(
                step, [&] { s.run([&](BatchContext& ctx) { RenameBatches()[0].op(ctx, s); }); }));
            EXPECT_TRUE(fs::exists(moved));
            return {old, moved};
        }
    }
    ADD_FAILURE() << "the batch never moved its first file";
    return {old, moved};
}

TEST(UndoAfterACutShortRename, AFileThatTookTheNewNameIsNeverMovedBack) {
    // A byte copy with the same modification time in the moved file's place (the moved file
    // itself went elsewhere): not the file the batch moved.
    {
        Songs s;
        const auto [old, moved] = CutAfterTheFirstMove(s);
        const Bytes bytes = ReadFileBytes(moved);
        const FileTimes times = GetFileTimes(moved);
        ASSERT_EQ(::rename(moved.c_str(), (s.dir.path() + "/elsewhere.mp3").c_str()), 0);
        WriteFileBytes(moved, bytes);
        SetFileTimes(moved, times);
        const std::vector<std::string> lines = s.undo();
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), "ERROR: " + OsErrorText(ENOENT) + "\t" + old),
            lines.end())
            << ::testing::PrintToString(lines);
        EXPECT_TRUE(fs::exists(moved));
        EXPECT_FALSE(fs::exists(old));
    }
    // The moved file back under its old name by hand, another file under the new one: the
    // file is found at its old name, the other one stays.
    {
        Songs s;
        const auto [old, moved] = CutAfterTheFirstMove(s);
        const Bytes bytes = ReadFileBytes(moved);
        ASSERT_EQ(::rename(moved.c_str(), old.c_str()), 0);
        WriteFileBytes(moved, Bytes{1, 2, 3});
        const std::vector<std::string> lines = s.undo();
        for (const std::string& line : lines)
            EXPECT_EQ(line.rfind("OK\t", 0), 0u) << line;
        EXPECT_EQ(ReadFileBytes(old), bytes);
        EXPECT_EQ(ReadFileBytes(moved), (Bytes{1, 2, 3}));
    }
}

TEST(UndoAfterACutShortRename, AnUndoCutShortIsUndoneWithTheBatch) {
    bool ended = false;
    for (int step = 1; step < 400 && !ended; ++step) {
        SCOPED_TRACE(step);
        Songs s;
        const std::map<std::string, Bytes> before = Tree(s.music);
        s.run([&](BatchContext& ctx) { RenameBatches()[1].op(ctx, s); });
        ASSERT_TRUE(SomeFileMoved(before, s.music));
        ended = !CrashAtStep(step, [&] { s.undo(); });
        // Batch 1 and the undo after it that shares its files, newest first.
        const std::vector<std::string> lines = s.undo(1);
        for (const std::string& line : lines)
            EXPECT_EQ(line.rfind("OK\t", 0), 0u) << line;
        ASSERT_EQ(Tree(s.music), before) << ::testing::PrintToString(lines);
    }
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace tavrin
