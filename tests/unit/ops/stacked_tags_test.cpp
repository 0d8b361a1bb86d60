// SPDX-License-Identifier: GPL-3.0-or-later
// Stacked ID3v2 tags: a second (third...) tag right after the first one is found by the scan
// and shown in TagInfo; Remove Extra ID3v2 Tags cuts exactly those tags (first tag and audio
// byte-identical) through the batch loop and its journal; the ID3v2 writers carry a stacked tag
// along unchanged when they rewrite the first one.
#include <gtest/gtest.h>

#include "journal/undo.h"
#include "ops/batch_plan.h"
#include "ops/fix_encoding.h"
#include "ops/remove_tags.h"
#include "ops/undo_rows.h"
#include "ops_fixtures.h"
#include "tags/id3v2_stacked.h"

namespace tavrin {
namespace {

using namespace tavrin::test;

class StackedTags : public OpsTest {
  protected:
    const Bytes first = Id3v2Tag(3, Text23("TIT2", "First"), 20);
    const Bytes second = Id3v2Tag(3, Concat(Text23("TIT2", "Second"), Text23("TPE1", "Old")), 8);
    const Bytes third = Id3v2Tag(4, Id3v2TextFrame("TALB", "Third", 4));
    const Bytes trailer = Id3v1Trailer({.title = "V1"});

    // `tags` + audio + ID3v1 trailer.
    std::string stacked(const std::string& name, const std::vector<Bytes>& tags) {
        Bytes b;
        for (const Bytes& t : tags)
            Put(b, t);
        return put(name, Mp3(b, trailer));
    }
    // The bytes after the first tag of the file.
    static Bytes afterFirstTag(const std::string& path) {
        const Bytes all = ReadFileBytes(path);
        return Bytes(all.begin() + long(Id3v2TagSize(all.data(), all.size())), all.end());
    }
};

TEST_F(StackedTags, TheScanCountsThemAndTheAudioStartsAfterThem) {
    stacked("one.mp3", {first});
    stacked("two.mp3", {first, second});
    stacked("three.mp3", {first, second, third});
    // "ID3" after the first tag that is no valid header, and a second tag longer than the file.
    stacked("junk.mp3", {first, ToBytes("ID3\xFF junk")});
    Bytes cut = second;
    cut[9] = 0x7F; // declares 127 more bytes than the file holds after it... and more
    cut[8] = 0x7F;
    put("cut.mp3", Concat(first, cut));
    load();
    EXPECT_EQ(cell(ListId::v2, "one.mp3", colTagInfo), "ID3v2.x Tag");
    EXPECT_EQ(cell(ListId::v2, "two.mp3", colTagInfo), "ID3v2.x Tag + 1 more");
    EXPECT_EQ(cell(ListId::v2, "three.mp3", colTagInfo), "ID3v2.x Tag + 2 more");
    EXPECT_EQ(cell(ListId::v2, "junk.mp3", colTagInfo), "ID3v2.x Tag");
    EXPECT_EQ(cell(ListId::v2, "cut.mp3", colTagInfo), "ID3v2.x Tag");
    EXPECT_EQ(cell(ListId::v2, "two.mp3", colTitle), "First");
    EXPECT_EQ(cell(ListId::v2, "two.mp3", colHeaderPosition),
              std::to_string(first.size() + second.size()) + " bytes");
    EXPECT_EQ(cell(ListId::v2, "three.mp3", colHeaderPosition),
              std::to_string(first.size() + second.size() + third.size()) + " bytes");
    EXPECT_EQ(cell(ListId::v1, "two.mp3", colTagInfo), "ID3v1.1 Tag");
    const StackedId3v2Tags found = FindStackedId3v2Tags(dir.file("three.mp3"));
    EXPECT_EQ(found.count, 2);
    EXPECT_EQ(found.end, first.size() + second.size() + third.size());
}

TEST_F(StackedTags, RemoveExtraKeepsTheFirstTagAndTheAudioAndUndoPutsThemBack) {
    Journal journal(JournalOptions{dir.file("state/journal.sqlite")});
    ctx.journal = &journal;
    const std::string two = stacked("two.mp3", {first, second, third});
    const std::string plain = stacked("plain.mp3", {first});
    const Bytes original = ReadFileBytes(two);
    const Bytes plainBefore = ReadFileBytes(plain);
    load();
    const TagOperation op = RemoveExtraId3v2Operation(ListId::v2);

    const std::vector<FilePlan> plans = PlanTagOperation(cat, op, allRows(ListId::v2));
    EXPECT_EQ(ReadFileBytes(two), original);
    EXPECT_EQ(PlanOfRow(plans, rowOf(ListId::v2, "two.mp3")).removed,
              std::vector<std::string>{"Extra ID3v2"});
    EXPECT_TRUE(PlanOfRow(plans, rowOf(ListId::v2, "plain.mp3")).unchanged());

    RunTagOperation(ctx, op, allRows(ListId::v2));
    EXPECT_EQ(status(ListId::v2, "two.mp3"), "OK");
    EXPECT_EQ(ReadFileBytes(two), Mp3(first, trailer));
    EXPECT_EQ(ReadFileBytes(plain), plainBefore);
    EXPECT_EQ(cell(ListId::v2, "two.mp3", colTagInfo), "ID3v2.x Tag");
    EXPECT_EQ(cell(ListId::v2, "two.mp3", colHeaderPosition),
              std::to_string(first.size()) + " bytes");

    UndoResult undone =
        UndoBatches(journal, true, 0, [](const std::string&, const std::string&) {});
    ShowUndoInCatalogue(cat, undone.files);
    EXPECT_EQ(undone.failed, 0);
    EXPECT_EQ(ReadFileBytes(two), original);
    EXPECT_EQ(ReadFileBytes(plain), plainBefore);
}

TEST_F(StackedTags, WritersRewritingTheFirstTagCarryTheStackedOneAlong) {
    const std::string path = stacked("w.mp3", {first, second});
    const Bytes behind = afterFirstTag(path);
    // Fits the first tag's padding: written in place.
    ASSERT_TRUE(SetId3v2TextField(path, TagField::title, "Firsts"));
    EXPECT_EQ(afterFirstTag(path), behind);
    // Grows the first tag: the file is rewritten.
    ASSERT_TRUE(SetId3v2TextField(path, TagField::album, std::string(300, 'a')));
    EXPECT_EQ(afterFirstTag(path), behind);
    load();
    EXPECT_EQ(cell(ListId::v2, "w.mp3", colTitle), "Firsts");
    EXPECT_EQ(cell(ListId::v2, "w.mp3", colTagInfo), "ID3v2.x Tag + 1 more");
    EXPECT_EQ(FindStackedId3v2Tags(path).count, 1);

    // Remove Tags on the ID3v2.x tab still removes every tag before the audio.
    RunTagOperation(ctx, RemoveTagsOperation(MainTab::id3v2), allRows(ListId::v2));
    EXPECT_EQ(ReadFileBytes(path), Mp3({}, trailer));
}

} // namespace
} // namespace tavrin
