// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's own store: the newest batches are kept, a file changed after its record is
// recorded again before its change, and a damaged database is reported, never replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "journal/journal.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"

namespace tavrin::test {
namespace {

Bytes Song(const std::string& title) {
    return Mp3Builder()
        .raw(Id3v2Tag(3, Id3v2TextFrame("TIT2", title)))
        .frames(FrameSpec{}, 4)
        .build();
}

// The leading ID3v2 tag of Song(title): what the journal keeps as the region before the audio.
std::string TagOf(const std::string& title) {
    const Bytes tag = Id3v2Tag(3, Id3v2TextFrame("TIT2", title));
    return std::string(tag.begin(), tag.end());
}

void RecordBatch(Journal& journal, const std::string& operation, const std::string& path) {
    journal.beginBatch(operation, {path});
    journal.recordBefore(path);
    journal.recordAfter(path);
    journal.endBatch();
}

TEST(JournalStore, TheNewestBatchesAreKeptAndTheDroppedOnesLeaveNoEntries) {
    TempDir dir;
    const std::string a = dir.file("a.mp3");
    WriteFileBytes(a, Song("One"));
    JournalOptions options{dir.file("state/journal.sqlite")};
    options.maxBatches = 2;
    Journal journal(options);
    for (const char* operation : {"First", "Second", "Third"})
        RecordBatch(journal, operation, a);

    const std::vector<JournalBatch> batches = journal.batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].operation, "Third"); // newest first
    EXPECT_EQ(batches[1].operation, "Second");
    for (const JournalBatch& b : batches) {
        EXPECT_TRUE(b.finished) << b.operation;
        EXPECT_EQ(journal.entries(b.id).size(), 1u) << b.operation;
    }
    EXPECT_TRUE(journal.entries(batches[1].id - 1).empty()); // "First" is gone with its files
}

TEST(JournalStore, AFileChangedAfterItsRecordIsRecordedAgainBeforeItsChange) {
    TempDir dir;
    const std::string a = dir.file("a.mp3");
    WriteFileBytes(a, Song("One"));
    Journal journal(JournalOptions{dir.file("state/journal.sqlite")});
    journal.beginBatch("Mass Tagged", {a});
    // Another program changes the file between the batch's start and its step.
    WriteFileBytes(a, Song("Two, and longer"));
    const TagRegions regions = journal.recordBefore(a);
    EXPECT_EQ(regions.prefix, TagOf("Two, and longer"));
    journal.recordAfter(a);
    journal.endBatch();

    const std::vector<JournalEntry> entries = journal.entries(journal.batches().front().id);
    ASSERT_EQ(entries.size(), 1u);
    // Undo gives back what the file was just before the change, not what it was at the start.
    EXPECT_EQ(entries[0].prefix, TagOf("Two, and longer"));
    EXPECT_EQ(entries[0].oldPath, a);
    EXPECT_TRUE(entries[0].after);
}

TEST(JournalStore, ADamagedDatabaseIsReportedWithItsPathAndLeftAsItIs) {
    struct Case {
        const char* what;
        std::function<void(const std::string& db)> damage;
        const char* cause;
    };
    const Case cases[] = {
        {"truncated",
         [](const std::string& db) {
             ASSERT_EQ(::truncate(db.c_str(), 2048), 0);
             ASSERT_EQ(::truncate((db + "-wal").c_str(), 0), 0);
         },
         "database disk image is malformed"},
        {"not a database",
         [](const std::string& db) {
             // Replaced with other bytes, and no log left that would still hold its pages.
             WriteFileText(db, std::string(4096, 'x'));
             std::filesystem::remove(db + "-wal");
             std::filesystem::remove(db + "-shm");
         },
         "file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string a = dir.file("a.mp3");
        WriteFileBytes(a, Song("One"));
        const JournalOptions options{dir.file("state/journal.sqlite")};
        {
            Journal journal(options);
            RecordBatch(journal, "First", a);
            RecordBatch(journal, "Second", a);
        }
        c.damage(options.path);
        const Bytes damaged = ReadFileBytes(options.path);

        Journal journal(options);
        try {
            journal.batches();
            ADD_FAILURE() << "read without an error";
        } catch (const JournalError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The undo journal " + options.path + " cannot be read: " + c.cause);
        }
        try {
            journal.beginBatch("Third", {a});
            ADD_FAILURE() << "a batch began";
        } catch (const JournalError& e) {
            EXPECT_EQ(e.status(),
                      "The undo journal cannot be written (" + options.path + "): " + c.cause);
        }
        EXPECT_FALSE(journal.inBatch());
        EXPECT_EQ(ReadFileBytes(options.path), damaged); // never replaced or repaired
        EXPECT_EQ(ReadFileBytes(a), Song("One"));
    }
}

} // namespace
} // namespace tavrin::test
