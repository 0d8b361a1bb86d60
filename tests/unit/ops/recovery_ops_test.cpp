// SPDX-License-Identifier: GPL-3.0-or-later
// The operations' side of crash safety and write protection: a recovery copy left by a crash
// is put back when the folder is loaded (and the status says so) or before a batch writes
// there; stale temporary files go; a read-only file stays read-only after a batch writes it.
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

#include "ops/file_commands.h"
#include "ops/remove_tags.h"
#include "ops/write_tags.h"
#include "platform/file_error.h"
#include "platform/file_ops.h"
#include "platform/recovery.h"
#include "support/fault_injection.h"
#include "support/interrupted_write.h"
#include "support/recorders.h"
#include "unit/ops/ops_fixtures.h"

namespace tavrin::test {
namespace {

Bytes Tag(const std::string& title) {
    Bytes body = Text23("TIT2", title);
    Bytes t = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, uint8_t(body.size())};
    Put(t, body);
    return t;
}

// A write a crash interrupted: the recovery copy beside the file, the file torn (its first
// bytes overwritten, its tag gone).
void LeaveRecoveryCopy(const std::string& path) {
    EXPECT_TRUE(InterruptRewrite(path, Bytes(20000, 0xAA), 1));
}

TEST_F(OpsTest, ALoadPutsBackARecoveryCopyAndSaysSo) {
    const Bytes original = Mp3(Tag("Kept"));
    const std::string a = put("a.mp3", original);
    put("b.mp3", Mp3(Tag("B")));
    LeaveRecoveryCopy(a);
    put(".b.mp3.tavrin-tmp-Zz9Yy8", Bytes(1000, 0));

    RecordingProgress seen;
    RecordingNotifier told;
    ScanHooks hooks;
    hooks.notices = &told;
    LoadFolder(cat, dir.path(), false, hooks, seen);
    EXPECT_EQ(ReadFileBytes(a), original);
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(seen.lastStatus(), "Status: 2 Files; 1 restored from recovery copies");
    ASSERT_EQ(told.notices.size(), 1u);
    EXPECT_NE(told.notices[0].text.find(a), std::string::npos) << told.notices[0].text;
    SortRows(cat, ListId::v2, colFileName, true);
    EXPECT_EQ(cell(ListId::v2, "a.mp3", colTitle), "Kept") << "read after it was put back";
}

TEST_F(OpsTest, ABatchPutsBackARecoveryCopyBeforeItWrites) {
    const Bytes original = Mp3(Tag("Old"));
    const std::string a = put("a.mp3", original);
    load();
    LeaveRecoveryCopy(a); // another Tavrin crashed while writing the file since the load
    TagBoxValues box;
    box.texts[TagField::album] = "New";
    box.ticked = FieldSet::Of(TagField::album);
    ASSERT_TRUE(MassTag(ctx, ListId::v2, {0}, box));
    ASSERT_EQ(notifier.notices.size(), 1u);
    EXPECT_NE(notifier.notices[0].text.find("Restored " + a), std::string::npos);
    EXPECT_EQ(MutagenFrames(a),
              (std::vector<std::string>{"VERSION=2.3.0", "TALB=New", "TIT2=Old"}));
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.mp3"});
}

TEST_F(OpsTest, AReadOnlyFileIsReadOnlyAgainAfterABatchWritesIt) {
    const std::string a = put("a.mp3", Mp3(Tag("Old"), Id3v1Trailer({.title = "T"})));
    ::chmod(a.c_str(), 0444);
    const std::string b = put("b.mp3", Mp3(Tag("Old")));
    ::chmod(b.c_str(), 0640);
    load();
    TagBoxValues box;
    box.texts[TagField::album] =
        std::string(2000, 'x'); // the tag grows: a new file replaces the old one
    box.ticked = FieldSet::Of(TagField::album);
    ASSERT_TRUE(MassTag(ctx, ListId::v2, allRows(ListId::v2), box));
    ASSERT_TRUE(RemoveTags(ctx, MainTab::id3v1, allRows(ListId::v1)));
    for (const auto& [path, mode] : {std::pair{a, 0444u}, std::pair{b, 0640u}}) {
        SCOPED_TRACE(path);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(cat.cellText(ListId::v2, FindRowByPath(cat, ListId::v2, path), colV2Status),
                  "OK");
    }
    EXPECT_EQ(MutagenFrames(a)[1], "TALB=" + std::string(2000, 'x'));
}

TEST_F(OpsTest, AReadOnlyFileIsReadOnlyAgainAfterARenameOrASingleFileWrite) {
    put("a.mp3", Mp3(Tag("Old")));
    ::chmod(dir.file("a.mp3").c_str(), 0444);
    load();
    EXPECT_EQ(RenameInList(cat, ListId::v1, 0, "b.mp3"), dir.file("b.mp3"));
    TagBoxValues box;
    box.texts[TagField::title] = "New";
    box.ticked = FieldSet::Of(TagField::title);
    WriteTagsOfFile(ListId::v2, box, dir.file("b.mp3"), false);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("b.mp3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(MutagenFrames(dir.file("b.mp3")),
              (std::vector<std::string>{"VERSION=2.3.0", "TIT2=New"}));
}

} // namespace
} // namespace tavrin::test
