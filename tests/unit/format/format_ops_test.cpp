// SPDX-License-Identifier: GPL-3.0-or-later
// Tagging from names and renaming/moving by tags on real files in a temporary tree, through
// the batch commands over a loaded catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "catalogue/file_kind.h"
#include "catalogue/folder_scan.h"
#include "format/custom_format.h"
#include "ops/case_corrector.h"
#include "ops/clean_filenames.h"
#include "ops/custom_format_ops.h"
#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "support/mp3_fixture.h"
#include "support/recorders.h"
#include "support/temp_dir.h"
#include "tags/id3v1_file.h"
#include "tags/id3v2_access.h"

namespace tavrin {
namespace {

using namespace test;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Parser notices go to a local recorder and not to Fixture::notifier, so the notices a test checks
// come from the batch alone. A failed parse is reported with its text, but does not stop the test.
CFormatPattern pattern(const std::string& text) {
    RecordingNotifier n;
    CFormatParser p(text, n);
    EXPECT_TRUE(p.Parse()) << text;
    return p.result;
}

// Empty text has to parse as well: renameUse passes "" in tests that use just the name format.
CDirectoryFormat dirFormat(const std::string& text) {
    RecordingNotifier n;
    CDirectoryFormatParser p(text, n);
    EXPECT_TRUE(p.Parse()) << text;
    return p.result;
}

// An MP3 file: a few frames, optionally an ID3v2.3 tag in front and an ID3v1.1 trailer.
std::string makeMp3(const std::string& path, const std::optional<Id3v1Spec>& v1 = std::nullopt,
                    const Bytes& v2Frames = {}) {
    // Creates missing parent folders, so a test can name a file deep in a tree without building
    // the tree first.
    fs::create_directories(fs::path(path).parent_path());
    Mp3Builder b;
    // The order of the builder calls is the layout of the file, so the tag has to come before the
    // audio frames and the trailer after them. Empty v2Frames means no ID3v2 tag at all, not a tag
    // without frames.
    if (!v2Frames.empty())
        b.raw(Id3v2Tag(3, v2Frames, 64));
    b.frames(FrameSpec{}, 4);
    if (v1)
        b.id3v1(*v1);
    b.writeTo(path);
    return path;
}

// A temporary tree, a catalogue of it and recorders, tied together by the context the batch
// commands take. A test creates its files, calls load(), and then runs commands on row numbers.
// ctx is built from the other members, the address of ready among them, so it has to stay declared
// after them.
struct Fixture {
    TempDir dir;
    TrackCatalogue cat;
    RecordingNotifier notifier;
    RecordingProgress progress;
    // While this is false, a batch command returns false and does nothing. After a finished batch
    // it is true again.
    bool ready = true;
    BatchContext ctx{cat, notifier, progress, &ready, false};

    // Scans with a progress object of its own, so that the recorded begins and steps belong to the
    // batch alone. Files made after the call are not listed until it runs again.
    void load() {
        NullProgress p;
        LoadFolder(cat, dir.path(), true, ScanHooks{}, p);
    }
    // Commands take row numbers of one list, so the rows have to be asked for with the same ListId
    // that is passed to the command.
    std::vector<int> allRows(ListId list) const {
        std::vector<int> rows;
        for (int r = 0; r < cat.rowCount(list); ++r)
            rows.push_back(r);
        return rows;
    }
    // Rows are looked up by the current path: after a successful rename the new path has to be
    // given, after a refused one the old path. Tests check for a result of at least 0 before using
    // it as a row.
    int row(ListId list, const std::string& path) const { return FindRowByPath(cat, list, path); }
};

TEST(TagFromFormats, FileNameAndFoldersIntoId3v1) {
    Fixture f;
    // Both sources supply an artist: the name gives "07", "Artist X" and "Song", the folders give
    // "Band" and "Record".
    std::string a = makeMp3(f.dir.file("Band/Record/07. Artist X - Song.mp3"), Id3v1Spec{});
    // "No Fit" does not match the name format, so title and track get nothing. The folder tokens
    // are written all the same.
    std::string b = makeMp3(f.dir.file("Other/No Fit.mp3")); // no trailer yet
    std::string c = makeMp3(f.dir.file("Band/Record/abc. A - T.mp3"), Id3v1Spec{.track = 5});
    f.load();
    FormatUse use;
    use.useFilenameFormat = true;
    use.useDirectoryFormat = true;
    use.nameFormat = pattern("<Track>. <Artist> - <Title>");
    use.dirFormat = dirFormat("<Current Folder>/<Artist>/<Album>/");
    ASSERT_TRUE(TagFromFormats(f.ctx, ListId::v1, f.allRows(ListId::v1), use));

    Id3v1Fields ta = CId3v1File::ReadTag(a);
    // "07" is stored as a number and therefore reads back without its zero.
    EXPECT_EQ(ta.track, "7");
    EXPECT_EQ(ta.title, "Song");
    EXPECT_EQ(ta.artist, "Band"); // the folder's value wins over the file name's
    EXPECT_EQ(ta.album, "Record");
    Id3v1Fields tb = CId3v1File::ReadTag(b);
    EXPECT_EQ(tb.noTag, 0); // the trailer was created
    EXPECT_EQ(tb.title, "");
    // Two levels over ".../<temp>/Other/": the last level is the file's own folder.
    EXPECT_EQ(tb.artist, fs::path(f.dir.path()).filename().string());
    EXPECT_EQ(tb.album, "Other");
    Id3v1Fields tc = CId3v1File::ReadTag(c);
    EXPECT_EQ(tc.track, "5"); // "abc" has no number: the track stays
    EXPECT_EQ(tc.title, "T");

    // The catalogue shows the new values; every file succeeded.
    EXPECT_EQ(f.cat.v1Tags[size_t(f.cat.indexOfRow(ListId::v1, f.row(ListId::v1, a)))].title,
              "Song");
    ASSERT_EQ(f.progress.begins.size(), 1u);
    // The label follows the two use flags. With just one of them set it names that format alone,
    // as later tests show.
    EXPECT_EQ(f.progress.begins[0].label, "Tagged using Filename & Directory Format");
    EXPECT_EQ(f.progress.begins[0].total, 3);
    EXPECT_EQ(f.progress.steps, 3);
    EXPECT_TRUE(f.notifier.notices.empty());
    // The command gives the ready flag back, otherwise the next batch would be refused.
    EXPECT_TRUE(f.ready);
}

TEST(TagFromFormats, FileNameAndAbsoluteRootIntoId3v2) {
    Fixture f;
    std::string root = f.dir.path() + "/music";
    // Starts with a title of "Old", which has to be replaced by the token from the file name.
    std::string a = makeMp3(root + "/Band/[1999] Record/7_12 Song.mp3", std::nullopt,
                            Id3v2TextFrame("TIT2", "Old"));
    // Starts without any tag, and " - " has no "_" to split at, so the one value written, the
    // artist from the first folder level, has to create the tag.
    std::string b = makeMp3(root + "/Band/1999 Record/ - .mp3");
    f.load();
    FormatUse use;
    use.useFilenameFormat = true;
    use.useDirectoryFormat = true;
    use.nameFormat = pattern("<Track>_<Title>");
    use.dirFormat = dirFormat(root + "/<Artist>/[<Year>] <Album>/");
    ASSERT_TRUE(TagFromFormats(f.ctx, ListId::v2, f.allRows(ListId::v2), use));

    Id3v2Fields ta = ReadId3v2Fields(a, false);
    EXPECT_EQ(ta.track, "7"); // "7_12 Song": the separator "_" splits at its first place
    EXPECT_EQ(ta.title, "12 Song");
    EXPECT_EQ(ta.artist, "Band");
    EXPECT_EQ(ta.year, "1999");
    EXPECT_EQ(ta.album, "Record");
    Id3v2Fields tb = ReadId3v2Fields(b, false);
    EXPECT_EQ(tb.artist, "Band"); // the second level does not fit: only the first writes
    EXPECT_EQ(tb.year, "");
    EXPECT_EQ(tb.album, "");
    // A file whose name or folders fit only in part still counts as done.
    EXPECT_EQ(f.progress.steps, 2);
}

TEST(TagFromFormats, EmptyTokensAndGenre) {
    Fixture f;
    // The name splits into the genre "Rock" and an empty title, so one file covers both the
    // unsupported placeholder and the empty token.
    std::string a = makeMp3(f.dir.file("Rock - .mp3"), Id3v1Spec{.title = "Keep"},
                            Id3v2TextFrame("TIT2", "Keep"));
    f.load();
    FormatUse use;
    use.useFilenameFormat = true;
    use.nameFormat = pattern("<Genre> - <Title>");
    ASSERT_TRUE(TagFromFormats(f.ctx, ListId::v1, f.allRows(ListId::v1), use));
    EXPECT_EQ(CId3v1File::ReadTag(a).title, ""); // an empty ID3v1.1 token empties the field
    // Runs on the same file as the ID3v1 batch before it. The two tags hold the same title, so the
    // different results come from the tag version alone. Each batch reports the genre once.
    ASSERT_TRUE(TagFromFormats(f.ctx, ListId::v2, f.allRows(ListId::v2), use));
    EXPECT_EQ(ReadId3v2Fields(a, false).title, "Keep"); // ...an empty ID3v2 token changes nothing
    EXPECT_EQ(f.notifier.texts(),
              (Strings{"Error in custom format tagging", "Error in custom format tagging"}));
    EXPECT_EQ(f.progress.begins.back().label, "Tagged using Filename Format");
}

TEST(TagFromFormats, FailedFileIsRecordedAndTheOthersWritten) {
    Fixture f;
    std::string a = makeMp3(f.dir.file("A - One.mp3"), Id3v1Spec{});
    std::string b = makeMp3(f.dir.file("B - Two.mp3"), Id3v1Spec{});
    f.load();
    FormatUse use;
    use.useFilenameFormat = true;
    use.nameFormat = pattern("<Artist> - <Title>");
    {
        // The write error is tied to the one file name, so the second file goes through in the
        // same batch. The fault ends with this block, before the tags are read back.
        ScopedFault fault(FailStep("write", EIO, 0, "A - One"));
        TagFromFormats(f.ctx, ListId::v1, f.allRows(ListId::v1), use);
    }
    EXPECT_NE(statusText(f.cat.stateOfRow(ListId::v1, f.row(ListId::v1, a))), "OK");
    EXPECT_EQ(statusText(f.cat.stateOfRow(ListId::v1, f.row(ListId::v1, b))), "OK");
    EXPECT_EQ(CId3v1File::ReadTag(b).artist, "B");
    // Steps count successes, not files tried: one of two here.
    EXPECT_EQ(f.progress.steps, 1);
}

TEST(Batch, NoSelectionAndNotReady) {
    Fixture f;
    FormatUse use;
    use.useFilenameFormat = true;
    use.nameFormat = pattern("<Title>");
    // An empty selection is not a failure. The command returns true, reports a notice and still
    // begins its progress, with a total of 0.
    EXPECT_TRUE(TagFromFormats(f.ctx, ListId::v1, {}, use));
    EXPECT_EQ(f.notifier.texts(), Strings{"No items were selected!\n"});
    EXPECT_EQ(f.progress.begins.back().total, 0);
    f.ready = false;
    // The ready flag is tested before the selection. The rows are empty here too, but no second
    // notice appears, and the refused call leaves the flag as it found it.
    EXPECT_FALSE(RenameFromFormats(f.ctx, ListId::v1, {}, use));
    EXPECT_EQ(f.notifier.notices.size(), 1u);
    EXPECT_FALSE(f.ready);
}

// Both texts are parsed whatever the flags say, so an unused format still has to be valid. The
// flags decide which one is applied: with name false, "<Title>" is just a filler and the file
// keeps its base name.
FormatUse renameUse(bool name, bool dir, const std::string& nameFmt, const std::string& dirFmt) {
    FormatUse use;
    use.useFilenameFormat = name;
    use.useDirectoryFormat = dir;
    use.nameFormat = pattern(nameFmt);
    use.dirFormat = dirFormat(dirFmt);
    return use;
}

// The folders "Band" and "Rec" don't exist beforehand; the command has to create them below the
// file's own folder.
TEST(RenameFromFormats, RenamesThenMovesIntoACreatedTree) {
    Fixture f;
    std::string in = f.dir.mkdir("in");
    std::string a = makeMp3(
        in + "/x.mp3", Id3v1Spec{.title = "Song", .artist = "Band", .album = "Rec", .track = 3});
    f.load();
    FormatUse use =
        renameUse(true, true, "<Track> - <Artist> - <Title>", "<Current Folder>/<Artist>/<Album>/");
    use.options.useLeadingZeros = true;
    use.options.appendBitrate = true;
    use.options.appendMode = true;
    // Taken before the batch to show that renaming and moving leave the content alone, byte for
    // byte.
    const Bytes before = ReadFileBytes(a);
    ASSERT_TRUE(RenameFromFormats(f.ctx, ListId::v1, f.allRows(ListId::v1), use));

    // Track 3 becomes "03" through useLeadingZeros. Bitrate and mode are added behind the rendered
    // name, each after " - ", and before the extension.
    const std::string expected = in + "/Band/Rec/03 - Band - Song - 128 kbps - Stereo.mp3";
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadFileBytes(expected), before);
    EXPECT_EQ(f.cat.refs[0].path, expected);
    EXPECT_EQ(f.cat.refs[0].name, "03 - Band - Song - 128 kbps - Stereo.mp3");
    // The batch ran on the ID3v1 list, but the other list has to find the file under its new path
    // as well.
    EXPECT_EQ(f.row(ListId::v2, expected), 0);
    EXPECT_EQ(statusText(f.cat.states[0]), "OK");
    EXPECT_EQ(f.progress.begins[0].label, "Renamed using Filename & Directory Format");
    // Steps count files: a rename and a move of one file are a single step.
    EXPECT_EQ(f.progress.steps, 1);
    EXPECT_TRUE(f.notifier.notices.empty());
}

TEST(RenameFromFormats, MoveRemovesTheFoldersItEmptied) {
    Fixture f;
    std::string music = f.dir.mkdir("music");
    std::string a = makeMp3(music + "/Band/Old/Deeper/a.mp3", Id3v1Spec{.artist = "Band"});
    // The extension keeps this file out of the catalogue, so it is not moved. It is there to keep
    // "Old" from becoming empty.
    std::string keep = makeMp3(music + "/Band/Old/keep.txt.mp3.bak");
    // "Bandit" starts with the same letters as the new folder "Band" but is not inside it. A
    // clean-up that compared paths as plain text, without regard to the folder boundary, would
    // wrongly remove it.
    std::string b = makeMp3(music + "/Bandit/b.mp3", Id3v1Spec{.artist = "Band"});
    f.load();
    // Confirms that the .bak file is not listed; otherwise it would be moved too and the checks on
    // "Old" would mean nothing.
    ASSERT_EQ(f.cat.count, 2);
    FormatUse use = renameUse(false, true, "<Title>", music + "/<Artist>/");
    ASSERT_TRUE(RenameFromFormats(f.ctx, ListId::v1, f.allRows(ListId::v1), use));
    EXPECT_TRUE(fs::exists(music + "/Band/a.mp3"));
    EXPECT_TRUE(fs::exists(music + "/Band/b.mp3"));
    EXPECT_FALSE(fs::exists(music + "/Band/Old/Deeper")); // emptied: removed
    EXPECT_TRUE(fs::exists(music + "/Band/Old"));         // still holds a file
    EXPECT_TRUE(fs::exists(music + "/Bandit"));           // not below the new folder: kept
    EXPECT_EQ(f.progress.begins[0].label, "Renamed using Directory Format");
}

// rename() cannot cross file systems, so this move has to copy the data and delete the source.
// Mode and time are then not carried over by themselves and have to be set on the copy.
TEST(RenameFromFormats, MoveToAnotherFileSystemKeepsModeAndTime) {
    Fixture f;
    struct stat here {
    }, shm{};
    // Without a second device a plain rename would do, and the test would pass without reaching
    // the copy.
    if (::stat(f.dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    TempDir other("/dev/shm");
    std::string a = makeMp3(f.dir.file("a.mp3"), Id3v1Spec{.artist = "Band"});
    // A mode that newly created files don't usually get, so a copy left with default rights shows
    // up.
    ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
    // UTIME_OMIT leaves the access time alone and only the modification time is set, to a moment
    // long past, so that the time of copying can't be mistaken for it.
    timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    const Bytes before = ReadFileBytes(a);
    f.load();
    FormatUse use = renameUse(false, true, "<Title>", other.path() + "/<Artist>/");
    ASSERT_TRUE(RenameFromFormats(f.ctx, ListId::v1, {0}, use));
    const std::string moved = other.path() + "/Band/a.mp3";
    ASSERT_TRUE(fs::exists(moved)) << statusText(f.cat.states[0]);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadFileBytes(moved), before);
    struct stat st {};
    ASSERT_EQ(::stat(moved.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Compares whole seconds; the nanoseconds set above are not checked.
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(f.cat.refs[0].path, moved);
}

TEST(RenameFromFormats, ExistingNameIsNeverReplaced) {
    Fixture f;
    std::string a = makeMp3(f.dir.file("a.mp3"), Id3v1Spec{.title = "Song", .artist = "Band"});
    // Exactly the name that a.mp3 would get. It has to exist before load(), and as an .mp3 it is
    // listed and becomes part of the batch itself.
    std::string taken = f.dir.file("Band - Song.mp3");
    WriteFileText(taken, "someone else's file");
    std::string c = makeMp3(f.dir.file("c.mp3"), Id3v1Spec{.title = "Other", .artist = "Band"});
    f.load();
    const Bytes before = ReadFileBytes(a);
    FormatUse use = renameUse(true, false, "<Artist> - <Title>", "");
    ASSERT_TRUE(RenameFromFormats(f.ctx, ListId::v1, f.allRows(ListId::v1), use));
    // Looked up by the old path, because a refused rename must leave the catalogue entry
    // unchanged.
    int ra = f.row(ListId::v1, a);
    ASSERT_GE(ra, 0);
    EXPECT_EQ(statusText(f.cat.stateOfRow(ListId::v1, ra)), "ERROR: " + OsErrorText(EEXIST));
    EXPECT_EQ(f.cat.stateOfRow(ListId::v1, ra).osError, EEXIST);
    EXPECT_EQ(ReadFileBytes(a), before);
    EXPECT_EQ(ReadFileText(taken), "someone else's file");
    EXPECT_TRUE(fs::exists(f.dir.file("Band - Other.mp3")));
    // Three rows, one success: a.mp3 meets the existing file, the text file has no tag and so no
    // name, and c.mp3 is renamed.
    EXPECT_EQ(f.progress.steps, 1);
}

// Without a tag the rendered name is "". That has to end as the file's status and not as a rename
// to a bare extension.
TEST(RenameFromFormats, FileWithoutTagFailsAndKeepsItsName) {
    Fixture f;
    std::string a = makeMp3(f.dir.file("a.mp3"));
    f.load();
    FormatUse use = renameUse(true, false, "<Artist> - <Title>", "");
    RenameFromFormats(f.ctx, ListId::v1, {0}, use);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(statusText(f.cat.states[0]), "ERROR: The format gives an empty name");
    EXPECT_EQ(f.cat.refs[0].path, a);
}

TEST(RenameFromFormats, NamesFromTagsAreVisiblePlainNames) {
    struct Case {
        const char* file;
        std::optional<Id3v1Spec> v1;
        std::string newName; // "" when the file keeps its name
        std::string status;
    };
    const std::string empty = "ERROR: The format gives an empty name";
    const Case cases[] = {
        {"a.mp3", Id3v1Spec{.title = "...And Justice for All"}, "And Justice for All.mp3", "OK"},
        {"b.mp3", Id3v1Spec{.title = ". .hidden"}, "hidden.mp3", "OK"},
        {"c.mp3", Id3v1Spec{.title = "Tab\there\x01\x1f"}, "Tabhere.mp3", "OK"},
        {"d.mp3", Id3v1Spec{.title = "Yes."}, "Yes..mp3", "OK"},
        {"e.mp3", Id3v1Spec{.title = ".."}, "", empty},
        {"f.mp3", Id3v1Spec{.title = "/."}, "", empty},
        {"g.mp3", Id3v1Spec{}, "", empty},
        {"h.mp3", std::nullopt, "", empty},
    };
    Fixture f;
    for (const Case& c : cases)
        makeMp3(f.dir.file(c.file), c.v1);
    f.load();
    FormatUse use = renameUse(true, false, "<Title>", "");
    ASSERT_TRUE(RenameFromFormats(f.ctx, ListId::v1, f.allRows(ListId::v1), use));
    Strings expectedFolder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string now = f.dir.file(c.newName.empty() ? c.file : c.newName);
        expectedFolder.push_back(c.newName.empty() ? c.file : c.newName);
        int row = f.row(ListId::v1, now);
        ASSERT_GE(row, 0);
        EXPECT_EQ(statusText(f.cat.stateOfRow(ListId::v1, row)), c.status);
    }
    std::sort(expectedFolder.begin(), expectedFolder.end());
    EXPECT_EQ(ListFolder(f.dir.path()), expectedFolder);
    // A folder level: no hidden folder either.
    makeMp3(f.dir.file("in/x.mp3"), Id3v1Spec{.album = "...And Justice for All"});
    f.load();
    use = renameUse(false, true, "<Title>", "<Current Folder>/<Album>/");
    ASSERT_TRUE(
        RenameFromFormats(f.ctx, ListId::v1, {f.row(ListId::v1, f.dir.file("in/x.mp3"))}, use));
    EXPECT_TRUE(fs::exists(f.dir.file("in/And Justice for All/x.mp3")));
}

TEST(RenameFromFormats, TagTextsCannotLeaveTheFolderTree) {
    Fixture f;
    std::string in = f.dir.mkdir("deep/in");
    std::string a = makeMp3(in + "/a.mp3", Id3v1Spec{.artist = "../../x", .album = "a/b"});
    std::string b = makeMp3(in + "/b.mp3", Id3v1Spec{.artist = "..", .album = "."});
    f.load();
    FormatUse use = renameUse(false, true, "<Title>", "<Current Folder>/<Artist>/<Album>/");
    ASSERT_TRUE(RenameFromFormats(f.ctx, ListId::v1, f.allRows(ListId::v1), use));
    EXPECT_TRUE(fs::exists(in + "/x/ab/a.mp3")); // no leading dots: no hidden folder
    EXPECT_TRUE(fs::exists(in + "/b.mp3"));      // both levels add nothing: the file stays
    EXPECT_EQ(ListFolder(f.dir.path()), Strings{"deep"});
    EXPECT_EQ(ListFolder(f.dir.path() + "/deep"), Strings{"in"});
    EXPECT_TRUE(f.notifier.notices.empty());
}

TEST(RenameFromFormats, RefusedMoveIsTheFilesStatusAndKeepsTheFile) {
    Fixture f;
    std::string a = makeMp3(f.dir.file("a.mp3"), Id3v1Spec{.artist = "Band"});
    f.load();
    FormatUse use = renameUse(false, true, "<Title>", "<Current Folder>/<Artist>/");
    {
        // Lets the system call itself fail, after the target has been worked out. The fault is
        // gone again when the block ends.
        ScopedFault fault(FailStep("rename", EACCES));
        RenameFromFormats(f.ctx, ListId::v1, {0}, use);
    }
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(f.cat.refs[0].path, a);
    // The error belongs to the row: it is stored as its status and, as the check below shows, not
    // sent to the notifier.
    EXPECT_EQ(statusText(f.cat.states[0]), "ERROR: " + OsErrorText(EACCES));
    EXPECT_TRUE(f.notifier.texts().empty());
}

TEST(RenameFromFormats, Id3v2GenreLevelIsAnErrorAndAddsNothing) {
    Fixture f;
    std::string sorted = f.dir.mkdir("sorted");
    std::string a = makeMp3(f.dir.file("in/x.mp3"), std::nullopt,
                            Concat(Id3v2TextFrame("TCON", "Rock"), Id3v2TextFrame("TPE1", "B")));
    f.load();
    FormatUse use = renameUse(false, true, "<Title>", sorted + "/<Genre>/");
    RenameFromFormats(f.ctx, ListId::v2, {0}, use);
    // The level gives no text, so the target is the root "sorted" itself. The file is still moved
    // there, and the notice is the only sign of the missing level.
    EXPECT_TRUE(fs::exists(sorted + "/x.mp3"));
    EXPECT_EQ(f.notifier.texts(), Strings{"Error in Renaming"});
}

TEST(CleanFileNames, RenamesRowsAndRefusesExistingNames) {
    Fixture f;
    std::string a = makeMp3(f.dir.file("the_silver_bells-hey_june.MP3"));
    std::string b = makeMp3(f.dir.file("RED RIVER.mp3"));
    std::string c = makeMp3(f.dir.file("taken_name.mp3"));
    WriteFileText(f.dir.file("Taken Name.mp3"), "other");
    f.load();
    ASSERT_TRUE(CleanFileNames(f.ctx, ListId::v2, f.allRows(ListId::v2), CCaseCorrector()));
    EXPECT_TRUE(fs::exists(f.dir.file("The Silver Bells-Hey June.mp3")));
    EXPECT_TRUE(fs::exists(f.dir.file("Red River.mp3")));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(c));
    EXPECT_EQ(ReadFileText(f.dir.file("Taken Name.mp3")), "other");
    int rc = f.row(ListId::v2, c);
    ASSERT_GE(rc, 0);
    EXPECT_EQ(f.cat.stateOfRow(ListId::v2, rc).osError, EEXIST);
    EXPECT_GE(f.row(ListId::v1, f.dir.file("Red River.mp3")), 0);
    EXPECT_EQ(f.progress.begins[0].label, "Cleaned Filename");
    // "Taken Name.mp3" is listed too, but its bytes are no MP3 stream: it is left as it is.
    EXPECT_EQ(f.progress.steps, 2);
    const int taken = f.row(ListId::v2, f.dir.file("Taken Name.mp3"));
    ASSERT_GE(taken, 0);
    EXPECT_EQ(statusText(f.cat.stateOfRow(ListId::v2, taken)),
              "ERROR: " + std::string(kNotAnMp3File));
}

TEST(CorrectCaseOfTags, BothVersions) {
    Fixture f;
    std::string a =
        makeMp3(f.dir.file("a.mp3"),
                Id3v1Spec{.title = "the silver bells",
                          .artist = "DJ BLUE",
                          .album = "x vs ub40",
                          .year = "19ab",
                          .comment = "c"},
                Concat(Id3v2TextFrame("TIT2", "hey june"), Id3v2TextFrame("TRCK", "3/12")));
    std::string b = makeMp3(f.dir.file("b.mp3")); // no trailer
    f.load();
    ASSERT_TRUE(CorrectCaseOfTags(f.ctx, ListId::v1, f.allRows(ListId::v1), CCaseCorrector()));
    Id3v1Fields t = CId3v1File::ReadTag(a);
    EXPECT_EQ(t.title, "The Silver Bells");
    EXPECT_EQ(t.artist, "DJ Blue");
    EXPECT_EQ(t.album, "X vs UB40");
    EXPECT_EQ(t.year, "19ab");
    EXPECT_EQ(t.comment, "C");
    EXPECT_EQ(CId3v1File::ReadTag(b).noTag, 1); // a file without a trailer gets none
    EXPECT_EQ(f.progress.begins[0].label, "Corrected Case of Tags");

    ASSERT_TRUE(CorrectCaseOfTags(f.ctx, ListId::v2, f.allRows(ListId::v2), CCaseCorrector()));
    Id3v2Fields t2 = ReadId3v2Fields(a, false);
    EXPECT_EQ(t2.title, "Hey June");
    EXPECT_EQ(t2.track, "3/12");
    // An absent field stays absent; correcting the others doesn't fill it from the ID3v1 tag,
    // which has an artist.
    EXPECT_EQ(t2.artist, "");
    EXPECT_EQ(ReadId3v2Fields(b, false).noTag, 1); // nothing to write: no tag made
}

} // namespace
} // namespace tavrin
