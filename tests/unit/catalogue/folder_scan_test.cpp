// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/folder_scan.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

#include "catalogue/file_kind.h"
#include "mpeg/mpeg_audio_info.h"
#include "platform/codepage.h"
#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "support/mp3_fixture.h"
#include "support/recorders.h"
#include "support/temp_dir.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin {
namespace {

using namespace tavrin::test;
namespace fs = std::filesystem;

Bytes plainMp3(const std::string& title = {}, int frames = 4) {
    Mp3Builder b;
    if (!title.empty())
        b.raw(Id3v2Tag(3, Id3v2TextFrame("TIT2", title), 100));
    b.frames(FrameSpec{}, frames);
    b.id3v1({.title = title.empty() ? "v1" : title, .artist = "Band", .track = 7, .genre = 17});
    return b.build();
}

// The names of the catalogue's files in catalogue (scan) order.
std::vector<std::string> scannedPaths(const TrackCatalogue& cat) {
    std::vector<std::string> out;
    for (int i = 0; i < cat.count; ++i)
        out.push_back(cat.refs[i].path);
    return out;
}

// The order in which a depth-first walk in readdir order meets the MP3 files.
void expectedWalk(const std::string& folder, bool recurse, std::vector<std::string>& out) {
    DIR* d = ::opendir(folder.c_str());
    ASSERT_NE(d, nullptr);
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        if (S_ISDIR(st.st_mode)) {
            if (recurse)
                expectedWalk(path, recurse, out);
        } else if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".mp3") == 0) {
            out.push_back(path);
        }
    }
    ::closedir(d);
}

// Every cell of both lists and every file's state, in catalogue order.
std::vector<std::string> everyCell(const TrackCatalogue& cat) {
    std::vector<std::string> out;
    for (int row = 0; row < cat.count; ++row) {
        out.push_back(cat.refs[size_t(row)].path + " " + statusText(cat.states[size_t(row)]));
        for (int c = 0; c < kV1Columns; ++c)
            out.push_back(cat.cellText(ListId::v1, row, c));
        for (int c = 0; c < kV2Columns; ++c)
            out.push_back(cat.cellText(ListId::v2, row, c));
    }
    return out;
}

// A v2.3 title frame stored zlib-compressed (read through TagLib, not Tavrin's own decoder).
Bytes compressedTitleFrame(const std::string& title) {
    const Bytes text = TextData(title);
    Bytes data = Be32(static_cast<uint32_t>(text.size())); // the size before compression
    Append(data, Deflate(text));
    return RawFrame(3, "TIT2", data, 0x0080);
}

class FolderScan : public ::testing::Test {
  protected:
    TempDir dir;
    TrackCatalogue cat;
    RecordingProgress progress;

    std::string put(const std::string& name, const Bytes& bytes) {
        std::string p = dir.file(name);
        WriteFileBytes(p, bytes);
        return p;
    }
    void load(bool recurse, const ScanHooks& hooks = {}) {
        LoadFolder(cat, dir.path(), recurse, hooks, progress);
    }

    // A folder of a few hundred files of many kinds: tagged, untagged, hostile, compressed frames,
    // ID3v1 texts in Shift JIS (a code page decoded by a converter, not a table), in subfolders.
    void putManyKinds() {
        dir.mkdir("a/b");
        dir.mkdir("c");
        const char* folders[] = {"", "a/", "a/b/", "c/"};
        for (int i = 0; i < 240; ++i) {
            const std::string n = std::to_string(i);
            const std::string name = std::string(folders[i % 4]) + "f" + n + ".mp3";
            switch (i % 6) {
            case 0:
                put(name, plainMp3("Title " + n, 1 + i % 5));
                break;
            case 1:
                put(name, Mp3Builder()
                              .raw(Id3v2Tag(3, compressedTitleFrame("Packed " + n), 50))
                              .frames(FrameSpec{}, 2)
                              .build());
                break;
            case 2:
                put(name, Mp3Builder()
                              .frames(FrameSpec{}, 3)
                              .id3v1({.title = "\xe2\xec " + n, .artist = "\x89\xb9"})
                              .build());
                break;
            case 3:
                put(name, Bytes(size_t(i % 7), 0xFF));
                break;
            case 4:
                put(name, Mp3Builder()
                              .raw(Id3v2Tag(4, Concat(Id3v2TextFrame("TIT2", "V4 " + n, 4),
                                                      Id3v2TextFrame("TPE2", "Band", 4))))
                              .frames(FrameSpec{}, 4)
                              .build());
                break;
            default:
                ASSERT_EQ(::symlink("nowhere.mp3", dir.file(name).c_str()), 0);
                break;
            }
        }
    }
};

TEST_F(FolderScan, LetterCaseRuleOfTheExtension) {
    for (const char* name : {"Song.MP3", "song.mp3", "song.Mp3", "song.mP3", "song.mp3.bak",
                             "song.mp", "mp3", "song.mpeg"})
        put(name, plainMp3());
    dir.mkdir("x.mp3");
    EXPECT_EQ(CountFiles(dir.path(), true), 4);
    load(true);
    ASSERT_EQ(cat.count, 4);
    std::vector<std::string> names;
    for (int i = 0; i < cat.count; ++i)
        names.push_back(cat.refs[i].name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Song.MP3", "song.Mp3", "song.mP3", "song.mp3"}));
    EXPECT_EQ(progress.lastStatus(), "Status: 4 Files");
}

TEST_F(FolderScan, RecursionFollowsTheDepthFirstReaddirOrder) {
    put("a.mp3", plainMp3());
    dir.mkdir("sub/deeper");
    dir.mkdir("other");
    for (const char* name :
         {"sub/b.mp3", "sub/c.mp3", "sub/deeper/d.mp3", "other/e.mp3", "z.mp3", "sub/deeper/f.MP3"})
        put(name, plainMp3());

    load(false);
    std::vector<std::string> flat;
    expectedWalk(dir.path(), false, flat);
    EXPECT_EQ(scannedPaths(cat), flat);
    EXPECT_EQ(cat.count, 2);

    load(true);
    std::vector<std::string> deep;
    expectedWalk(dir.path(), true, deep);
    ASSERT_EQ(deep.size(), 7u);
    EXPECT_EQ(scannedPaths(cat), deep);
    EXPECT_EQ(cat.countedFiles, 7);
    ASSERT_EQ(progress.begins.size(), 2u);
    EXPECT_EQ(progress.begins.back().total, 7);
    EXPECT_EQ(progress.begins.back().label, "Reading");
    EXPECT_EQ(progress.steps, 7);
    EXPECT_EQ(progress.lastStatus(), "Status: 7 Files");
    // Each catalogue index's records are linked and shown in catalogue order.
    for (int i = 0; i < cat.count; ++i) {
        EXPECT_EQ(cat.v1Rows[i], i);
        EXPECT_EQ(cat.v1Tags[i].index, i);
    }
}

TEST_F(FolderScan, StopFlagEndsTheLoadAtTheNextEntry) {
    dir.mkdir("sub");
    for (int i = 0; i < 10; ++i) {
        put("f" + std::to_string(i) + ".mp3", plainMp3());
        put("sub/g" + std::to_string(i) + ".mp3", plainMp3());
    }
    bool stop = false;
    int entries = 0;
    ScanHooks hooks;
    hooks.stopRequested = &stop;
    hooks.perEntry = [&] {
        if (++entries == 6)
            stop = true;
    };
    load(true, hooks);
    // The stop came while the folder was walked: the walk ended there, nothing more was read
    // and the hook was not called again.
    EXPECT_LE(cat.count, 5);
    EXPECT_EQ(entries, 6);
    EXPECT_EQ(static_cast<int>(cat.refs.size()), cat.count);
    EXPECT_EQ(cat.rowCount(ListId::v2), cat.count);
    EXPECT_EQ(progress.lastStatus(), "Status: " + std::to_string(cat.count) + " Files");
    for (int i = 0; i < cat.count; ++i)
        EXPECT_EQ(cat.states[i].osError, 0);
}

TEST_F(FolderScan, SeveralReadersReadWhatOneReads) {
    // CP1258 decodes through iconv itself (its letters combine), one text at a time.
    ASSERT_TRUE(SetId3v1CodePage("CP1258"));
    putManyKinds();
    ScanHooks one;
    one.readers = 1;
    load(true, one);
    ASSERT_EQ(cat.count, 240);
    const std::vector<std::string> expected = everyCell(cat);
    EXPECT_NE(std::find(expected.begin(), expected.end(), "Packed 7"), expected.end());
    EXPECT_NE(std::find(expected.begin(), expected.end(), "\u1ea5 2"), expected.end());

    for (int readers : {2, 4, 0}) {
        SCOPED_TRACE(readers);
        const std::thread::id loader = std::this_thread::get_id();
        bool hookOnLoader = true;
        ScanHooks hooks;
        hooks.readers = readers;
        hooks.perEntry = [&] {
            hookOnLoader = hookOnLoader && std::this_thread::get_id() == loader;
        };
        load(true, hooks);
        EXPECT_EQ(everyCell(cat), expected);
        EXPECT_TRUE(hookOnLoader);
        EXPECT_EQ(progress.steps, 240);
        EXPECT_EQ(progress.lastStatus(), "Status: 240 Files");
    }
    SetId3v1CodePage("WINDOWS-1252");
}

TEST_F(FolderScan, AStopWhileSeveralReadersReadKeepsTheFilesReadWithoutAGap) {
    putManyKinds();
    ScanHooks one;
    one.readers = 1;
    load(true, one);
    const std::vector<std::string> all = everyCell(cat);
    const size_t cellsPerFile = all.size() / 240;

    for (int stopAt : {1, 17, 100}) {
        SCOPED_TRACE(stopAt);
        bool stop = false;
        bool readingStarted = false;
        ScanHooks hooks;
        hooks.readers = 3;
        hooks.stopRequested = &stop;
        hooks.perEntry = [&] {
            // The walk's and sizing's hook calls come first; the stop counts files read.
            readingStarted = readingStarted || cat.countedFiles == 240;
            if (readingStarted && cat.count >= stopAt)
                stop = true;
        };
        load(true, hooks);
        // The other readers may have read every file by the time the hook runs (a busy
        // machine holds this thread back), so the stop keeps 240 at most.
        EXPECT_GE(cat.count, stopAt);
        EXPECT_LE(cat.count, 240);
        EXPECT_EQ(static_cast<int>(cat.refs.size()), cat.count);
        EXPECT_EQ(progress.steps, cat.count);
        EXPECT_EQ(progress.lastStatus(), "Status: " + std::to_string(cat.count) + " Files");
        // The first files of the listing, each read completely.
        const std::vector<std::string> cells = everyCell(cat);
        EXPECT_EQ(cells, std::vector<std::string>(all.begin(), all.begin() + long(cells.size())));
        EXPECT_EQ(cells.size(), size_t(cat.count) * cellsPerFile);
    }
}

TEST_F(FolderScan, NeverFillsBeyondTheCountedFiles) {
    for (int i = 0; i < 5; ++i)
        put("f" + std::to_string(i) + ".mp3", plainMp3());
    // The counting pass found 2 files; 3 more appeared before the filling pass.
    cat.countedFiles = 2;
    cat.resize(2);
    ScanFolder(cat, dir.path(), false, {}, progress);
    EXPECT_EQ(cat.count, 2);
    EXPECT_EQ(cat.refs.size(), 2u);
    EXPECT_EQ(progress.lastStatus(), "Status: 2 Files");
}

TEST_F(FolderScan, AFolderThatCannotBeReadChangesNothing) {
    ScanFolder(cat, dir.file("missing"), true, {}, progress);
    EXPECT_TRUE(progress.statusTexts.empty());
    EXPECT_EQ(cat.count, 0);
    EXPECT_EQ(CountFiles(dir.file("missing"), true), 0);
    LoadFolder(cat, dir.file("missing"), true, {}, progress);
    EXPECT_EQ(cat.count, 0);
    EXPECT_TRUE(progress.statusTexts.empty());
    // An existing folder without MP3 files.
    LoadFolder(cat, dir.path(), true, {}, progress);
    EXPECT_EQ(progress.lastStatus(), "Status: 0 Files");
}

TEST_F(FolderScan, ReadsTagsAndAudioOfOneFile) {
    Bytes tag =
        Id3v2Tag(3, Concat(Id3v2TextFrame("TIT2", "Title 2"), Id3v2TextFrame("TPE1", "Art")), 200);
    // Lyrics3 v2 lyrics after the audio, in front of the ID3v1 trailer.
    std::string lyrics = "LYRICSBEGIN" + std::string("LYR00005hello");
    lyrics += "000024LYRICS200";
    Bytes bytes = Mp3Builder()
                      .raw(tag)
                      .raw("junk")
                      .frames(FrameSpec{}, 6)
                      .raw(lyrics)
                      .id3v1({.title = "Title 1", .year = "1999", .track = 4, .genre = 17})
                      .build();
    std::string path = put("one.mp3", bytes);
    FileRef ref;
    FileState state;
    Id3v1Fields v1;
    Id3v2Fields v2;
    MpegFields mp;
    ReadTrackFile(path, ref, state, v1, v2, mp);
    EXPECT_EQ(ref.name, "one.mp3");
    EXPECT_EQ(ref.path, path);
    EXPECT_EQ(statusText(state), ""); // read well; no operation has run on it
    EXPECT_EQ(v1.title, "Title 1");
    EXPECT_EQ(v1.year, "1999");
    EXPECT_EQ(v1.track, "4");
    EXPECT_EQ(v1.genre, "Rock");
    EXPECT_EQ(v1.noTag, 0);
    EXPECT_EQ(v2.title, "Title 2");
    EXPECT_EQ(v2.artist, "Art");
    EXPECT_EQ(v2.noTag, 0);
    EXPECT_EQ(v2.noLyrics, 0); // the Lyrics3 lyrics count in the load view
    EXPECT_EQ(MpegText(mp, MpegItem::headerPosition), std::to_string(tag.size() + 4) + " bytes");
    EXPECT_EQ(MpegText(mp, MpegItem::version), "MPEG 1.0 Layer 3");
    EXPECT_EQ(MpegText(mp, MpegItem::invalid), "No");
}

TEST_F(FolderScan, OneOpenAndTwoReadsPerFile) {
    // A 200 KB file with a 100 KB tag (larger than the head) still needs only three reads.
    std::string small = put("small.mp3", plainMp3("x", 20));
    Bytes bigTag = Id3v2Tag(3, Id3v2TextFrame("TIT2", "Big"), 100000);
    std::string big = put("big.mp3", Mp3Builder().raw(bigTag).frames(FrameSpec{}, 200).build());
    struct Case {
        std::string path;
        int reads;
    };
    for (const Case& c : {Case{small, 1}, Case{big, 3}}) {
        SCOPED_TRACE(c.path);
        StepLog log;
        FileRef ref;
        FileState state;
        Id3v1Fields v1;
        Id3v2Fields v2;
        MpegFields mp;
        {
            ScopedFault fault(log.hook());
            ReadTrackFile(c.path, ref, state, v1, v2, mp);
        }
        std::vector<std::string> names = log.names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "open"), 1);
        EXPECT_LE(std::count(names.begin(), names.end(), "read"), c.reads);
        EXPECT_EQ(MpegText(mp, MpegItem::invalid), "No");
    }
}

TEST_F(FolderScan, HostileFilesAreListedAndNeverStopTheLoad) {
    std::mt19937 rng(1234);
    Bytes random(300000);
    for (auto& b : random)
        b = static_cast<uint8_t>(rng());
    // An ID3v2 header claiming 256 MB in front of a few frames.
    Bytes huge = {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
    huge = Concat(huge, Mp3Builder().frames(FrameSpec{}, 3).build());
    // A frame whose size runs past the end of the tag.
    Bytes frame =
        Concat(Concat(ToBytes("TIT2"), Bytes{0x00, 0x0F, 0xFF, 0xFF, 0, 0, 0}), ToBytes("text"));
    Bytes pastTag = Concat(Id3v2Tag(3, frame), Mp3Builder().frames(FrameSpec{}, 3).build());
    // An ID3v1 trailer alone, an appended-tag footer claiming more than the file.
    Bytes lyricsLie = Concat(ToBytes("999999LYRICS200"), Id3v1Trailer({.title = "t"}));
    put("empty.mp3", {});
    put("one.mp3", Bytes(1, 0xFF));
    put("two.mp3", Bytes(2, 0xFF));
    put("three.mp3", Bytes(3, 0xFF));
    put("four.mp3", {0xFF, 0xFB, 0x90, 0x64});
    put("zeros.mp3", Bytes(1 << 20, 0));
    put("random.mp3", random);
    put("huge.mp3", huge);
    put("pasttag.mp3", pastTag);
    put("lyricslie.mp3", lyricsLie);
    ASSERT_EQ(::mkfifo(dir.file("x.mp3").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("nowhere.mp3", dir.file("dangling.mp3").c_str()), 0);

    load(false);
    ASSERT_EQ(cat.count, 12);
    for (int i = 0; i < cat.count; ++i) {
        const std::string& name = cat.refs[i].name;
        SCOPED_TRACE(name);
        std::string status = statusText(cat.states[i]);
        if (name == "x.mp3" || name == "dangling.mp3") {
            EXPECT_EQ(status.rfind("ERROR: ", 0), 0u) << status;
            EXPECT_EQ(cat.v1Tags[i].noTag, 1);
            EXPECT_EQ(cat.v1Tags[i].genre, "Other");
            EXPECT_EQ(cat.v2Tags[i].noTag, 1);
            EXPECT_EQ(MpegText(cat.mpeg[i], MpegItem::invalid), "Yes");
        } else if (name == "empty.mp3" || name == "huge.mp3" || name == "pasttag.mp3") {
            EXPECT_EQ(status, ""); // nothing there, or an ID3v2 tag in front
        } else {
            // Neither an ID3v2 tag nor a confirmed audio frame: listed, its bytes read as they
            // are, with the reason every changing command leaves it alone for.
            EXPECT_EQ(status, "ERROR: " + std::string(kNotAnMp3File));
            EXPECT_EQ(MpegText(cat.mpeg[i], MpegItem::invalid), "Yes");
        }
    }
    auto find = [&](const std::string& name) {
        for (int i = 0; i < cat.count; ++i)
            if (cat.refs[i].name == name)
                return i;
        return -1;
    };
    EXPECT_EQ(MpegText(cat.mpeg[find("empty.mp3")], MpegItem::fileSize), "0 bytes");
    EXPECT_EQ(MpegText(cat.mpeg[find("four.mp3")], MpegItem::invalid), "Yes");
    EXPECT_EQ(MpegText(cat.mpeg[find("zeros.mp3")], MpegItem::invalid), "Yes");
    // The tag covers the whole file.
    EXPECT_EQ(MpegText(cat.mpeg[find("huge.mp3")], MpegItem::invalid), "Yes");
    EXPECT_EQ(MpegText(cat.mpeg[find("pasttag.mp3")], MpegItem::invalid), "No");
    EXPECT_EQ(cat.v1Tags[find("lyricslie.mp3")].title, "t");
}

TEST_F(FolderScan, FailedReadsGiveErrorStatesAndNoTagValues) {
    std::string path = put("a.mp3", plainMp3("Tagged"));
    struct Case {
        const char* step;
        int err;
        int fileError;
        int osError;
    };
    const Case cases[] = {
        {"open", EACCES, causeAccessDenied, EACCES},
        {"read", EIO, causeHardIO, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        FileRef ref;
        FileState state;
        Id3v1Fields v1;
        Id3v2Fields v2;
        MpegFields mp;
        {
            ScopedFault fault(FailStep(c.step, c.err));
            ReadTrackFile(path, ref, state, v1, v2, mp);
        }
        EXPECT_EQ(state.fileError, c.fileError);
        EXPECT_EQ(state.osError, c.osError);
        EXPECT_EQ(statusText(state), "ERROR: " + std::string(std::strerror(c.err)));
        EXPECT_EQ(v1.noTag, 1);
        EXPECT_EQ(v1.track, "0");
        EXPECT_EQ(v1.genre, "Other");
        EXPECT_EQ(v2.noTag, 1);
        EXPECT_EQ(v2.noLyrics, 1);
        EXPECT_EQ(v2.noPicture, 1);
        EXPECT_EQ(v2.title, "");
        EXPECT_EQ(MpegText(mp, MpegItem::invalid), "Yes");
        EXPECT_EQ(MpegText(mp, MpegItem::fileSize),
                  CMpegAudioInfo::FormatFileSize(fs::file_size(path)));
    }
}

TEST_F(FolderScan, AFileThatCannotBeOpenedDuringALoadIsListedWithItsError) {
    put("a.mp3", plainMp3("A"));
    put("b.mp3", plainMp3("B"));
    {
        ScopedFault fault(FailStep("open", EACCES, 0, "b.mp3"));
        load(false);
    }
    ASSERT_EQ(cat.count, 2);
    for (int i = 0; i < cat.count; ++i) {
        bool failed = cat.refs[i].name == "b.mp3";
        EXPECT_EQ(statusText(cat.states[i]), failed ? "ERROR: Permission denied" : "");
        EXPECT_EQ(cat.v1Tags[i].noTag, failed ? 1 : 0);
        EXPECT_EQ(cat.v2Tags[i].title, failed ? "" : cat.v1Tags[i].title);
    }
}

TEST_F(FolderScan, SymlinksToFilesAreFollowedLinkedFoldersAreNot) {
    put("a.mp3", plainMp3());
    dir.mkdir("sub");
    put("sub/b.mp3", plainMp3());
    ASSERT_EQ(::symlink(dir.file("a.mp3").c_str(), dir.file("link.mp3").c_str()), 0);
    ASSERT_EQ(::symlink(dir.path().c_str(), dir.file("sub/loop").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("sub").c_str(), dir.file("dir.mp3").c_str()), 0);
    EXPECT_EQ(CountFiles(dir.path(), true), 3);
    load(true);
    ASSERT_EQ(cat.count, 3);
    for (int i = 0; i < cat.count; ++i)
        EXPECT_EQ(statusText(cat.states[i]), "") << cat.refs[i].path;
}

TEST_F(FolderScan, RefreshRowRereadsTheFileOfTheRow) {
    std::string a = put("a.mp3", plainMp3("One"));
    put("b.mp3", plainMp3("Two"));
    load(false);
    cat.v1Rows = {1, 0}; // sorted differently from the catalogue
    int index = FindRowByPath(cat, ListId::v1, a);
    ASSERT_GE(index, 0);
    EXPECT_EQ(cat.refOfRow(ListId::v1, index).path, a);

    // The file changes on disk: another ID3v1 title, a longer file.
    Bytes changed = Mp3Builder()
                        .raw(Id3v2Tag(3, Id3v2TextFrame("TIT2", "New v2"), 100))
                        .frames(FrameSpec{}, 8)
                        .id3v1({.title = "New v1", .track = 2})
                        .build();
    WriteFileBytes(a, changed);
    RefreshRow(cat, ListId::v1, index);
    EXPECT_EQ(cat.v1Record(index).title, "New v1");
    EXPECT_EQ(cat.v1Record(index).track, "2");
    EXPECT_EQ(cat.v1Record(index).index, cat.indexOfRow(ListId::v1, index));
    EXPECT_EQ(cat.cellText(ListId::v1, index, colFileSize),
              CMpegAudioInfo::FormatFileSize(static_cast<long long>(changed.size())));

    int v2row = FindRowByPath(cat, ListId::v2, a);
    RefreshRow(cat, ListId::v2, v2row);
    EXPECT_EQ(cat.v2Record(v2row).title, "New v2");

    fs::remove(a);
    EXPECT_THROW(RefreshRow(cat, ListId::v1, index), FileError);
    EXPECT_EQ(FindRowByPath(cat, ListId::v1, dir.file("c.mp3")), -1);
}

TEST_F(FolderScan, FindRowByPathTellsFilesOfTheSameNameApart) {
    dir.mkdir("x");
    dir.mkdir("y");
    std::string p1 = put("x/s.mp3", plainMp3());
    std::string p2 = put("y/s.mp3", plainMp3());
    load(true);
    int r1 = FindRowByPath(cat, ListId::v2, p1);
    int r2 = FindRowByPath(cat, ListId::v2, p2);
    ASSERT_GE(r1, 0);
    ASSERT_GE(r2, 0);
    EXPECT_NE(r1, r2);
    EXPECT_EQ(cat.refOfRow(ListId::v2, r2).path, p2);
    EXPECT_EQ(FindRowByPath(cat, ListId::v2, dir.file("x/S.mp3")), -1);
}

} // namespace
} // namespace tavrin
