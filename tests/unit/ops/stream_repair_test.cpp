// SPDX-License-Identifier: GPL-3.0-or-later
// A stream repair written with a failure at each step of the file layer leaves the damaged
// file or the repaired one, and the patches that take it back restore every byte.
#include "ops/stream_repair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "journal/tag_regions.h"
#include "platform/file_error.h"
#include "support/fault_injection.h"
#include "support/lame_fixture.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using namespace test;

// A CBR stream with zeros between frames, junk at its end and its Info header named "Xing".
Bytes Damaged() {
    Bytes cbr = LameEncode({"-b", "128"});
    std::memcpy(&cbr[size_t(XingTagOffset(cbr))], "Xing", 4);
    FixLameTagCrc(cbr);
    Bytes b = InsertedAt(cbr, LayerThreeFrameOffsets(cbr).at(7), Bytes(1000, 0));
    b = Concat(Id3v2Tag(3, Id3v2TextFrame("TIT2", "T"), 50), Concat(b, ToBytes("junk junk")));
    return Concat(b, Id3v1Trailer(Id3v1Spec{"T"}));
}

TEST(StreamRepair, AFailureAtAnyStepLeavesTheOldFileAndTheRepairUndoesExactly) {
    TempDir d;
    const std::string f = d.file("a.mp3");
    const Bytes damaged = Damaged();
    WriteFileBytes(f, damaged);
    const StreamRepairPlan plan = PlanStreamRepair(f);
    ASSERT_EQ(plan.patches.size(), 3u); // the header, the zeros, the junk
    EXPECT_TRUE(plan.left.empty());

    StepLog log;
    {
        ScopedFault fault(log.hook());
        WritePatched(f, plan.patches);
    }
    const Bytes repaired = ReadFileBytes(f);
    EXPECT_NE(repaired, damaged);
    EXPECT_EQ(PatchStateOf(f, plan.patches), PatchedState::after);
    ASSERT_FALSE(log.steps->empty());
    for (size_t k = 1; k <= log.steps->size(); ++k) {
        SCOPED_TRACE("failing step " + std::to_string(k) + " " + (*log.steps)[k - 1].first);
        WriteFileBytes(f, damaged);
        {
            ScopedFault fault(FailNthStep(static_cast<int>(k), EIO));
            EXPECT_THROW(WritePatched(f, plan.patches), FileError);
        }
        EXPECT_EQ(ReadFileBytes(f), damaged);
        EXPECT_EQ(ListFolder(d.path()), std::vector<std::string>{"a.mp3"}) << "no temporary";
    }
    WriteFileBytes(f, repaired);
    WritePatched(f, InvertedPatches(plan.patches));
    EXPECT_EQ(ReadFileBytes(f), damaged);
    EXPECT_EQ(PatchStateOf(f, plan.patches), PatchedState::before);
    // Patches over bytes the file does not hold are refused, and nothing is written.
    WriteFileBytes(f, repaired);
    EXPECT_THROW(WritePatched(f, plan.patches), FileError);
    EXPECT_EQ(ReadFileBytes(f), repaired);
    Bytes other = damaged;
    other[other.size() / 2] ^= 0xFF;
    WriteFileBytes(f, other);
    EXPECT_EQ(PatchStateOf(f, plan.patches), PatchedState::before) << "outside the patches";
    const uint64_t changed = FileContentHash(f);
    WriteFileBytes(f, damaged);
    EXPECT_NE(FileContentHash(f), changed) << "but the whole file's hash tells";
}

TEST(StreamRepair, PatchesSurviveTheirStoredForm) {
    const std::vector<AudioPatch> patches = {
        {0, std::string("old\0hdr", 7), std::string("new\0hdr", 7)},
        {4096, std::string(4096, '\0'), ""},
        {90000, "", std::string(156, 'x')},
    };
    std::vector<AudioPatch> back;
    ASSERT_TRUE(ParseAudioPatches(SerializeAudioPatches(patches), back));
    ASSERT_EQ(back.size(), patches.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].offset, patches[i].offset);
        EXPECT_EQ(back[i].removed, patches[i].removed);
        EXPECT_EQ(back[i].inserted, patches[i].inserted);
    }
    const std::string blob = SerializeAudioPatches(patches);
    for (const std::string& bad :
         {blob.substr(0, blob.size() - 1), "XX1" + blob.substr(3), blob + "x"})
        EXPECT_FALSE(ParseAudioPatches(bad, back));
    EXPECT_TRUE(ParseAudioPatches("", back));
    EXPECT_TRUE(back.empty());
    // Inverted: offsets in the patched file.
    const std::vector<AudioPatch> inv = InvertedPatches(patches);
    EXPECT_EQ(inv[1].offset, 4096u);
    EXPECT_EQ(inv[2].offset, 90000u - 4096u);
    EXPECT_EQ(inv[2].removed, std::string(156, 'x'));
}

TEST(StreamRepair, AHealthyStreamNeedsNothingAndAFileWithoutFramesIsLeft) {
    TempDir d;
    const std::string f = d.file("a.mp3");
    WriteFileBytes(f, LameEncode({"-V", "2"}));
    EXPECT_TRUE(PlanStreamRepair(f).patches.empty());
    EXPECT_TRUE(PlanStreamRepair(f).left.empty());
    WriteFileBytes(f, ToBytes(std::string(3000, 't')));
    const StreamRepairPlan plan = PlanStreamRepair(f);
    EXPECT_TRUE(plan.patches.empty());
    ASSERT_EQ(plan.left.size(), 1u);
    EXPECT_EQ(plan.left[0].rfind("no-frames", 0), 0u);
}

} // namespace
} // namespace tavrin
