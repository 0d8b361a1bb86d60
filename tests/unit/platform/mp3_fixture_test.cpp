// SPDX-License-Identifier: GPL-3.0-or-later
// The MP3 fixture builder every other test relies on: frame lengths, header bits, Xing and
// ID3v1 placement, and a cross-check with mutagen's MPEG reader.
#include "support/mp3_fixture.h"

#include <gtest/gtest.h>

#include "support/mutagen.h"
#include "support/temp_dir.h"

namespace tavrin::test {
namespace {

// Joins four bytes with the highest first, the order MPEG headers and Xing fields use. Each byte
// is widened to uint32_t before the shift, because a plain byte promotes to int, where 0xFF << 24
// does not fit. Nothing checks the range, so the size must be known beforehand.
uint32_t beAt(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
           uint32_t(b[at + 3]);
}

TEST(Mp3Fixture, FrameLengthsAndHeaderBytes) {
    // The expected values are literals, independent of the builder's own arithmetic. For example,
    // 128 kbps at 44100 Hz gives 144 * 128000 / 44100 = 417.96, cut to 417; padding adds one byte
    // and sets header bit 0x200.
    struct Case {
        const char* what;
        FrameSpec spec;
        int length;
        uint32_t header;
    };
    FrameSpec padded;
    padded.padding = true;
    FrameSpec mpeg2mono;
    mpeg2mono.version = MpegVersion::v2;
    mpeg2mono.bitrateIndex = 8; // 64 kbps
    mpeg2mono.channelMode = 3;
    FrameSpec layer1;
    layer1.layer = 1;
    layer1.bitrateIndex = 1; // 32 kbps
    layer1.padding = true;
    FrameSpec layer2;
    layer2.layer = 2;
    layer2.bitrateIndex = 1;   // 32 kbps
    layer2.frequencyIndex = 1; // 48000
    // The header's protection bit is inverted: it is clear when a CRC is present, hence 0xFFFC
    // where an unprotected frame has 0xFFFD.
    layer2.crc = true;
    layer2.copyright = true;
    layer2.original = true;
    layer2.emphasis = 3;
    FrameSpec mpeg25;
    mpeg25.version = MpegVersion::v25;
    mpeg25.bitrateIndex = 1;   // 8 kbps
    mpeg25.frequencyIndex = 2; // 8000
    mpeg25.channelMode = 1;
    mpeg25.modeExtension = 2;
    FrameSpec mpeg2layer2;
    mpeg2layer2.version = MpegVersion::v2;
    mpeg2layer2.layer = 2;
    // Only Layer III halves its factor for MPEG 2. Layer II keeps 144, so 144 * 160000 / 16000 =
    // 1440, while the Layer III case above has 72 * 64000 / 22050, cut to 208.
    mpeg2layer2.bitrateIndex = 14;  // 160 kbps
    mpeg2layer2.frequencyIndex = 2; // 16000

    const Case cases[] = {
        {"MPEG 1 Layer III 128 kbps 44100 Hz", FrameSpec{}, 417, 0xFFFB9000},
        {"same, padded", padded, 418, 0xFFFB9200},
        {"MPEG 2 Layer III 64 kbps 22050 Hz mono", mpeg2mono, 208, 0xFFF380C0},
        {"MPEG 1 Layer I 32 kbps 44100 Hz padded", layer1, 36, 0xFFFF1200},
        {"MPEG 1 Layer II 32 kbps 48000 Hz CRC (c) orig CCITT", layer2, 96, 0xFFFC140F},
        {"MPEG 2.5 Layer III 8 kbps 8000 Hz joint", mpeg25, 72, 0xFFE31860},
        {"MPEG 2 Layer II 160 kbps 16000 Hz", mpeg2layer2, 1440, 0xFFF5E800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FrameLength(c.spec), c.length);
        EXPECT_EQ(FrameHeader(c.spec), c.header);
        Bytes frame = Frame(c.spec);
        // A short frame must end the test here, since beAt would read past it.
        ASSERT_EQ(frame.size(), size_t(c.length));
        EXPECT_EQ(beAt(frame, 0), c.header);
    }
}

TEST(Mp3Fixture, BuilderPlacesPartsInOrder) {
    FrameSpec mono;
    mono.channelMode = 3;
    Bytes lead = Id3v2Tag(3, Id3v2TextFrame("TIT2", "Song"), 20);
    // 10 bytes of tag header, 15 of text frame (10 header, 1 encoding, 4 letters) and 20 of
    // padding.
    ASSERT_EQ(lead.size(), 10u + 15u + 20u);
    Mp3Builder b;
    b.raw(lead)
        .frames(mono, 3, XingSpec{.frames = 1234, .bytes = 999})
        .id3v1({.title = "T", .track = 7, .genre = 17});
    const Bytes& mp3 = b.build();
    ASSERT_EQ(mp3.size(), lead.size() + 3 * 417 + 128);
    EXPECT_EQ(beAt(mp3, lead.size()), 0xFFFB90C0u);
    // The Xing tag follows the 4-byte frame header and the side information, which takes 17 bytes
    // in MPEG 1 mono.
    size_t xing = lead.size() + 4 + 17;
    EXPECT_EQ(ToString(Bytes(mp3.begin() + xing, mp3.begin() + xing + 4)), "Xing");
    // Flags 1 and 2 together: the frame count and the byte count are both present, in that order.
    EXPECT_EQ(beAt(mp3, xing + 4), 3u);
    EXPECT_EQ(beAt(mp3, xing + 8), 1234u);
    EXPECT_EQ(beAt(mp3, xing + 12), 999u);
    EXPECT_EQ(beAt(mp3, lead.size() + 417), 0xFFFB90C0u) << "second frame, no Xing";
    // Offset 21 (4 + 17) is where a Xing tag would start in this frame.
    EXPECT_EQ(mp3[lead.size() + 417 + 21], 0);

    size_t tag = mp3.size() - 128;
    EXPECT_EQ(ToString(Bytes(mp3.begin() + tag, mp3.begin() + tag + 4)), std::string("TAGT"));
    // A zero at 125 followed by a nonzero byte at 126 is how ID3v1.1 marks a track number.
    EXPECT_EQ(mp3[tag + 125], 0);
    EXPECT_EQ(mp3[tag + 126], 7);
    EXPECT_EQ(mp3[tag + 127], 17);
}

TEST(Mp3Fixture, Id3v1FieldsAreCutAndPadded) {
    Bytes t = Id3v1Trailer({.title = std::string(40, 'x'),
                            .year = "19999",
                            .comment = std::string(30, 'c'),
                            .track = std::nullopt,
                            .genre = 255});
    ASSERT_EQ(t.size(), 128u);
    EXPECT_EQ(ToString(Bytes(t.begin() + 3, t.begin() + 33)), std::string(30, 'x'));
    // Byte 33 is the first of the artist field, so a title running over would show up here.
    EXPECT_EQ(t[33], 0) << "title cut to 30 bytes";
    EXPECT_EQ(ToString(Bytes(t.begin() + 93, t.begin() + 97)), "1999");
    // ID3v1.0: the comment runs into bytes 125 and 126.
    EXPECT_EQ(ToString(Bytes(t.begin() + 97, t.begin() + 127)), std::string(30, 'c'));
    EXPECT_EQ(t[127], 255);

    Bytes v11 = Id3v1Trailer({.comment = std::string(30, 'c'), .track = 300});
    EXPECT_EQ(v11[124], 'c');
    EXPECT_EQ(v11[125], 0) << "ID3v1.1: the comment is cut to 28 bytes";
    // The track has a single byte, so 300 wraps to 44.
    EXPECT_EQ(v11[126], 300 & 0xFF);
}

TEST(Mp3Fixture, MutagenReadsTheFramesAsBuilt) {
    if (!MutagenAvailable())
        GTEST_SKIP() << "python3-mutagen not available to " << PythonPath();
    TempDir dir;
    FrameSpec mpeg2;
    mpeg2.version = MpegVersion::v2;
    mpeg2.bitrateIndex = 8;   // 64 kbps
    mpeg2.frequencyIndex = 1; // 24000
    mpeg2.channelMode = 3;
    std::string cbr = Mp3Builder()
                          .raw(Id3v2Tag(4, Id3v2TextFrame("TIT2", "x", 4)))
                          .frames(mpeg2, 50)
                          .id3v1({})
                          .writeTo(dir.file("cbr.mp3"));
    // The Xing tag claims 1000 frames although 20 are written, so the length read back shows
    // whether the tag was used instead of the file size.
    std::string vbr = Mp3Builder()
                          .frames(FrameSpec{}, 20, XingSpec{.frames = 1000, .bytes = 20 * 417})
                          .writeTo(dir.file("vbr.mp3"));
    ProcessResult r = RunPython(R"(
import sys
from mutagen.mp3 import MP3
cbr, vbr = (MP3(p).info for p in sys.argv[1:])
print(cbr.version, cbr.layer, cbr.bitrate, cbr.sample_rate, cbr.mode, round(cbr.length, 1))
print(vbr.version, vbr.layer, vbr.sample_rate, vbr.mode, round(vbr.length, 3))
)",
                                {cbr, vbr});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // 50 frames of 576 samples at 24000 Hz = 1.2 s (mutagen counts the trailer too: 1.216); 1000
    // frames of 1152 at 44100 Hz = 26.122 s.
    EXPECT_EQ(r.out, "2 3 64000 24000 3 1.2\n"
                     "1 3 44100 0 26.122\n");
}

} // namespace
} // namespace tavrin::test
