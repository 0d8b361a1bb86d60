// SPDX-License-Identifier: GPL-3.0-or-later
// A file named *.mp3 whose bytes are not an MP3 stream (itself, or the file a link points at)
// is listed with a Status that says so and left as it is by every way of changing a file:
// the batch loop, a plan, a rename typed in the list. Real MP3 files of every shape the
// readers accept stay changeable; a FIFO or device behind a name is never opened.
#include "catalogue/file_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "ops/batch_plan.h"
#include "ops/clean_filenames.h"
#include "ops/file_commands.h"
#include "ops/write_tags.h"
#include "ops_fixtures.h"
#include "platform/file_error.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;
namespace fs = std::filesystem;

struct Content {
    const char* name;
    Bytes bytes;
    FileKind kind;
};

std::vector<Content> contents() {
    Bytes junkFirst(3000, 'j');
    Put(junkFirst, FixtureAudio());
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Put(png, Bytes(600, 0x42));
    // Other containers whose data holds MPEG frames a frame apart (as real FLAC data can).
    Bytes flac = ToBytes("fLaC");
    Put(flac, FixtureAudio());
    Bytes taggedOgg = Id3v2Tag(3, Id3v2TextFrame("TIT2", "T"));
    Put(taggedOgg, ToBytes("OggS"));
    Put(taggedOgg, FixtureAudio());
    Bytes m4a = {0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'M', '4', 'A', ' '};
    Put(m4a, FixtureAudio());
    return {
        {"text", ToBytes("key=value\nother=1\n"), FileKind::notMp3},
        {"picture", png, FileKind::notMp3},
        {"trailer-only", Id3v1Trailer({.title = "t"}), FileKind::notMp3},
        // One frame and nothing after it: no second header confirms it.
        {"single-frame", Frame(FrameSpec{}), FileKind::notMp3},
        {"flac", flac, FileKind::otherAudio},
        {"tagged-ogg", taggedOgg, FileKind::otherAudio},
        {"m4a", m4a, FileKind::otherAudio},
        {"empty", {}, FileKind::mp3},
        {"tag-only", Id3v2Tag(3, Id3v2TextFrame("TIT2", "T")), FileKind::mp3},
        {"tagless", FixtureAudio(), FileKind::mp3},
        {"junk-first", junkFirst, FileKind::mp3},
        {"tagged", Mp3(Id3v2Tag(3, Id3v2TextFrame("TIT2", "T"), 16), Id3v1Trailer({})),
         FileKind::mp3},
    };
}

class FileKindTest : public OpsTest {
  protected:
    // Each content as a file "NAME.mp3" and as a link "link-NAME.mp3" to "store/NAME".
    void putAll() {
        dir.mkdir("store");
        for (const Content& c : contents()) {
            put(std::string(c.name) + ".mp3", c.bytes);
            put("store/" + std::string(c.name), c.bytes);
            ASSERT_EQ(::symlink(("store/" + std::string(c.name)).c_str(),
                                dir.file("link-" + std::string(c.name) + ".mp3").c_str()),
                      0);
        }
    }
    static std::string refusal(FileKind kind = FileKind::notMp3) {
        return "ERROR: " + std::string(NotMp3Reason(kind));
    }
};

TEST_F(FileKindTest, TheLoadAndEveryChangeJudgeTheBytesBehindTheName) {
    putAll();
    load();
    const std::vector<int> rows = allRows(ListId::v1);

    // Judged alike by the load (its Status) and by the look before a change.
    for (const Content& c : contents())
        for (const std::string& name : {std::string(c.name), "link-" + std::string(c.name)}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(KindOfFile(dir.file(name + ".mp3")), c.kind);
            EXPECT_EQ(status(ListId::v1, name + ".mp3"),
                      c.kind == FileKind::mp3 ? "" : refusal(c.kind));
        }

    // A plan skips them with the reason: tags and renames alike.
    TagBoxValues box;
    box.texts[TagField::title] = "New";
    box.ticked.set(TagField::title);
    const TagOperation op = MassTagOperation(ListId::v1, box);
    const std::vector<FilePlan> tagPlans = PlanTagOperation(cat, op, rows);
    const std::vector<FilePlan> namePlans =
        PlanCleanFileNames(cat, ListId::v1, rows, CCaseCorrector());
    ASSERT_EQ(tagPlans.size(), rows.size());
    ASSERT_EQ(namePlans.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string path = RowPath(cat, ListId::v1, rows[i]);
        SCOPED_TRACE(path);
        const char* reason = NotMp3Reason(KindOfFile(path));
        EXPECT_EQ(tagPlans[i].skipReason, reason ? reason : "");
        EXPECT_EQ(namePlans[i].skipReason, reason ? reason : "");
    }

    // The run: each refused file (and each link's target) keeps every byte; the others are
    // written, the tagless and empty files and the one with junk before its audio included.
    ASSERT_TRUE(RunTagOperation(ctx, op, rows));
    for (const Content& c : contents())
        for (const std::string& name : {std::string(c.name), "link-" + std::string(c.name)}) {
            SCOPED_TRACE(name);
            const std::string path = dir.file(name + ".mp3");
            if (c.kind != FileKind::mp3) {
                EXPECT_EQ(status(ListId::v1, name + ".mp3"), refusal(c.kind));
                EXPECT_EQ(ReadFileBytes(path), c.bytes);
            } else {
                EXPECT_EQ(status(ListId::v1, name + ".mp3"), "OK");
                EXPECT_EQ(CId3v1File::ReadTag(path).title, "New");
            }
        }
    for (const Content& c : contents())
        if (c.kind != FileKind::mp3)
            EXPECT_EQ(ReadFileBytes(dir.file("store/" + std::string(c.name))), c.bytes) << c.name;

    // A name typed in the list: the link keeps its name.
    const int linkRow = rowOf(ListId::v1, "link-text.mp3");
    EXPECT_EQ(RenameInList(cat, ListId::v1, linkRow, "renamed.mp3"), "");
    EXPECT_EQ(cat.cellText(ListId::v1, linkRow, colV1Status), refusal());
    EXPECT_TRUE(fs::is_symlink(dir.file("link-text.mp3")));
    EXPECT_FALSE(fs::exists(dir.file("renamed.mp3")));
}

TEST_F(FileKindTest, AFileThatChangedIntoANonMp3AfterTheLoadIsStillRefused) {
    dir.mkdir("store");
    put("store/good", FixtureAudio());
    WriteFileText(dir.file("config.txt"), "key=value\n");
    ASSERT_EQ(::symlink("store/good", dir.file("song.mp3").c_str()), 0);
    load();
    ASSERT_EQ(status(ListId::v1, "song.mp3"), "");
    // The link is pointed at a text between the load and the write.
    fs::remove(dir.file("song.mp3"));
    ASSERT_EQ(::symlink("config.txt", dir.file("song.mp3").c_str()), 0);
    TagBoxValues box;
    box.texts[TagField::title] = "New";
    box.ticked.set(TagField::title);
    ASSERT_TRUE(RunTagOperation(ctx, MassTagOperation(ListId::v1, box), allRows(ListId::v1)));
    EXPECT_EQ(status(ListId::v1, "song.mp3"), refusal());
    EXPECT_EQ(ReadFileText(dir.file("config.txt")), "key=value\n");
}

TEST_F(FileKindTest, WhatIsNoRegularFileIsNeverOpened) {
    // A FIFO without a writer blocks whoever opens it for reading; a device may act on open.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("pipe", dir.file("pipe.mp3").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.file("device.mp3").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.mp3").c_str(), 0644), 0);
    for (const char* name : {"pipe.mp3", "device.mp3", "fifo.mp3", "pipe"}) {
        SCOPED_TRACE(name);
        try {
            KindOfFile(dir.file(name));
            ADD_FAILURE() << "judged";
        } catch (const FileError& e) {
            EXPECT_EQ(e.cause(), causeInvalidFile);
        }
        EXPECT_THROW(CheckChangeable(dir.file(name)), FileError);
    }
    EXPECT_THROW(KindOfFile(dir.file("missing.mp3")), FileError);
}

TEST_F(FileKindTest, APathTooLongToChangeByNameIsRefusedWithTheReason) {
    // Never looked at: the length decides.
    const std::string path = "/" + std::string(PATH_MAX, 'x') + ".mp3";
    try {
        CheckChangeable(path);
        ADD_FAILURE() << "accepted";
    } catch (const FileError& e) {
        EXPECT_EQ(e.osErrno(), ENAMETOOLONG);
        EXPECT_EQ(e.reason(), "The path is too long to change the file by name (" +
                                  std::to_string(path.size()) + " bytes; the system takes " +
                                  std::to_string(PATH_MAX - 1) + ")");
    }
}

} // namespace
} // namespace tavrin
