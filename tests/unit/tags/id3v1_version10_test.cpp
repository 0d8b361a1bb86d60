// SPDX-License-Identifier: GPL-3.0-or-later
// ID3v1.0 trailers (byte 125 not zero): a 30-byte comment and no track. Reading, and every
// writer keeping that comment until a track is written; checked against TagLib's own ID3v1
// reader as well.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include "id3v1_test_files.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"
#include "tags/id3v1_file.h"

namespace tavrin {
namespace {

using namespace test;

// Exactly 30 characters, so it fills trailer bytes 97 to 126 with no padding. Byte 125 is then
// '3', not the zero that would mark byte 126 as a track number.
const std::string kComment30 = "abcdefghijklmnopqrstuvwxyz1234";

Bytes Version10File() {
    return Concat(Audio(1000), Id3v1Trailer({.title = "Song",
                                             .artist = "Band",
                                             .comment = kComment30,
                                             .track = std::nullopt,
                                             .genre = 17}));
}

TEST(Id3v1Version10, CommentKeepsItsThirtyBytesUntilATrackIsWritten) {
    // Expected values are the strings ReadTag returns, so a missing track is "0" and genre 17 is
    // "Rock".
    struct Case {
        const char* name;
        std::function<void(const std::string&)> call;
        std::string title, comment, track, genre;
    };
    const std::string forty = kComment30 + "5678901234";
    // Only WriteTrack with 7 shortens the comment: the zero marker and the number take its last
    // two bytes, leaving 28 characters. Writing track 0 must not cost those bytes.
    const Case cases[] = {
        {"ReadOnly", [](auto&) {}, "Song", kComment30, "0", "Rock"},
        {"WriteTitle", [](auto& p) { CId3v1File::WriteTitle(p, "New"); }, "New", kComment30, "0",
         "Rock"},
        {"WriteGenre", [](auto& p) { CId3v1File::WriteGenre(p, 13); }, "Song", kComment30, "0",
         "Pop"},
        {"CleanTag", [](auto& p) { CId3v1File::CleanTag(p); }, "Song", kComment30, "0", "Rock"},
        {"WriteTrackZero", [](auto& p) { CId3v1File::WriteTrack(p, 0); }, "Song", kComment30, "0",
         "Rock"},
        {"WriteLongComment", [&](auto& p) { CId3v1File::WriteComment(p, forty); }, "Song",
         forty.substr(0, 30), "0", "Rock"},
        {"WriteShortComment", [](auto& p) { CId3v1File::WriteComment(p, "short"); }, "Song",
         "short", "0", "Rock"},
        {"WriteTrack", [](auto& p) { CId3v1File::WriteTrack(p, 7); }, "Song",
         kComment30.substr(0, 28), "7", "Rock"},
    };
    TempDir dir;
    // Each case starts from a fresh file named after it, so case names must be unique and valid in
    // a path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".mp3");
        WriteFileBytes(path, Version10File());
        c.call(path);
        Id3v1Fields f = CId3v1File::ReadTag(path);
        EXPECT_EQ(f.title, c.title);
        EXPECT_EQ(f.comment, c.comment);
        EXPECT_EQ(f.track, c.track);
        EXPECT_EQ(f.genre, c.genre);
        Bytes all = ReadFileBytes(path);
        // 1000 audio bytes plus one 128-byte trailer: a writer that appended a second trailer or
        // dropped the old one would change the size. The assert also guards the 1000-byte slice
        // below.
        ASSERT_EQ(all.size(), 1128u);
        EXPECT_EQ(Bytes(all.begin(), all.begin() + 1000), Audio(1000)) << "the audio changed";
        // Parsing from memory takes the whole file's bytes and must agree with ReadTag.
        Id3v1Fields parsed = CId3v1File::ParseTag(all.data(), all.size());
        EXPECT_EQ(parsed.comment, c.comment);
        EXPECT_EQ(parsed.track, c.track);

        // TagLib reads the same comment and track.
        TagLib::MPEG::File file(path.c_str(), false);
        // Passing false keeps TagLib from creating an absent tag, so null means it found none; the
        // assert ends the test before the dereferences below.
        ASSERT_NE(file.ID3v1Tag(false), nullptr);
        EXPECT_EQ(file.ID3v1Tag(false)->comment().to8Bit(), c.comment);
        EXPECT_EQ(std::to_string(file.ID3v1Tag(false)->track()), c.track);
    }
}

} // namespace
} // namespace tavrin
