// SPDX-License-Identifier: GPL-3.0-or-later
// Show All Frames: every frame of a tag listed with its id, description, language, encoding,
// size, flags and a readable value; frames that cannot be decoded (encrypted, compressed
// beyond the limit) are still listed; texts read as stored; long values are cut.
#include <gtest/gtest.h>

#include "ops/frame_lines.h"
#include "tags/id3v2_frame_list.h"
#include "unit/tags/id3v2_fixtures.h"

namespace tavrin::test {
namespace {

Id3v2FrameListing ListOf(const Bytes& tag) {
    return ListId3v2Frames(tag.data(), tag.size());
}

TEST(Id3v2FrameList, EveryKindOfFrameReadsAsALine) {
    Bytes frames;
    Append(frames, RawFrame(3, "TIT2", TextData("Title \xC3\xA9", Enc::utf16)));
    Append(frames, RawFrame(3, "TCON", TextData("(17)Rock")));
    Append(frames, RawFrame(3, "COMM", CommentData("desc", "a comment", "deu")));
    Append(frames, RawFrame(3, "APIC", PictureData(4, "image/png", "back", Bytes(300, 1))));
    Append(frames, RawFrame(3, "TXXX", Bytes{0, 'k', 'e', 'y', 0, 'v', 'a', 'l'}));
    Append(frames, RawFrame(3, "PRIV", Bytes{'o', 'w', 'n', 0, 0xDE, 0xAD}));
    Append(frames, RawFrame(3, "PCNT", Bytes{0, 0, 1, 0}));
    Append(frames, RawFrame(3, "WOAR", ToBytes("http://example.org/")));
    Append(frames, RawFrame(3, "TALB", Bytes{0x80, 9, 9}, 0x0040)); // encrypted
    Append(frames, RawFrame(3, "XYZ1", Bytes(40, 0xAB)));
    const Id3v2FrameListing listing = ListOf(RawTag(3, frames, 20));
    EXPECT_EQ(listing.version, 3);
    EXPECT_EQ(Id3v2VersionText(listing), "ID3v2.3");
    EXPECT_EQ(listing.tagSize, 10 + frames.size() + 20);
    std::vector<std::string> lines;
    for (const Id3v2FrameInfo& f : listing.frames)
        lines.push_back(FrameLine(f));
    const std::string hex40 = "ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab "
                              "ab ab ab ab ab ab ab ab ab ab ...";
    const std::vector<std::string> want = {
        "FRAME\tTIT2\t\t\tUTF-16\t17\t\tTitle \xC3\xA9",
        "FRAME\tTCON\t\t\tISO-8859-1\t9\t\t(17)Rock",
        "FRAME\tCOMM\tdesc\tdeu\tISO-8859-1\t18\t\ta comment",
        "FRAME\tAPIC\tback\t\tISO-8859-1\t317\t\tBack Cover (4), image/png, 300 bytes",
        "FRAME\tTXXX\tkey\t\tISO-8859-1\t8\t\tval",
        "FRAME\tPRIV\town\t\t\t6\t\tde ad",
        "FRAME\tPCNT\t\t\t\t4\t\t256",
        "FRAME\tWOAR\t\t\t\t19\t\thttp://example.org/",
        "FRAME\tTALB\t\t\t\t3\tencrypted\t(encrypted: 3 bytes)",
        "FRAME\tXYZ1\t\t\t\t40\t\t" + hex40,
    };
    EXPECT_EQ(lines, want);
}

TEST(Id3v2FrameList, MultiValueTextsLongValuesAndV22Ids) {
    const std::string longText(300, 'x');
    Bytes frames = RawFrame(4, "TPE1", TextData(std::string("A\0B", 3), Enc::utf8));
    Append(frames, RawFrame(4, "TIT2", TextData(longText)));
    Append(frames, RawFrame(4, "TALB", TextData("flagged"), 0x1000)); // read only
    const Id3v2FrameListing v24 = ListOf(RawTag(4, frames, 0));
    ASSERT_EQ(v24.frames.size(), 3u);
    EXPECT_EQ(v24.frames[0].value, "A / B");
    EXPECT_EQ(v24.frames[0].encoding, "UTF-8");
    EXPECT_EQ(v24.frames[1].value, std::string(200, 'x') + "...");
    EXPECT_EQ(v24.frames[1].size, 301u);
    EXPECT_EQ(v24.frames[2].flags, "read only");

    const Id3v2FrameListing v22 = ListOf(RawTag(2, RawFrame(2, "TT2", TextData("old")), 0));
    ASSERT_EQ(v22.frames.size(), 1u);
    EXPECT_EQ(v22.frames[0].id, "TT2");
    EXPECT_EQ(v22.frames[0].value, "old");

    const Id3v2FrameListing none = ListOf(Audio());
    EXPECT_EQ(none.version, 0);
    EXPECT_EQ(Id3v2VersionText(none), "No ID3v2 tag");
    EXPECT_TRUE(none.frames.empty());
    EXPECT_EQ(FramesFileLine("/m/a\tb.mp3", none), "FILE\t/m/a b.mp3\tNo ID3v2 tag\t0\t0");
}

} // namespace
} // namespace tavrin::test
